// Label parameters and ZPL filling against a fresh plant database, printing to real files and to
// the virtual network printer.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ImpressoraVirtual.h"
#include "PlantBuilder.h"
#include "TestDatabase.h"
#include "labels/TEtiqueta.h"
#include "labels/U_EtiquetaZPL.h"
#include "module/ProducaoAutomatizada.h"
#include "module/U_Datamodule_Library.h"
#include "platform/Exception.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

// Lets a QVariant carry a shared_ptr, which the last test uses to observe when a list entry is
// destroyed.
Q_DECLARE_METATYPE(std::shared_ptr<int>)

namespace {

using T = TTipoDadosParametro;

QVariant nulo() {
    return QVariant();
}

/// Compares values as their text, which is what reaches the statement and the messages.
::testing::AssertionResult mesmoValor(const QVariant& obtido, const QVariant& esperado) {
    // Nullness is compared before the text, because a null and an empty string both turn into ""
    // and would otherwise count as equal. The text comparison lets an expected int 501 match a
    // double 501.
    if (obtido.isNull() != esperado.isNull() || obtido.toString() != esperado.toString())
        return ::testing::AssertionFailure()
               << (obtido.isNull() ? QStringLiteral("<null>") : obtido.toString()).toStdString()
               << " != " << (esperado.isNull() ? QStringLiteral("<null>") : esperado.toString()).toStdString();
    return ::testing::AssertionSuccess();
}

// Gives an empty array for a file that does not exist, so cases where nothing may be printed can
// compare the content directly.
QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// The company 1 module as the host leaves it, on the workstation ESTACAO01 (scale parameters row 1,
/// resolution "1"); line 7 belongs to company 2. Every stamp of a layout as used is counted.
class EtiquetaZPLTest : public ::testing::Test {
protected:
    // ClientName is set before the module starts, and the companies are inserted before
    // SetEmpresa(1) selects one. The old value is kept so that TearDownTestSuite can put it back.
    // The second station is stored in lower case on purpose, for the test of MAQUINA.
    static void SetUpTestSuite() {
        s_clientName = qgetenv("ClientName");
        qputenv("ClientName", "ESTACAO01");
        s_plant = std::make_unique<TestDatabase>();
        modulo::IniciarModulo();
        DataModule_Library->Database1.adoptHandle(s_plant->connect());
        PlantBuilder b(*s_plant);
        b.empresa({});
        b.empresa({.codigo = 2, .razaoSocial = QStringLiteral("Carnes do Vale S.A.")});
        DataModule_Library->SetEmpresa(1);
        b.estacao({});
        b.estacao({.id = 2, .nome = QStringLiteral("estacao02"), .item = 102});
        b.linha({.id = 7, .empresa = 2});
        // The trigger adds one row for each update of data_utilizacao. The column alone could only
        // show that a layout was used; the table shows how many times it was stamped.
        s_plant->exec(
            "create table public.teste_carimbo (id_layout_exp numeric);"
            // The trigger runs as the station's login.
            "grant insert on public.teste_carimbo to public;"
            "create function public.teste_carimbar() returns trigger language plpgsql as $$ begin "
            "insert into public.teste_carimbo values (new.id_layout_exp); return new; end $$;"
            "create trigger teste_carimbo after update of data_utilizacao on korva_ven.layout_exp "
            "for each row execute function public.teste_carimbar()");
    }
    // The module is shut down before the database goes, because its Database1 holds a connection
    // to it. The null check tells a ClientName that was unset from one that was set but empty.
    static void TearDownTestSuite() {
        modulo::FinalizarModulo();
        s_plant.reset();
        if (s_clientName.isNull())
            qunsetenv("ClientName");
        else
            qputenv("ClientName", s_clientName);
    }
    void SetUp() override {
        ASSERT_TRUE(m_pasta.isValid());
        // The labels of these tests go to files of this folder.
        qputenv("KORVA_PASTA_ETIQUETAS", QFile::encodeName(m_pasta.path()));
    }
    void TearDown() override { qunsetenv("KORVA_PASTA_ETIQUETAS"); }

    static TestDatabase& plant() { return *s_plant; }

    /// A text or null as an SQL literal, for the fixture's own statements.
    static QString literal(const QVariant& valor) {
        // Null becomes the bare word null and quotes are doubled, so a layout statement that
        // contains 'A1' survives being stored inside another SQL string.
        if (valor.isNull()) return QStringLiteral("null");
        return u'\'' + valor.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
    }

