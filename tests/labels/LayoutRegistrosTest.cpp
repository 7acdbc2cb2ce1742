// Record layouts printed by the label job over real layout rows on the plant database: the label
// file through a private CUPS scheduler and through the port to the virtual printer, direct output,
// and the messages, cancellation reasons and layout stamps of the ways a label fails.
#include <memory>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CupsPrivado.h"
#include "DbTest.h"
#include "Esperar.h"
#include "ImpressoraVirtual.h"
#include "MessageRecorder.h"
#include "labels/LayoutRegistros.h"
#include "labels/U_GeraEtiquetaProducao.h"
#include "platform/Exception.h"
#include "platform/db/Query.h"

namespace {

/// One field of a layout row: its record (ordem, fixo) and its own columns.
struct Campo {
    // Used as the record's ordem and, added to id * 100, as its key, so it has to stay below 100
    // to keep out of the next layout's range.
    int registro;
    // Taken from the first field listed for a record; the flag on later fields of the same record
    // is not read.
    bool fixo;
    // As the cases use it, "V" names a column of the statement, "C" is constant text and "U" names
    // a column holding the hex digits of UTF-16 text.
    QString tipo;
    QString conteudo;
    QString formato = {};
    int tamanho = 0;  ///< 0: null
    bool elimina = false;
};

// A null string becomes the SQL word null, while an empty one that is not null becomes ''. Quotes
// are doubled, so O'Brien goes in as 'O''Brien' and the statement keeps its shape.
QString literal(const QString& valor) {
    if (valor.isNull()) return QStringLiteral("null");
    return u'\'' + QString(valor).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// One virtual printer and one scheduler serve the whole suite, while each test gets its own
// temporary folder, because gtest builds a new fixture object per test.
class LayoutRegistrosTest : public DbTest {
protected:
    // The printer comes up before the scheduler, whose device address is taken from it. When the
    // printer fails there is no scheduler, and SetUp reports the printer's error first.
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        s_impressora = std::make_unique<ImpressoraVirtual>();
        if (s_impressora->erro().isEmpty())
            s_cups = std::make_unique<CupsPrivado>(QStringLiteral("socket://") + s_impressora->endereco());
    }
    static void TearDownTestSuite() {
        s_cups.reset();
        s_impressora.reset();
        DbTest::TearDownTestSuite();
    }
    // A failed ASSERT here keeps the test body from running. s_cups is checked before it is
    // dereferenced, since it stays null when the printer did not start.
    void SetUp() override {
        ASSERT_EQ(s_impressora->erro(), QString());
        ASSERT_TRUE(s_cups);
        ASSERT_EQ(s_cups->erro(), QString());
        ASSERT_TRUE(m_temporaria.isValid());
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing; TearDown uses that difference to restore the same state.
        m_tmpdirAnterior = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temporaria.path()));
        MessageRecorder::instance().clear();
        // Called for its effect: labels left at the shared printer by an earlier test would
        // otherwise be taken for this test's.
        s_impressora->etiquetasJaGravadas();
    }
    void TearDown() override {
        if (m_tmpdirAnterior.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdirAnterior);
    }

    /// Replaces layout `id` by a record layout with the statement and the fields.
    static void layout(int id, const QString& sql, const std::vector<Campo>& campos, int ativo = 1,
                       const QString& novoLayout = QStringLiteral("0")) {
        // Just the layout row is deleted before the same child ids are inserted again, so the old
        // records and fields have to go with their parent row. The statement enters in the last
        // arg call, so a place marker inside it would be left alone.
        QString comandos = QStringLiteral(
                               "delete from korva_ven.layout_exp where id_layout_exp = %1;"
                               "insert into korva_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql) "
                               "values (%1, 'Registros %1', %2, %3, %4);")
                               .arg(id)
                               .arg(ativo)
                               .arg(novoLayout, literal(sql));
        QList<int> registros;
        // Numbers the fields through the whole layout, without starting over at a new record: with
        // two fields in record 1 of layout 41, the first field of record 2 gets ordem 3 and key
        // 4103, under record key 4102.
        int campo = 0;
        for (const Campo& c : campos) {
            if (!registros.contains(c.registro)) {
                registros.append(c.registro);
                comandos += QStringLiteral("insert into korva_ven.layout_exp_registro values (%1, %2, %3, %4);")
                                .arg(id * 100 + c.registro)
                                .arg(id)
                                .arg(c.registro)
                                .arg(c.fixo ? 1 : 0);
            }
            ++campo;
            // An empty format and a width of 0 are both written as null, not as '' or 0.
            comandos +=
                QStringLiteral(
                    "insert into korva_ven.layout_exp_campo (id_layout_exp_campo, "
                    "id_layout_exp_registro, ordem, nome, tipo, formato, tamanho, conteudo, "
                    "elimina_espaco_vazio) values (%1, %2, %3, 'campo', %4, %5, %6, %7, %8);")
                    .arg(id * 100 + campo)
                    .arg(id * 100 + c.registro)
                    .arg(campo)
                    .arg(literal(c.tipo), literal(c.formato.isEmpty() ? QString() : c.formato),
                         c.tamanho > 0 ? QString::number(c.tamanho) : QStringLiteral("null"), literal(c.conteudo))
                    .arg(c.elimina ? 1 : 0);
        }
        plant().exec(comandos);
    }

    // layout() replaces the row without setting data_utilizacao, so a stamp from an earlier run of
    // the same id is gone and a true answer speaks for the latest job.
    static bool carimbado(int id) {
        return plant()
            .scalar(QStringLiteral("select data_utilizacao is not null from korva_ven.layout_exp "
                                   "where id_layout_exp = %1")
                        .arg(id))
            .toBool();
    }

    /// A box label request of the station's kind for layout `id`: the file goes to the spooler, or
    /// to the virtual printer's port.
    static TEtiqueta pedido(int id, bool spool = true) {
        // These values come back in the expected texts: box 000777 also names the label file, and
        // 18.5 prints as 18,500 under FM990D000.
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = QStringLiteral("000777");
        e.idLayoutImpressao = id;
        e.portaImpressora = s_impressora->endereco();
        e.usaSpoolImpressora = spool;
        e.pesoLiquido = 18.5;
        e.codigoProduto = QStringLiteral("101010");
        e.dataProducao = QDateTime(QDate(2024, 1, 27), QTime(22, 5, 9));
        e.dataValidade = QDateTime(QDate(2024, 2, 26), QTime(0, 0));
        e.qtdPC = 12;
        return e;
    }

    /// Runs the job to its end as the station does, serving its messages.
    static std::unique_ptr<TGeraEtiquetaTesteira> imprimir(const TEtiqueta& e) {
        // ASSERT cannot be used in a function that returns a value, so a timeout is recorded as a
        // failure and the run goes on to wait(). Callers read the job's results after it has
        // ended.
        auto job = TGeraEtiquetaTesteira::CriarEtq(e, false);
        EXPECT_TRUE(esperar([&] { return job->processoTerminado(); }, kGuardaMs));
        job->wait();
        return job;
    }

    /// The label folder holds no file once the job has ended.
    ::testing::AssertionResult pastaVazia() const {
        // A folder that does not exist lists as empty too, so this also holds for jobs that made
        // none. Hidden files and subfolders count as leftovers.
        const QDir pasta(m_temporaria.filePath(QStringLiteral("KORVA")));
        const QStringList restos = pasta.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (restos.isEmpty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "left behind: " << restos.join(u' ').toStdString();
    }

    static bool travaLivre() {
        // The temporary lock is given back at the end of the statement, so asking does not keep
        // the mutex. Ask after the job has ended, to learn whether it left the mutex held.
        return std::unique_lock<std::mutex>(SecaoCriticaEtiquetas(), std::try_to_lock).owns_lock();
    }

    QTemporaryDir m_temporaria;
    QByteArray m_tmpdirAnterior;
    static inline std::unique_ptr<ImpressoraVirtual> s_impressora;
    static inline std::unique_ptr<CupsPrivado> s_cups;
};

