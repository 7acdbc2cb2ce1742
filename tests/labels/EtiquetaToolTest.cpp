// The label request tool as a plant user runs it: one run per option of the label job, against a
// plant database as the operator and the virtual printer, with its exit status and its one line.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "ImpressoraVirtual.h"
#include "PlantBuilder.h"
#include "TestDatabase.h"

namespace {

// The outcome of one run. saida stays at -1 when the tool crashed or did not finish in time, so it
// never matches an expected exit status.
struct Resultado {
    int saida = -1;
    QStringList saidaPadrao;
    QStringList linhas;  // the tool's own lines on standard error
};

class EtiquetaToolTest : public ::testing::Test {
protected:
    // One plant database serves both tests, so rows written by one stay visible to the other. The
    // tests keep apart by box number: T-... in the first and X-... in the second.
    static void SetUpTestSuite() {
        s_plant = std::make_unique<TestDatabase>();
        PlantBuilder b(*s_plant);
        b.empresa({});
        b.parametros({});
        b.linha({});
        b.produto({});
        b.ordem({.programacao = QDate::currentDate()});
        b.item({});
        b.estacao({});
        // Rows that single options depend on: lot 5, copy reason 1, the free shelf slot 31 and two
        // slaughter badges for today. Layout 1 carries its ZPL in layout_etiqueta; layout 2 has
        // none there and is described by one record and one field row instead.
        s_plant->exec(
            "insert into korva_pcp.parametro_lote (id_parametro_lote, numero_lote) values (1, 5);"
            "insert into korva_mat.material (codigo_material) values (5);"
            "update korva_ven.produto set codigo_material = 5 where sequencial_produto = 100;"
            "insert into korva_pcp.motivo_segunda_via values (1, 'Etiqueta danificada');"
            "insert into korva_pcp.prateleira values (3, 3, 'C', null);"
            "insert into korva_pcp.item_prateleira values (31, 3, 1, null);"
            "insert into korva_pec.registro_abate (cracha, data_abate, codigo_empresa) values "
            "('A123-01', korva.sysdate()::date, 1), ('A123-02', korva.sysdate()::date, 1);"
            "insert into korva_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql, layout_etiqueta) "
            "values (1, 'Caixa', 1, 1, 'select :NUMERO_CAIXA as CAIXA from dual', '^XA^FD<<CAIXA>>^FS^XZ'),"
            "       (2, 'Caixa em registros', 1, 0, 'select :NUMERO_CAIXA as CAIXA from dual', null);"
            "insert into korva_ven.layout_exp_registro values (201, 2, 1, 0);"
            "insert into korva_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, "
            "conteudo) values (201, 201, 1, 'caixa', 'V', 'CAIXA')");
    }
    static void TearDownTestSuite() { s_plant.reset(); }

    static TestDatabase& plant() { return *s_plant; }
    // Joins the rows of a one-column result with "|", so a query that unexpectedly returns two
    // rows fails the comparison instead of hiding the second.
    static QString texto(const QString& sql) { return plant().column(sql).join(u'|'); }

    /// Runs the tool as the plant's operator on the workstation ESTACAO01.
    Resultado etiqueta(const QStringList& argumentos) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // ClientName tells the tool which workstation it runs on; the second-copy row is later
        // expected to carry this name. The folder variables point into the test's own temporary
        // folder.
        env.insert(QStringLiteral("ClientName"), QStringLiteral("ESTACAO01"));
        env.insert(QStringLiteral("KORVA_PASTA_ETIQUETAS"), m_pasta.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_pasta.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KORVA_ETIQUETA_PATH),
                QStringList{QStringLiteral("--db"), QString::fromUtf8(plant().conninfo())} + argumentos);
        Resultado r;
        // A hung tool is killed and reaped here, and the untouched result, with saida at -1 and no
        // lines, goes back to the test.
        if (!p.waitForFinished(kGuardaMs)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        // exitCode() means nothing after a crash, so only a normal exit passes it on.
        r.saida = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.saidaPadrao = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // Keeps the lines that begin with "etiqueta: " and strips those 10 characters. Anything
        // else on standard error, such as a library warning, does not count as the tool's answer.
        for (const QString& l : QString::fromUtf8(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts))
            if (l.startsWith(QStringLiteral("etiqueta: "))) r.linhas << l.mid(10);
        return r;
    }