    // Layouts and workstation settings are the administrator's: the fixture's own connection
    // writes them.
    static void layout(double id, const QVariant& sql, const QVariant& zpl203, const QVariant& zpl300 = {},
                       const QVariant& zpl600 = {}, int novoLayout = 1) {
        // Deletes before inserting, so a layout can be defined again under the same id. The four
        // texts go through a single arg() call, which replaces them in one pass; in separate
        // calls, a "%5" inside the first text would be taken for a place marker.
        plant().exec(QStringLiteral("delete from korva_ven.layout_exp where id_layout_exp = %1;"
                                    "insert into korva_ven.layout_exp (id_layout_exp, descricao, novo_layout, sql, "
                                    "layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi) "
                                    "values (%1, 'Etiqueta de teste', %2, %3, %4, %5, %6)")
                         .arg(id)
                         .arg(novoLayout)
                         .arg(literal(sql), literal(zpl203), literal(zpl300), literal(zpl600)));
    }

    // Stamps add up over the whole suite and are never cleared, so a test that checks them needs
    // layout ids that no other test prints.
    static int carimbos(double id) {
        return plant()
            .scalar(QStringLiteral("select count(*) from public.teste_carimbo where id_layout_exp = %1").arg(id))
            .toInt();
    }

    // Changes the station row that the whole suite shares. A test that calls this has to set "1"
    // again before it ends.
    static void resolucao(const QVariant& valor) {
        plant().exec(QStringLiteral("update korva_pcp.parametro_balanca set resolucao_impressora_zebra = %1 "
                                    "where id_parametro_balanca = 1")
                         .arg(literal(valor)));
    }

    /// A box label request with a value in every field the label parameters read.
    static TEtiqueta etiquetaCompleta() {
        TEtiqueta e;
        e.idLoteEntrada = 501.0;
        e.numeroCaixa = QStringLiteral("000123");
        e.idIdioma = 2.0;
        e.dataImpressa = QDateTime(QDate(2024, 5, 2), QTime(6, 30));
        e.dataProducao = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
        e.pesoLiquido = 18.5;
        e.numeroLote = 77;
        e.dataValidade = QDateTime(QDate(2024, 5, 31), QTime(0, 0));
        e.qtdPC = 12;
        e.codigoProduto = QStringLiteral("101010");
        e.taraCaixa = 0.85;
        e.taraEmbalagem = 0.15;
        e.pesoBruto = 19.5;
        e.sequencialProduto = 100;
        e.codigoEmpresa = 3.0;
        e.codigoCliente = 900.0;
        e.codigoFabricaCodBar = QStringLiteral("F1");
        e.codigoProdutoSimilar = QStringLiteral("202020");
        e.sequencialProdutoSimilar = 200.0;
        e.idCarcacaPesagem = 4444.0;
        e.cracha = QStringLiteral("C-9");
        e.dataAbate = QDateTime(QDate(2024, 4, 29), QTime(0, 0));
        e.idPallet = 55.0;
        e.idGancheira = 66.0;
        e.banda = 2;
        e.rastreabilidade = QStringLiteral("R");
        e.idTabelaPcp = 1000.0;
        e.idItemTabelaPcp = 10000.0;
        e.codigoBarrasEtiquetaInterna = QStringLiteral("789");
        return e;
    }

    /// The message of a failed print; empty when it printed.
    static QString erroImpressao(TParametrosEtiquetaList& lista, const QString& porta, double id,
                                 const QString& sqlFixa = {}, const QString& resolucaoFixa = {}) {
        // A false return fails the test on the spot, so an empty result really means that the
        // label printed. Database errors get the prefix "db: " and cannot be mistaken for one of
        // the expected messages.
        try {
            EXPECT_TRUE(lista.ImprimirLayoutZPL(porta, sqlFixa, resolucaoFixa, id));
        } catch (const KorvaException& e) {
            return e.message();
        } catch (const db::Error& e) {
            return QStringLiteral("db: ") + e.message();
        }
        return QString();
    }

    /// Builds the list from the layout's own statement, as the label job does, and prints.
    static QString imprimir(double id, const QString& porta, const QString& sqlFixa = {},
                            const QString& resolucaoFixa = {}) {
        // Reads the statement through the module's own connection. For a layout that does not
        // exist the parameter list is built from an empty statement, which leaves the complaint
        // about the missing layout to ImprimirLayoutZPL.
        db::Query q;
        q.setSql("select sql from korva_ven.layout_exp where id_layout_exp = :id");
        q.paramByName("id").setReal(id);
        q.open();
        TParametrosEtiquetaList lista;
        PreencherParametrosEtiqueta(lista, q.eof() ? QString() : q.fieldByName("sql").asString(), etiquetaCompleta(),
                                    false, 0);
        return erroImpressao(lista, porta, id, sqlFixa, resolucaoFixa);
    }