// PostgreSQL folds unquoted aliases to lower case, so A is really a, while "Mistura" and a"b keep
// their spelling; the fields below ask for both sorts. The boolean SIM is there as a column of a
// type that has no conversion and drops out of the line.
const QString kUmaLinha = QStringLiteral(
    "select 'abc'::text as A, 'de'::text as B, 'xyz'::text as C, 18.5::numeric as PESO, 1234.5::float8 as GRANDE, "
    "7::integer as INTEIRO, timestamp '2024-01-27 22:05:09' as QUANDO, date '2024-02-26' as DIA, "
    "'  meio  '::text as ESPACOS, true as SIM, 'Mistura'::text as \"Mistura\", 'aspas'::text as \"a\"\"b\"");

// Each case writes its own layout, prints one box through the spooler and compares the bytes that
// reach the printer. A record gives one line ended by CR LF, and a result row repeats the records:
// two rows with two records give four lines.
TEST_F(LayoutRegistrosTest, LinhasDoArquivoDeEtiqueta) {
    struct Caso {
        const char* nome;
        QString sql;
        std::vector<Campo> campos;
        // Bytes in the plant's code page, not UTF-8: ç is E7, í is ED, € is 80, and Ω, which has
        // no place there, turns into a question mark. One literal is split after \xe7 because the
        // a that follows would be read as one more hex digit.
        QByteArray esperado;
    };
    // Widths show in the blanks: "ABC" in 5 and "de" in 4 are padded with two blanks apiece, and
    // the padding of the last field is cut at the line's end. 18.5 under 990D0 in a width of 8 is
    // "18,5" plus four blanks, without the leading blanks the format yields. D and G become a
    // comma and a point, but quoted text in a format is copied, so "kg.," keeps both signs.
    const std::vector<Caso> casos = {
        {"dois campos do registro 1 e um do registro 2",
         kUmaLinha,
         {{1, false, "V", "A"}, {1, false, "V", "B"}, {2, false, "V", "C"}},
         "abcde\r\nxyz\r\n"},
        {"duas linhas do resultado, cada uma com os seus registros",
         "select n::text as N, 'a'::text as A, 'b'::text as B from generate_series(1, 2) n order by n",
         {{1, false, "V", "N"}, {1, false, "V", "A"}, {2, false, "V", "N"}, {2, false, "V", "B"}},
         "1a\r\n1b\r\n2a\r\n2b\r\n"},
        {"largura fixa preenche, o fim da linha é aparado",
         kUmaLinha,
         {{1, true, "C", "ABC", {}, 5}, {1, true, "V", "B", {}, 4}, {1, true, "V", "A", {}, 6}},
         "ABC  de  abc\r\n"},
        {"largura fixa aparando",
         kUmaLinha,
         {{1, true, "C", " ABC ", {}, 9, true}, {1, true, "V", "ESPACOS", {}, 9, true}},
         "ABCmeio\r\n"},
        {"livre sem aparar mantém os brancos de dentro",
         kUmaLinha,
         {{1, false, "V", "ESPACOS"}, {1, false, "C", "|"}},
         "meio  |\r\n"},
        {"números com vírgula decimal e ponto de milhar",
         kUmaLinha,
         {{1, false, "V", "PESO", "FM990D000"},
          {1, false, "C", ";"},
          {1, false, "V", "GRANDE", "FM9G990D00"},
          {1, false, "C", ";"},
          {1, false, "V", "INTEIRO", "FM000"},
          {2, true, "V", "PESO", "990D0", 8},
          {2, true, "C", "|", {}, 1}},
         "18,500;1.234,50;007\r\n18,5    |\r\n"},
        {"texto entre aspas no formato fica como está",
         kUmaLinha,
         {{1, false, "V", "PESO", "FM990D00\"kg.,\""}},
         "18,50kg.,\r\n"},
        {"datas e horas",
         kUmaLinha,
         {{1, false, "V", "QUANDO", "DD/MM/YYYY HH24:MI:SS"},
          {1, false, "C", " "},
          {1, false, "V", "DIA", "DD/MM/YY"},
          {2, true, "V", "DIA", "DD", 4},
          {2, true, "C", "x", {}, 1}},
         "27/01/2024 22:05:09 26/02/24\r\n26  x\r\n"},
        {"constantes e nomes com aspas são dados, não SQL",
         kUmaLinha,
         {{1, false, "C", "O'Brien'); drop table korva_ven.layout_exp; --"},
          {2, false, "V", "Mistura"},
          {2, false, "V", "a\"b"}},
         "O'Brien'); drop table korva_ven.layout_exp; --\r\nMisturaaspas\r\n"},
        {"coluna de tipo sem expressão fica de fora",
         kUmaLinha,
         {{1, false, "V", "SIM"}, {1, false, "V", "A"}},
         "abc\r\n"},
        {"parâmetros da etiqueta",
         "select :NUMERO_CAIXA as CAIXA, :PESO_LIQUIDO as PESO, :DATA_VALIDADE as VALIDADE, :QUANTIDADE as QTD, "
         ":codigo_produto as PRODUTO",
         {{1, false, "V", "CAIXA"},
          {1, false, "C", ";"},
          {1, false, "V", "PESO", "FM990D000"},
          {1, false, "C", ";"},
          {1, false, "V", "VALIDADE", "DD/MM/YYYY HH24:MI"},
          {1, false, "C", ";"},
          {1, false, "V", "QTD", "FM99"},
          {1, false, "C", ";"},
          {1, false, "V", "PRODUTO"}},
         "000777;18,500;26/02/2024 00:00;12;101010\r\n"},
        {"acentos na página de código da planta",
         "select 'Picanha açaí €'::text as D",
         {{1, false, "V", "D"}, {1, false, "C", " Ω"}},
         "Picanha a\xe7"
         "a\xed \x80 ?\r\n"},
    };
    int id = 10;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Gives ids 11 to 22, clear of those the other tests use.
        ++id;
        layout(id, c.sql, c.campos);
        MessageRecorder::instance().clear();
        const auto job = imprimir(pedido(id));
        EXPECT_TRUE(job->etiquetaFoiImpressa()) << MessageRecorder::instance().texts().join('|').toStdString();
        EXPECT_EQ(MessageRecorder::instance().texts(), QStringList());
        EXPECT_EQ(s_impressora->etiquetas(1), QList<QByteArray>{c.esperado});
        EXPECT_TRUE(carimbado(id));
        EXPECT_TRUE(pastaVazia());
    }
    EXPECT_TRUE(s_cups->filaEsvazia());
}