    // A complete request that prints layout 1 on this test's printer. Tests append options to it,
    // and may append a key again: base("X-2") << "layout=999" holds both layout=1 and layout=999,
    // and the expected error shows that the later one counts.
    QStringList base(const QString& caixa) const {
        return {QStringLiteral("layout=1"),       QStringLiteral("linha=1"),
                QStringLiteral("produto=101010"), QStringLiteral("porta=") + impressora.endereco(),
                QStringLiteral("caixa=") + caixa, QStringLiteral("peso=18,5"),
                QStringLiteral("pecas=10")};
    }

    // Takes the entry lot's id from the "lote=" line of standard output. An empty result means no
    // lot was reported, and the SQL built from it would then be invalid, so the exit status is
    // asserted first.
    static QString lote(const Resultado& r) {
        for (const QString& l : r.saidaPadrao)
            if (l.startsWith(QStringLiteral("lote="))) return l.mid(5);
        return {};
    }

    // The folder and the printer are new for each test, while s_plant is shared by the suite.
    // Labels from one test therefore cannot appear in the other's printer.
    QTemporaryDir m_pasta;
    ImpressoraVirtual impressora;
    static std::unique_ptr<TestDatabase> s_plant;
};

std::unique_ptr<TestDatabase> EtiquetaToolTest::s_plant;