    // A plain file path serves as the printer port, so the label's bytes can be read back. The
    // file exists only once something has been written to it.
    QString porta(const QString& nome = QStringLiteral("zebra.prn")) const { return m_pasta.filePath(nome); }

    QTemporaryDir m_pasta;

private:
    static inline std::unique_ptr<TestDatabase> s_plant;
    static inline QByteArray s_clientName;
};

// Each case stores a statement and a ZPL model, prints, and compares the bytes. Together they fix
// the rules of the markers: a marker ends at ">>", so PESO does not touch PESO_BRUTO, and a marker
// without a column stays as it is.
TEST_F(EtiquetaZPLTest, PreencheOsMarcadoresComCadaLinha) {
    struct Caso {
        const char* nome;
        QString sql;
        QString modelo;
        QByteArray esperado;
    };
    // A marker in lower case alone is left in place, but once the upper-case form is also present
    // both are replaced. UNICODE markers read the value as hexadecimal UTF-16 with the low byte
    // first: in 41004200, 4100 is A and 4200 is B. Numbers print with a decimal comma, so 12.5
    // gives 12,5, and a null prints as nothing.
    const std::vector<Caso> casos = {
        {"marcador duas vezes", "select 'A1' as PESO", "^FD<<PESO>>^FS^FD<<PESO>>^FS", "^FDA1^FS^FDA1^FS"},
        {"minúsculo sozinho fica", "select 'A1' as PESO", "^FD<<peso>>^FS", "^FD<<peso>>^FS"},
        {"minúsculo com o maiúsculo: ambos", "select 'A1' as PESO", "^FD<<peso>>^FS^FD<<PESO>>^FS", "^FDA1^FS^FDA1^FS"},
        {"prefixos PESO e PESO_BRUTO", "select '18,5' as PESO, '19,2' as PESO_BRUTO",
         "^FD<<PESO_BRUTO>>^FS^FD<<PESO>>^FS", "^FD19,2^FS^FD18,5^FS"},
        {"prefixos em outra ordem", "select '19,2' as PESO_BRUTO, '18,5' as PESO", "<<PESO>>/<<PESO_BRUTO>>",
         "18,5/19,2"},
        {"UNICODE e o texto cru", "select '41004200' as NOME", "<<UNICODE NOME>>|<<NOME>>", "AB|41004200"},
        {"UNICODE com acentos", "select 'E700E3006F00' as TEXTO", "^FD<<UNICODE TEXTO>>^FS", "^FDção^FS"},
        {"UNICODE minúsculo sozinho fica", "select '41004200' as NOME", "<<unicode NOME>>", "<<unicode NOME>>"},
        {"UNICODE minúsculo com o maiúsculo", "select '41004200' as NOME", "<<unicode nome>><<UNICODE NOME>>", "ABAB"},
        {"números no formato geral, nulo vazio", "select 12.5::numeric as PESO, 3::numeric as QTD, null as VAZIO",
         "<<PESO>>;<<QTD>>;<<VAZIO>>", "12,5;3;"},
        {"marcador sem coluna fica", "select 'x' as A", "<<B>><<A>>", "<<B>>x"},
        {"variável minúscula acha PESO", "select :peso as PESO, :numero_caixa as CAIXA", "<<PESO>> <<CAIXA>>",
         "18,5 000123"},
    };
    // Each case gets its own id, from 101 upwards, so its stamp count starts at zero and must be
    // exactly 1 after one print.
    double id = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++id;
        layout(id, c.sql, c.modelo);
        // Removes the previous case's label, so what is read back can only come from this one.
        QFile::remove(porta());
        EXPECT_EQ(imprimir(id, porta()), QString());
        EXPECT_EQ(ler(porta()), c.esperado + "\r\n");
        EXPECT_EQ(carimbos(id), 1);
    }
}

// In ZPL, ^ and ~ start commands, so a value holding them must be escaped. ^FH is placed before
// that field's ^FD and the characters become _5E and _7E. The field with 000123 needs no escape
// and gets no ^FH, and the UNICODE value is decoded first and escaped afterwards.
TEST_F(EtiquetaZPLTest, TextoDoBancoEDadoDeCampo) {
    // A description holding ZPL commands prints as it is written, in the one field it belongs to.
    layout(150, "select 'Picanha ^XZ~JA'::text as DESCRICAO, :NUMERO_CAIXA as CAIXA, '61005E007E00'::text as CURTO",
           "^XA^CI28^FO40,40^FD<<DESCRICAO>>^FS^FO40,100^BCN,100^FD<<CAIXA>>^FS^FO40,300^FD<<UNICODE CURTO>>^FS^XZ");
    EXPECT_EQ(imprimir(150, porta()), QString());
    EXPECT_EQ(ler(porta()), QByteArray("^XA^CI28^FO40,40^FH^FDPicanha _5EXZ_7EJA^FS^FO40,100^BCN,100^FD000123^FS"
                                       "^FO40,300^FH^FDa_5E_7E^FS^XZ\r\n"));
}