TEST_F(LayoutRegistrosTest, ArquivoPelaPortaESaidaDireta) {
    // The port gets the file's lines joined, in the plant's code page, then CR LF.
    layout(30, kUmaLinha, {{1, false, "V", "A"}, {2, false, "V", "C"}, {3, false, "C", "ção"}});
    auto job = imprimir(pedido(30, false));
    EXPECT_TRUE(job->etiquetaFoiImpressa());
    // Three records give "abc", "xyz" and "ção" on one line with a single CR LF, where the spooler
    // cases end each record with its own.
    EXPECT_EQ(s_impressora->etiquetas(1), QList<QByteArray>{"abcxyz\xe7\xe3o\r\n"});
    EXPECT_TRUE(pastaVazia());

    // One "U" field sends every record of every row as one UTF-8 text; no label file is printed.
    layout(31,
           "select n::text as N, 'E700E3006F00'::text as HEX, '4100'::text as A from generate_series(1, 2) n "
           "order by n",
           {{1, false, "V", "N"}, {1, false, "U", "HEX"}, {2, false, "C", "-"}, {2, false, "U", "A"}});
    for (const bool spool : {false, true}) {
        SCOPED_TRACE(spool ? "com spool" : "sem spool");
        job = imprimir(pedido(31, spool));
        EXPECT_TRUE(job->etiquetaFoiImpressa());
        // E700, E300 and 6F00 are UTF-16 units with the low byte first: ç, ã, o. Row 1 gives
        // "1ção" from record 1 and "-A" from record 2, row 2 follows without a break, and a single
        // CR LF ends the text.
        EXPECT_EQ(s_impressora->etiquetas(1), QList<QByteArray>{QString::fromUtf8("1ção-A2ção-A\r\n").toUtf8()});
        EXPECT_TRUE(pastaVazia());
    }
    EXPECT_EQ(MessageRecorder::instance().texts(), QStringList());
    EXPECT_TRUE(s_cups->filaEsvazia());
}