// The runs build on one another: box T-2 is registered, then copied from a request file, and
// finally used as the lot that T-6 reprocesses. Moving or removing a step breaks the later ones
// that need t2.
TEST_F(EtiquetaToolTest, EachOptionPrintsThroughTheLabelJob) {
    ASSERT_TRUE(impressora.erro().isEmpty()) << impressora.erro().toStdString();

    // A plain label.
    Resultado r = etiqueta(base("T-1"));
    ASSERT_EQ(r.saida, 0) << r.linhas.join(u'/').toStdString();
    EXPECT_EQ(r.saidaPadrao, QStringList{"caixa=T-1"});
    EXPECT_EQ(impressora.etiquetas(1), QList<QByteArray>{"^XA^FDT-1^FS^XZ\r\n"});

    // A manual box registered as its own entry lot with its automatic-production row.
    r = etiqueta(base("T-2") << "lote-entrada=1"
                             << "producao-automatica=1");
    ASSERT_EQ(r.saida, 0) << r.linhas.join(u'/').toStdString();
    const QString t2 = lote(r);
    // The weight goes in as "18,5" with a decimal comma and is read back as 18.5000, which checks
    // that the comma is taken as the decimal separator and not dropped.
    EXPECT_EQ(texto("select numero_caixa || ' ' || peso || ' ' || quantidade from korva_pcp.lote_entrada "
                    "where id_lote_entrada = " +
                    t2),
              "T-2 18.5000 10");
    EXPECT_EQ(texto("select count(*) from korva_pcp.producao_automatica where id_lote_entrada = " + t2), "1");
    EXPECT_EQ(impressora.etiquetas(1).size(), 1);

    // A second copy of that box, from a request file; the command line wins over the file.
    QFile pedido(m_pasta.filePath(QStringLiteral("pedido.txt")));
    ASSERT_TRUE(pedido.open(QIODevice::WriteOnly));
    // The file names layout 999, which does not exist. The run can succeed only if layout=1 from
    // the command line replaces it; the box number and the second-copy reason come from the file
    // alone.
    pedido.write("# segunda via\nlayout=999\ncaixa=T-2\nsegunda-via=1\n");
    pedido.close();
    r = etiqueta({QStringLiteral("--pedido"), pedido.fileName(), QStringLiteral("layout=1"),
                  QStringLiteral("porta=") + impressora.endereco()});
    ASSERT_EQ(r.saida, 0) << r.linhas.join(u'/').toStdString();
    EXPECT_EQ(texto("select segunda_via from korva_pcp.lote_entrada where numero_caixa = 'T-2'"), "1");
    // The copy's row must point to the lot registered above, with reason 1 from segunda-via=1 and
    // the station from ClientName.
    EXPECT_EQ(
        texto("select id_lote_entrada || ' ' || id_motivo_segunda_via || ' ' || estacao from korva_pcp.segunda_via"),
        t2 + " 1 ESTACAO01");
    EXPECT_EQ(impressora.etiquetas(1), QList<QByteArray>{"^XA^FDT-2^FS^XZ\r\n"});

    // Validation that passes, slaughter-lot shares, a shelf, a reprocessed box, a carcass badge and
    // two copies.
    r = etiqueta(base("T-3") << "validar=1"
                             << "ordem=1000"
                             << "item=10000"
                             << "numero-lote=5"
                             << "pecas-minimas=8");
    EXPECT_EQ(r.saida, 0) << r.linhas.join(u'/').toStdString();
    // Lot 41 is named twice on purpose. Its shares are added, 3 + 2 = 5, giving one row for 41 and
    // one row with 1 piece for lot 42.
    r = etiqueta(base("T-4") << "lote-entrada=1"
                             << "lote-abate=41:3,42:1,41:2");
    ASSERT_EQ(r.saida, 0) << r.linhas.join(u'/').toStdString();
    EXPECT_EQ(plant().column("select id_lote_abate || ':' || quantidade_peca from korva_pcp.lote_entrada_lote_abate "
                             "where id_lote_entrada = " +
                             lote(r) + " order by 1"),
              (QStringList{"41:5", "42:1"}));
    r = etiqueta(base("T-5") << "lote-entrada=1"
                             << "prateleira=a");
    ASSERT_EQ(r.saida, 0) << r.linhas.join(u'/').toStdString();
    // Slot 31 is the only one the fixture inserts, and it starts without a lot; after the run it
    // must hold the new one.
    EXPECT_EQ(texto("select id_item_prateleira from korva_pcp.item_prateleira where id_lote_entrada = " + lote(r)),
              "31");
    r = etiqueta(base("T-6") << "lote-entrada=1"
                             << "reprocessar=" + t2);
    ASSERT_EQ(r.saida, 0) << r.linhas.join(u'/').toStdString();
    // Reprocessing changes the old lot, not the new one: T-2 ends up flagged as both reprocessed
    // and cancelled.
    EXPECT_EQ(
        texto("select reprocessamento || ' ' || cancelado from korva_pcp.lote_entrada where id_lote_entrada = " + t2),
        "1 1");
    // The request gives badge A123-99, while the table holds A123-01 and A123-02 for today. Both
    // rows are expected to be marked as printed, so the match does not depend on the whole badge.
    r = etiqueta(base("T-7") << "layout=2"
                             << "cracha=A123-99"
                             << "data-abate=" + QDate::currentDate().toString(Qt::ISODate));
    ASSERT_EQ(r.saida, 0) << r.linhas.join(u'/').toStdString();
    EXPECT_EQ(texto("select string_agg(imprimiu::text, ' ') from korva_pec.registro_abate"), "1 1");
    r = etiqueta(base("") << "quantidade=2");
    ASSERT_EQ(r.saida, 0) << r.linhas.join(u'/').toStdString();
    EXPECT_EQ(impressora.etiquetas(6).size(), 6);
}