// Follows the number of rows through to the printer: three rows give three labels and three
// stamps, no row gives an error, and a port that fails to open gives neither label nor stamp.
TEST_F(EtiquetaZPLTest, UmaEtiquetaPorLinhaDoResultado) {
    ImpressoraVirtual impressora;
    ASSERT_EQ(impressora.erro(), QString());
    // generate_series yields 1, 2 and 3 with PESO at ten times N, so each label shows which row it
    // came from and the order is checked too.
    layout(300, "select n::text as N, (n * 10)::text as PESO from generate_series(1, 3) n order by n",
           "^XA^FD<<N>>-<<PESO>>^FS^XZ");
    EXPECT_EQ(imprimir(300, impressora.endereco()), QString());
    EXPECT_EQ(impressora.etiquetas(3),
              (QList<QByteArray>{"^XA^FD1-10^FS^XZ\r\n", "^XA^FD2-20^FS^XZ\r\n", "^XA^FD3-30^FS^XZ\r\n"}));
    EXPECT_EQ(carimbos(300), 3);

    // A statement with no row prints nothing: that is a label not printed, not a success.
    layout(301, "select 'x' as N where false", "^XA^FD<<N>>^FS^XZ");
    EXPECT_EQ(imprimir(301, porta()),
              QString::fromUtf8("O Comando SQL do Layout Etiqueta (301) não retornou nenhuma linha: nada foi "
                                "impresso. Por favor verifique."));
    // The port file must not even be created when the statement returns no row.
    EXPECT_FALSE(QFileInfo::exists(porta()));
    EXPECT_EQ(carimbos(301), 0);

    // A port that cannot be opened ends the print before the layout is stamped.
    layout(302, "select 'x' as N from generate_series(1, 3)", "^XA^FD<<N>>^FS^XZ");
    EXPECT_EQ(imprimir(302, "/nao/existe/lp0"),
              QStringLiteral("Problemas ao abrir a porta /nao/existe/lp0 da impressora !"));
    // The statement has three rows, yet the count stays at 0: the failure on the first one ends
    // the whole print.
    EXPECT_EQ(carimbos(302), 0);
}

// Three models that differ only in their text show which one was chosen. Code 1 selects 203 dpi, 2
// selects 300 and 3 selects 600; any other code, an empty one or a null prints nothing.
TEST_F(EtiquetaZPLTest, ResolucaoEscolheOModelo) {
    layout(400, "select 'x' as N", "T203", "T300", "T600");
    struct Caso {
        const char* nome;
        QVariant coluna;
        QString resolucaoFixa;
        double empresa;
        QByteArray esperado;  // null: nothing is written, and the label is not printed
    };
    // The message quotes the code that was in force, so an empty or null column appears as a pair
    // of quotes with nothing between them.
    const auto semModelo = [](const QString& codigo) {
        return QString::fromUtf8("O Layout Etiqueta (400) não tem modelo ZPL para a resolução de impressora \"") +
               codigo +
               QString::fromUtf8(
                   "\" desta estação (RESOLUCAO_IMPRESSORA_ZEBRA deve ser 1, 2 ou 3): nada foi "
                   "impresso. Por favor verifique.");
    };
    // The last case is the exception to the error rule: company 2 has no row for this station, so
    // the 3 stored for company 1 is not read and 203 dpi is used.
    const std::vector<Caso> casos = {
        {"1", "1", {}, 1, "T203\r\n"},
        {"2", "2", {}, 1, "T300\r\n"},
        {"3", "3", {}, 1, "T600\r\n"},
        {"outro código", "9", {}, 1, {}},
        {"coluna vazia", "", {}, 1, {}},
        {"coluna nula", nulo(), {}, 1, {}},
        {"resolução informada vence a da estação", "1", "3", 1, "T600\r\n"},
        {"resolução informada inválida", "1", "4", 1, {}},
        {"sem linha da estação nesta empresa: 203 dpi", "3", {}, 2, "T203\r\n"},
    };
    int impressoes = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        resolucao(c.coluna);
        // The module's company is switched only around the print and set back to 1 right after it,
        // so the other cases and tests find the company they expect.
        DataModule_Library->SetEmpresa(c.empresa);
        QFile::remove(porta());
        // The code the message must name: the one passed in when there is one, otherwise the
        // column's text, which is empty for a null.
        const QString codigo = c.resolucaoFixa.isEmpty() ? c.coluna.toString() : c.resolucaoFixa;
        EXPECT_EQ(imprimir(400, porta(), {}, c.resolucaoFixa), c.esperado.isNull() ? semModelo(codigo) : QString());
        DataModule_Library->SetEmpresa(1);
        EXPECT_EQ(QFileInfo::exists(porta()), !c.esperado.isNull());
        EXPECT_EQ(ler(porta()), c.esperado);
        // Only a label that went to the printer stamps the layout.
        if (!c.esperado.isNull()) ++impressoes;
        // All cases share layout 400, so the expected number of stamps is a running total that
        // grows only with cases that print.
        EXPECT_EQ(carimbos(400), impressoes);
    }
    // Puts back the station's resolution for the tests that run after this one.
    resolucao("1");
}