// Each case fails for one reason, and the last message, its font size and sound, the cancellation
// reason and the stamp are compared. A failing job must not keep the lock, or later boxes could
// not print, so the cases run in a row and layout 48 has to print after them.
TEST_F(LayoutRegistrosTest, EtiquetasQueNaoSaemDizemPorQue) {
    const QString erro = QString::fromUtf8("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r");
    struct Caso {
        const char* nome;
        int id;
        QString sql;
        std::vector<Campo> campos;
        int ativo;
        QString mensagem;  ///< the last message shown; ends with it when `prefixo`
        // True when the cause sits inside a longer text: the message must then begin with the
        // heading and the id and contain mensagem somewhere after that.
        bool prefixo;
        int tamanho;
        QString motivo;  ///< the cancellation reason, "" when none
    };
    // The parameters are listed under the spelling the statement uses, so NUMERO_CAIXA is upper
    // case and peso_liquido lower, and the total counts those two, not the other values of the
    // request.
    const QString vazio = QString::fromUtf8(
        "Etiqueta não impressa, faça a pesagem novamente.Layout (47) ! Parametros: NUMERO_CAIXA = 000777\r"
        "peso_liquido = 18,5\rTotal parametros: 2");
    // Cases 41 to 46 are layout errors and cancel with 03-; the empty result of 47 cancels with
    // 02-. The name with a quote in 42 is reported as not found, like the plain unknown name in
    // 41. The format in 43 gets as far as PostgreSQL, whose own error text becomes part of the
    // message.
    const std::vector<Caso> casos = {
        {"conteúdo que não é coluna do comando",
         41,
         kUmaLinha,
         {{1, false, "V", "NAO_EXISTE"}},
         1,
         erro + "41 - Registros 41!\r\r" +
             QString::fromUtf8("Campo 'NAO_EXISTE' não encontrado no Comando SQL do layout."),
         false,
         9,
         "03-"},
        {"nome com aspas que não é coluna",
         42,
         kUmaLinha,
         {{1, false, "V", "A\" from pg_authid --"}},
         1,
         QString::fromUtf8("não encontrado no Comando SQL do layout."),
         true,
         9,
         "03-"},
        {"formato que o servidor recusa",
         43,
         kUmaLinha,
         {{1, false, "V", "PESO", "99V9.9"}},
         1,
         QString::fromUtf8("cannot use \"V\" and decimal point together"),
         true,
         9,
         "03-"},
        {"variável que a tabela não tem",
         44,
         "select :ID_TABELA_PCP::text as A",
         {{1, false, "V", "A"}},
         1,
         QString::fromUtf8("Nenhum valor para o parâmetro 'ID_TABELA_PCP'"),
         true,
         9,
         "03-"},
        {"layout inativo",
         45,
         kUmaLinha,
         {{1, false, "V", "A"}},
         0,
         erro + "45 - Registros 45!\r\r" +
             QString::fromUtf8("O Layout Informado(45) encontra-se inativo! Por favor, verifique!"),
         false,
         9,
         "03-"},
        {"nenhum campo com expressão: nada a imprimir",
         46,
         kUmaLinha,
         {{1, false, "V", "SIM"}},
         1,
         QString::fromUtf8("O Layout Informado(46) não gerou conteúdo para a etiqueta"),
         true,
         9,
         "03-"},
        {"resultado vazio",
         47,
         "select :NUMERO_CAIXA as A, :peso_liquido as P where false",
         {{1, false, "V", "A"}},
         1,
         vazio,
         false,
         20,
         "02-" + vazio},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        layout(c.id, c.sql, c.campos, c.ativo);
        MessageRecorder::instance().clear();
        const auto job = imprimir(pedido(c.id));
        EXPECT_FALSE(job->etiquetaFoiImpressa());
        const auto mensagens = MessageRecorder::instance().messages();
        ASSERT_FALSE(mensagens.empty());
        const QString ultima = mensagens.back().text;
        if (c.prefixo)
            EXPECT_TRUE(ultima.startsWith(erro + QString::number(c.id)) && ultima.contains(c.mensagem))
                << ultima.toStdString();
        else
            EXPECT_EQ(ultima, c.mensagem);
        EXPECT_EQ(mensagens.back().fontSize, c.tamanho);
        EXPECT_TRUE(mensagens.back().errorSound);
        EXPECT_TRUE(job->motivoCancelamento().startsWith(c.motivo.left(3)));
        // A reason longer than its code is given in full, as for 47. For the others the reason
        // must be the code followed by exactly the message shown.
        if (c.motivo.size() > 3) {
            EXPECT_EQ(job->motivoCancelamento(), c.motivo);
        } else {
            EXPECT_EQ(job->motivoCancelamento(), "03-" + ultima);
        }
        // The layout is stamped whatever happened; nothing reached the printer; the lock is free.
        EXPECT_TRUE(carimbado(c.id));
        EXPECT_TRUE(pastaVazia());
        EXPECT_TRUE(travaLivre());
        EXPECT_TRUE(s_impressora->etiquetasJaGravadas().isEmpty());
    }
    // The inactive layout also said so before its layout error.
    layout(45, kUmaLinha, {{1, false, "V", "A"}}, 0);
    // The loop looked at the last message, so the case runs again to see the first, which has size
    // 20 where the layout error has 9.
    MessageRecorder::instance().clear();
    imprimir(pedido(45));
    EXPECT_EQ(MessageRecorder::instance().texts().first(),
              QString::fromUtf8("O Layout Informado(45) encontra-se inativo! Por favor, verifique!"));
    EXPECT_EQ(MessageRecorder::instance().messages().front().fontSize, 20);

    // After all of them the next box prints.
    layout(48, kUmaLinha, {{1, false, "V", "A"}});
    const auto job = imprimir(pedido(48));
    EXPECT_TRUE(job->etiquetaFoiImpressa());
    EXPECT_EQ(s_impressora->etiquetas(1), QList<QByteArray>{"abc\r\n"});
}