// Each case must give its exit status, exactly one line on standard error and nothing on standard
// output. The database is inspected once at the end, so the final checks cover what all the cases
// together left behind.
TEST_F(EtiquetaToolTest, BadRequestsEndWithOneClearLineAndNothingHalfWritten) {
    ASSERT_TRUE(impressora.erro().isEmpty()) << impressora.erro().toStdString();
    // A second printer that refuses labels. Only the last two cases are sent to it; the others
    // keep the port from base(), which is why the working printer must still be empty at the end.
    ImpressoraVirtual recusa({QStringLiteral("--recusar")});
    ASSERT_TRUE(recusa.erro().isEmpty());
    // Box X-1 exists beforehand, so the second-copy cases on it get past the lookup and fail
    // later, at the reason or at the printer.
    plant().exec(
        "insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto) "
        "values (9700, 'X-1', 100)");
    struct Caso {
        const char* nome;
        QStringList argumentos;
        int saida;
        QString linha;  // the whole line, or its start when it ends in "..."
    };
    const QString porta = QStringLiteral("porta=") + recusa.endereco();
    // The statuses fall into groups: 1 for the unknown key, 3 for a missing product, order, lot or
    // box, and 4 for a missing layout or reason, a failed validation and a printer that refuses.
    const QList<Caso> casos{
        {"unknown key", base("X-2") << "cor=azul", 1, QString::fromUtf8("chave desconhecida: cor (linha de comando)")},
        {"a layout that does not exist", base("X-2") << "layout=999", 4,
         QString::fromUtf8("Verifique a existência do Layout Informado(999)!")},
        {"a product that does not exist", base("X-2") << "produto=555", 3,
         QString::fromUtf8("Produto 555 não cadastrado!")},
        {"an order that does not exist", base("X-2") << "ordem=999", 3,
         QString::fromUtf8("Ordem de Produção não informada! É necessário Informar!")},
        {"a lot to reprocess that does not exist",
         base("X-2") << "lote-entrada=1"
                     << "reprocessar=99999",
         3, QString::fromUtf8("Lote de entrada 99999 não encontrado!")},
        {"a second copy of a box that does not exist", base("X-404") << "segunda-via=1", 3,
         QString::fromUtf8("Caixa X-404 não encontrada!")},
        {"a second copy with a reason that does not exist", base("X-1") << "segunda-via=9", 4,
         QString::fromUtf8("Motivo de segunda via 9 não cadastrado!")},
        {"a validation that fails",
         base("X-2") << "validar=1"
                     << "ordem=1000"
                     << "item=10000"
                     << "numero-lote=5"
                     << "pecas-minimas=12",
         4, QString::fromUtf8("Quantidade inferior à quantidade mínima exigida para cada caixa! ( Mínimo: 12 )")},
        {"a second copy the printer refuses", base("X-1") << "segunda-via=1" << porta, 4, "Problemas ao abrir..."},
        {"an entry lot the printer refuses", base("X-3") << "lote-entrada=1" << porta, 4, "Problemas ao abrir..."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Resultado r = etiqueta(c.argumentos);
        EXPECT_EQ(r.saida, c.saida);
        // Asserted, not just expected, because first() below needs a line to exist.
        ASSERT_EQ(r.linhas.size(), 1) << r.linhas.join(u'/').toStdString();
        // A trailing "..." marks a prefix: the three dots are cut off and only the start is
        // compared, since the rest of that message names a port that changes from run to run.
        if (c.linha.endsWith(QStringLiteral("...")))
            EXPECT_TRUE(r.linhas.first().startsWith(c.linha.chopped(3))) << r.linhas.first().toStdString();
        else
            EXPECT_EQ(r.linhas.first(), c.linha);
        EXPECT_TRUE(r.saidaPadrao.isEmpty());
    }
    // The refused second copy was withdrawn, the refused lot cancelled with its code, and nothing
    // reached the printer.
    EXPECT_EQ(texto("select segunda_via from korva_pcp.lote_entrada where id_lote_entrada = 9700"), "0");
    EXPECT_EQ(texto("select count(*) from korva_pcp.segunda_via where id_lote_entrada = 9700"), "1");
    // Of all the X- boxes only X-1 may remain as an entry lot. X-2 failed before any lot was kept,
    // and X-3 must be found in the cancelled table instead, with its reason.
    EXPECT_EQ(texto("select count(*) from korva_pcp.lote_entrada where numero_caixa like 'X-%' "
                    "and numero_caixa <> 'X-1'"),
              "0");
    EXPECT_EQ(texto("select numero_caixa || ' ' || motivo from korva_pcp.lote_entrada_cancelado "
                    "where numero_caixa like 'X-%'"),
              QString::fromUtf8("X-3 04-Falha na impressão"));
    EXPECT_TRUE(impressora.etiquetasJaGravadas().isEmpty());
}

}  // namespace