// Each layout breaks one thing: 500 has novo_layout 0 and counts as not found, 501 and 502 have a
// null or blank statement, 503 to 505 lack the model for one resolution, and 506 uses a variable
// that the label job does not supply.
TEST_F(EtiquetaZPLTest, MensagensDoLayout) {
    layout(500, "select 'x' as N", "T203", {}, {}, 0);
    layout(501, nulo(), "T203");
    layout(502, " \r\n\t ", "T203");
    layout(503, "select 'x' as N", nulo(), "T300", "T600");
    layout(504, "select 'x' as N", "T203", "   ", "T600");
    layout(505, "select 'x' as N", "T203", "T300", nulo());
    layout(506, "select :PESO as PESO, :FOO as X", "T203");
    layout(507, "select :PESO as PESO", "<<N>><<PESO>>");
    struct Caso {
        double id;
        QString sqlFixa;
        QString resolucaoFixa;
        QString mensagem;
    };
    // Ids are written with a decimal comma, as 7,5 shows. Model 504 holds only spaces, which
    // counts as empty, and it is reported only because resolution 2 asks for it.
    const std::vector<Caso> casos = {
        {99, {}, {}, "Layout Etiqueta (99) não localizado. Por favor verifique."},
        {7.5, {}, {}, "Layout Etiqueta (7,5) não localizado. Por favor verifique."},
        {500, {}, {}, "Layout Etiqueta (500) não localizado. Por favor verifique."},
        {501, {}, {}, "O campo Comando SQL do Layout Etiqueta (501) está vazio. Por favor verifique."},
        {502, {}, {}, "O campo Comando SQL do Layout Etiqueta (502) está vazio. Por favor verifique."},
        // The layout's own statement is checked even when another one replaces it.
        {502, "select 'x' as N", {}, "O campo Comando SQL do Layout Etiqueta (502) está vazio. Por favor verifique."},
        {503, {}, {}, "O campo Código ZPL 203 dpi do Layout Etiqueta (503) está vazio. Por favor verifique."},
        {504, {}, "2", "O campo Código ZPL 300 dpi do Layout Etiqueta (504) está vazio. Por favor verifique."},
        {505, {}, "3", "O campo Código ZPL 600 dpi do Layout Etiqueta (505) está vazio. Por favor verifique."},
        {506,
         {},
         {},
         "Parâmetro (FOO) informado no SQL do Layout de Etiqueta (506) não previsto na Rotina de Impressão"},
        // The list comes from the layout's own statement, which has no CRACHA.
        {507,
         "select :PESO as PESO, :cracha as C",
         {},
         "Parâmetro (cracha) informado no SQL do Layout de Etiqueta (507) não previsto na Rotina de Impressão"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(imprimir(c.id, porta(), c.sqlFixa, c.resolucaoFixa), c.mensagem);
        EXPECT_FALSE(QFileInfo::exists(porta()));
    }
    // The override is the statement that runs when its variables are in the list.
    EXPECT_EQ(imprimir(507, porta(), "select 'outro' as N"), QString());
    EXPECT_EQ(ler(porta()), QByteArray("outro<<PESO>>\r\n"));
}

// A value is checked against its declared type when the list is bound to the statement, and the
// message names the parameter, the value and the type's number.
TEST_F(EtiquetaZPLTest, ValorQueNaoServeAoTipo) {
    layout(600, "select :X as X", "<<X>>");
    struct Caso {
        QVariant valor;
        T tipo;
        QString mensagem;
    };
    // 5000000000 does not fit a 32-bit integer, whose limit is 2147483647, so it is refused
    // instead of cut. Type 99 matches no known type. The last two cases print: the text "12"
    // converts to an integer, and a null is accepted for a date.
    const std::vector<Caso> casos = {
        {"abc", T::Real, "Atenção Problemas no parâmetro X com valor abc e tipo de dados 6"},
        {"não é data", T::DataHora, "Atenção Problemas no parâmetro X com valor não é data e tipo de dados 11"},
        {qlonglong(5000000000), T::Inteiro, "Atenção Problemas no parâmetro X com valor 5000000000 e tipo de dados 3"},
        {1, static_cast<T>(99), "Atenção Problemas no parâmetro X com valor 1 e tipo de dados 99"},
        {"12", T::Inteiro, {}},
        {nulo(), T::DataHora, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        TParametrosEtiquetaList lista;
        // Added as "x" while the statement asks for :X, so each case also depends on the search
        // ignoring case.
        lista.Add(QStringLiteral("x"), c.tipo, c.valor);
        EXPECT_EQ(erroImpressao(lista, porta(), 600), c.mensagem);
    }
}

// Checks the whole parameter list at once: names, order, types and values, for a common and an
// internal label. The order must not follow the statement, which is therefore written backwards.
TEST_F(EtiquetaZPLTest, ParametrosNaOrdemDaTabelaComTiposEValores) {
    struct Esperado {
        const char* nome;
        T tipo;
        QVariant valor;
    };
    // Some fields feed more than one name: the net weight gives PESO and PESO_LIQUIDO, and the
    // production date gives DATA_PRODUCAO and DATA. MAQUINA does not come from the request; it is
    // the station's line, 1, passed as text.
    const std::vector<Esperado> comuns = {
        {"ID_LOTE_ENTRADA", T::Real, 501},
        {"NUMERO_CAIXA", T::Texto, "000123"},
        {"ID_IDIOMA", T::Real, 2},
        {"MAQUINA", T::Texto, 1},
        {"DATA_IMPRESSA", T::DataHora, QDateTime(QDate(2024, 5, 2), QTime(6, 30))},
        {"DATA_PRODUCAO", T::DataHora, QDateTime(QDate(2024, 5, 1), QTime(0, 0))},
        {"DATA", T::DataHora, QDateTime(QDate(2024, 5, 1), QTime(0, 0))},
        {"PESO", T::Real, 18.5},
        {"NUMERO_LOTE", T::Real, 77},
        {"DATA_VALIDADE", T::DataHora, QDateTime(QDate(2024, 5, 31), QTime(0, 0))},
        {"QUANTIDADE", T::Real, 12},
        {"CODIGO_PRODUTO", T::Texto, "101010"},
        {"TARA_CAIXA", T::Real, 0.85},
        {"TARA_EMBALAGEM", T::Real, 0.15},
        {"PESO_BRUTO", T::Real, 19.5},
        {"PESO_LIQUIDO", T::Real, 18.5},
        {"SEQUENCIAL_PRODUTO", T::Real, 100},
        {"CODIGO_EMPRESA", T::Real, 3},
    };
    // EMPRESA_CONECTADA is the company the module is connected to, 1, and not the request's
    // company 3.
    const std::vector<Esperado> seguintes = {
        {"CLIENTE", T::Real, 900},
        {"CODIGO_FABRICA", T::Texto, "F1"},
        {"PRODUTO_SIMILAR", T::Texto, "202020"},
        {"SEQUENCIAL_PRODUTO_SIMILAR", T::Real, 200},
        {"ID_CARCACA_PESAGEM", T::Real, 4444},
        {"CRACHA", T::Texto, "C-9"},
        {"DATA_ABATE", T::DataHora, QDateTime(QDate(2024, 4, 29), QTime(0, 0))},
        {"EMPRESA_CONECTADA", T::Real, 1},
        {"ID_PALLET", T::Real, 55},
        {"ID_GANCHEIRA", T::Real, 66},
        {"BANDA", T::Inteiro, 2},
        {"RASTREABILIDADE", T::Texto, "R"},
        {"ID_TABELA_PCP", T::Real, 1000},
        {"ID_ITEM_TABELA_PCP", T::Real, 10000},
    };
    // Names that have a value only on internal labels. REPRESENTANTE and QUANTIDADE_ETIQUETAS both
    // take the 4 passed as the last argument, and EMPRESA holds the product code as text here.
    const std::vector<Esperado> internos = {
        {"REPRESENTANTE", T::Inteiro, 4},
        {"QUANTIDADE_ETIQUETAS", T::Inteiro, 4},
        {"EMPRESA", T::Texto, "101010"},
        {"CODIGO_BARRA", T::Texto, "789"},
    };
    // Every name once, backwards and partly in lower case, one of them twice: the order is the table's.
    QStringList nomes;
    // prepend() turns the order of the table around, so the statement names the last parameter
    // first.
    for (const auto* grupo : {&comuns, &seguintes, &internos})
        for (const Esperado& e : *grupo) nomes.prepend(QString::fromLatin1(e.nome));
    nomes.removeDuplicates();
    QStringList colunas;
    // Every third name is written in lower case, yet the list must carry the table's upper-case
    // names.
    for (int i = 0; i < nomes.size(); ++i)
        colunas.append(QStringLiteral(":%1 as c%2").arg(i % 3 == 0 ? nomes[i].toLower() : nomes[i]).arg(i));
    // PESO is asked for a second time under another alias and must still give a single entry,
    // because the size of the list is compared exactly.
    const QString sql =
        QStringLiteral("select ") + colunas.join(QStringLiteral(", ")) + QStringLiteral(", :PESO as outra");

    struct Caso {
        const char* nome;
        bool interna;
        std::vector<Esperado> esperado;
    };
    // EMPRESA changes place and meaning with the kind of label. On a common one it is the company
    // number, a Real, right after CODIGO_EMPRESA: 18 + 1 + 14 = 33 entries. On an internal one it
    // is the text among the last four: 18 + 14 + 4 = 36. The common list must leave out the
    // internal names even though the statement asks for them.
    std::vector<Esperado> comum = comuns;
    comum.push_back({"EMPRESA", T::Real, 3});
    comum.insert(comum.end(), seguintes.begin(), seguintes.end());
    std::vector<Esperado> interna = comuns;
    interna.insert(interna.end(), seguintes.begin(), seguintes.end());
    interna.insert(interna.end(), internos.begin(), internos.end());
    for (const Caso& c : {Caso{"etiqueta comum", false, comum}, Caso{"etiqueta interna", true, interna}}) {
        SCOPED_TRACE(c.nome);
        TParametrosEtiquetaList lista;
        PreencherParametrosEtiqueta(lista, sql, etiquetaCompleta(), c.interna, 4);
        // Stops the test when the sizes differ, since the loop below uses the same index on both
        // lists.
        ASSERT_EQ(lista.Count(), int(c.esperado.size()));
        for (int i = 0; i < lista.Count(); ++i) {
            const Esperado& e = c.esperado[size_t(i)];
            SCOPED_TRACE(e.nome);
            EXPECT_EQ(lista.Items(i)->nome, QString::fromLatin1(e.nome));
            EXPECT_EQ(lista.Items(i)->tipoDados, e.tipo);
            EXPECT_TRUE(mesmoValor(lista.Items(i)->valor, e.valor));
        }
    }
}

// Only variables that the statement really binds may enter the list. The second case also shows
// the table's order, PESO before CRACHA, and that an unknown name is skipped here; it is the print
// that reports it. PESO_BRUTO must not bring PESO in with it.
TEST_F(EtiquetaZPLTest, ApenasAsVariaveisDoComando) {
    struct Caso {
        QString sql;
        QStringList nomes;
    };
    for (const Caso& c : {
             Caso{"select 1", {}},
             Caso{"select :Cracha, :peso, :DESCONHECIDA", {"PESO", "CRACHA"}},
             // Literals, comments and casts hold no bind variables.
             Caso{"select ':NUMERO_CAIXA' as a, :PESO::numeric -- :CRACHA\n/* :BANDA */", {"PESO"}},
             Caso{"select :PESO_BRUTO", {"PESO_BRUTO"}},
         }) {
        TParametrosEtiquetaList lista;
        PreencherParametrosEtiqueta(lista, c.sql, etiquetaCompleta(), false, 0);
        QStringList nomes;
        for (int i = 0; i < lista.Count(); ++i) nomes.append(lista.Get(i)->nome);
        EXPECT_EQ(nomes, c.nomes) << c.sql.toStdString();
    }
}

TEST_F(EtiquetaZPLTest, EmpresaDaLinhaOuDaEtiqueta) {
    struct Caso {
        double idLinhaProducao;
        QVariant codigoEmpresa;
        QVariant esperado;
    };
    for (const Caso& c : {
             Caso{7, 3.0, 2},                                // the line's company wins
             Caso{0, 3.0, 3},                                // no line: the request's company
             Caso{0, nulo(), nulo()}, Caso{8, 3.0, nulo()},  // a line the plant does not know
         }) {
        TEtiqueta e;
        e.idLinhaProducao = c.idLinhaProducao;
        e.codigoEmpresa = c.codigoEmpresa;
        TParametrosEtiquetaList lista;
        PreencherParametrosEtiqueta(lista, "select :CODIGO_EMPRESA, :EMPRESA", e, false, 0);
        ASSERT_EQ(lista.Count(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(lista.Get(i)->tipoDados, T::Real);
            EXPECT_TRUE(mesmoValor(lista.Get(i)->valor, c.esperado)) << c.idLinhaProducao;
        }
    }
}

// ClientName is read on every call, so changing the variable is enough to change station. The name
// stored in lower case is found as well. A station without a row keeps its MAQUINA entry, with a
// null value, so the statement can still be bound.
TEST_F(EtiquetaZPLTest, MaquinaEALinhaDaEstacao) {
    struct Caso {
        QByteArray clientName;
        QVariant esperado;
    };
    for (const Caso& c : {Caso{"ESTACAO01", 1}, Caso{"estacao02", 2}, Caso{"ESTACAO99", nulo()}}) {
        qputenv("ClientName", c.clientName);
        TParametrosEtiquetaList lista;
        PreencherParametrosEtiqueta(lista, "select :MAQUINA", TEtiqueta{}, false, 0);
        ASSERT_EQ(lista.Count(), 1);
        EXPECT_EQ(lista.Get(0)->tipoDados, T::Texto);
        EXPECT_TRUE(mesmoValor(lista.Get(0)->valor, c.esperado)) << c.clientName.constData();
    }
    // Restores the suite's station, since the other tests rely on ESTACAO01.
    qputenv("ClientName", "ESTACAO01");
}

// The rows of an open query are added after the table's own parameters, even though the statement
// does not mention them.
TEST_F(EtiquetaZPLTest, ParametrosAdicionaisVemNoFim) {
    db::Query adicionais;
    adicionais.setSql("select * from (values ('LOTE_EXTRA', '12'), ('sif', '4321')) v (parametro, valor)");
    adicionais.open();
    adicionais.next();  // the whole dataset is read, from its first row
    TEtiqueta e = etiquetaCompleta();
    // Only a pointer is stored, so the query has to stay alive and open until the list has been
    // filled.
    e.Q_ParametrosAdicionais = &adicionais;
    TParametrosEtiquetaList lista;
    PreencherParametrosEtiqueta(lista, "select :CODIGO_BARRA, :PESO", e, true, 1);
    ASSERT_EQ(lista.Count(), 4);
    // PESO comes before CODIGO_BARRA although the statement names them the other way round. The
    // additional names keep their own spelling, so "sif" stays in lower case and is still found as
    // "SIF" below.
    const QStringList nomes{"PESO", "CODIGO_BARRA", "LOTE_EXTRA", "sif"};
    const QStringList valores{"18.5", "789", "12", "4321"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lista.Get(i)->nome, nomes[i]);
        EXPECT_TRUE(mesmoValor(lista.Get(i)->valor, valores[i]));
    }
    EXPECT_EQ(lista.Get(2)->tipoDados, T::Texto);
    EXPECT_EQ(lista.GetParam("SIF")->valor.toString(), QStringLiteral("4321"));
}

// Add returns the position of the new entry. Two entries may share a name when case is ignored,
// and the search then gives the first, so "Empresa" finds the entry at 0 and never the one at 2.
TEST(TParametrosEtiquetaListTest, ProcuraSemCaixaEAchaOPrimeiro) {
    TParametrosEtiquetaList lista;
    EXPECT_EQ(lista.Add(QStringLiteral("EMPRESA"), T::Real, 1), 0);
    EXPECT_EQ(lista.Add(QStringLiteral("Ação"), T::Texto, "a"), 1);
    EXPECT_EQ(lista.Add(QStringLiteral("empresa"), T::Texto, "segunda"), 2);
    EXPECT_EQ(lista.Count(), 3);
    EXPECT_EQ(lista.Params(QStringLiteral("Empresa")), lista.Items(0));
    // Case is ignored for accented letters too, but the accents themselves count: AÇÃO finds the
    // entry and ACAO does not. A name that is not found and an index past the end both give a null
    // pointer.
    EXPECT_EQ(lista.GetParam(QStringLiteral("AÇÃO")), lista.Get(1));
    EXPECT_EQ(lista.GetParam(QStringLiteral("ACAO")), nullptr);
    EXPECT_EQ(lista.GetParam(QString()), nullptr);
    EXPECT_EQ(lista.Get(3), nullptr);
}

// The entry's value holds the only shared_ptr left after valor.reset(), so the weak_ptr tells
// whether the entry is still alive: it must be inside the block and must not be once the list is
// gone.
TEST(TParametrosEtiquetaListTest, DestruirLiberaAsEntradas) {
    auto valor = std::make_shared<int>(7);
    const std::weak_ptr<int> observado = valor;
    {
        TParametrosEtiquetaList lista;
        auto entrada = std::make_unique<TParametrosEtiqueta>();
        entrada->nome = QStringLiteral("X");
        entrada->valor = QVariant::fromValue(valor);
        valor.reset();
        // Add takes the unique_ptr by move, which makes the list the owner of the entry.
        lista.Add(std::move(entrada));
        EXPECT_FALSE(observado.expired());
    }
    EXPECT_TRUE(observado.expired());
}

}  // namespace