// The refusing printer is tried through the port, then the unusable folders through the spooler.
// Both must leave the lock free, and the reason tells them apart: 04- for the printer, 03- for the
// folder.
TEST_F(LayoutRegistrosTest, ImpressoraQueRecusaEPastaQueNaoServe) {
    layout(50, kUmaLinha, {{1, false, "V", "A"}});
    ImpressoraVirtual recusa({QStringLiteral("--recusar")});
    ASSERT_EQ(recusa.erro(), QString());
    TEtiqueta e = pedido(50, false);
    e.portaImpressora = recusa.endereco();
    auto job = imprimir(e);
    EXPECT_FALSE(job->etiquetaFoiImpressa());
    EXPECT_EQ(MessageRecorder::instance().texts(),
              QStringList{"Problemas ao abrir a porta " + recusa.endereco() + " da impressora !"});
    EXPECT_EQ(job->motivoCancelamento(), QString::fromUtf8("04-Falha na impressão"));
    EXPECT_TRUE(pastaVazia());
    EXPECT_TRUE(travaLivre());

    // The folder's place is taken by a symbolic link, a plain file or another user's folder, or the
    // temporary folder cannot be made at all: no label file is made, and the next box, with the
    // folder back, prints.
    const QString pasta = m_temporaria.filePath(QStringLiteral("KORVA"));
    // Target of the link; it must stay empty, or the job has written through the link into a
    // folder that is not its own.
    QTemporaryDir alheia;
    enum class Caso { Link, Arquivo, OutroDono, SemTemporaria };
    for (const Caso caso : {Caso::Link, Caso::Arquivo, Caso::OutroDono, Caso::SemTemporaria}) {
        SCOPED_TRACE(int(caso));
        // Two steps because the case before may have left a folder, a link or a plain file: the
        // first clears a folder, the second takes away a link or a file.
        QDir(pasta).removeRecursively();
        QFile::remove(pasta);
        switch (caso) {
            case Caso::Link:
                ASSERT_TRUE(QFile::link(alheia.path(), pasta));
                break;
            case Caso::Arquivo:
                ASSERT_TRUE(QFile(pasta).open(QIODevice::WriteOnly));
                break;
            case Caso::OutroDono:
                ASSERT_TRUE(QDir().mkdir(pasta));
                if (::geteuid() != 0) GTEST_SKIP() << "another owner needs root";
                // Root passes the permission bits, so a plain attempt to write would work here;
                // the job has to look at the owner to refuse.
                ASSERT_EQ(::chown(QFile::encodeName(pasta).constData(), 65534, 65534), 0);
                break;
            case Caso::SemTemporaria:
                // No folder can be made below a plain file, even by root, so arquivo/tmp makes the
                // creation itself fail.
                ASSERT_TRUE(QFile(m_temporaria.filePath(QStringLiteral("arquivo"))).open(QIODevice::WriteOnly));
                qputenv("TMPDIR", QFile::encodeName(m_temporaria.filePath(QStringLiteral("arquivo/tmp"))));
                break;
        }
        MessageRecorder::instance().clear();
        job = imprimir(pedido(50));
        qputenv("TMPDIR", QFile::encodeName(m_temporaria.path()));
        EXPECT_FALSE(job->etiquetaFoiImpressa());
        ASSERT_EQ(MessageRecorder::instance().texts().size(), 1);
        EXPECT_TRUE(
            MessageRecorder::instance().texts().first().contains(QString::fromUtf8("A pasta temporária de etiquetas")))
            << MessageRecorder::instance().texts().first().toStdString();
        EXPECT_TRUE(job->motivoCancelamento().startsWith("03-"));
        EXPECT_TRUE(QDir(alheia.path()).isEmpty());
        EXPECT_TRUE(QDir(pasta).isEmpty());
        EXPECT_TRUE(travaLivre());
        EXPECT_TRUE(s_impressora->etiquetasJaGravadas().isEmpty());
    }
    // Clears the way completely, so the job below has to make the folder itself and the mode
    // checked is the one it set.
    QDir(pasta).removeRecursively();
    QFile::remove(pasta);
    job = imprimir(pedido(50));
    EXPECT_TRUE(job->etiquetaFoiImpressa());
    EXPECT_EQ(s_impressora->etiquetas(1), QList<QByteArray>{"abc\r\n"});
    struct stat info {};
    // lstat does not follow links, so S_ISDIR holds for a real folder and not for a link to one.
    ASSERT_EQ(::lstat(QFile::encodeName(pasta).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(LayoutRegistrosTest, NomeOcupadoGanhaDataEHora) {
    const QString pasta = PastaArquivosEtiqueta();
    EXPECT_EQ(pasta, m_temporaria.filePath(QStringLiteral("KORVA/")));
    // A clock that stands still makes the dated name predictable: 27/01/2024 22:05:09 becomes
    // 270124_22_05_09, added right after the box number.
    const TRelogio relogio = [] { return QDateTime(QDate(2024, 1, 27), QTime(22, 5, 9)); };
    const QString primeiro = CriarArquivoEtiqueta(pasta, QStringLiteral("000777"), relogio);
    EXPECT_EQ(primeiro, pasta + QStringLiteral("etiqueta_000777"));
    const QString segundo = CriarArquivoEtiqueta(pasta, QStringLiteral("000777"), relogio);
    EXPECT_EQ(segundo, pasta + QStringLiteral("etiqueta_000777270124_22_05_09"));
    // The same second again and again: the search ends after its tries.
    EXPECT_THROW(CriarArquivoEtiqueta(pasta, QStringLiteral("000777"), relogio), KorvaException);

    // The job prints all the same under the dated name, and leaves the other files as they were.
    layout(60, kUmaLinha, {{1, false, "V", "C"}});
    const auto job = imprimir(pedido(60));
    EXPECT_TRUE(job->etiquetaFoiImpressa());
    EXPECT_EQ(s_impressora->etiquetas(1), QList<QByteArray>{"xyz\r\n"});
    // The job's own file is gone while the two made above remain, so it deletes what it created
    // and not what it found.
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files, QDir::Name),
              (QStringList{"etiqueta_000777", "etiqueta_000777270124_22_05_09"}));
}

TEST_F(LayoutRegistrosTest, LayoutDeRegistrosComNovoLayoutNulo) {
    // A null novo_layout has to count like 0 and lead to the same record layout.
    layout(70, kUmaLinha, {{1, false, "V", "A"}}, 1, QStringLiteral("null"));
    const auto job = imprimir(pedido(70));
    EXPECT_TRUE(job->etiquetaFoiImpressa());
    EXPECT_EQ(s_impressora->etiquetas(1), QList<QByteArray>{"abc\r\n"});
}

}  // namespace
