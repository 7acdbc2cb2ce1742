// Separation lots and samples against a real plant database: the lot each box goes into, its
// pre-label, the samples and the order rules, driven box by box on reading threads that are not
// started.
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include <atomic>
#include <functional>
#include <thread>

#include "DbTest.h"
#include "Esperar.h"
#include "PlantBuilder.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "station/ConsultasEstacao.h"
#include "station/ThreadLeitura.h"

namespace {

// Stands in for the station window: it hands itself out as the QObject and ignores progress,
// monitoring and end-of-thread calls, so a test sees a box's outcome through vERRO and the
// database.
class JanelaMuda : public QObject, public IJanelaEstacao {
public:
    QObject* objetoJanela() override { return this; }
    void AlterarProgresso(const QString&) override {}
    void Monitoragem(const QString&) override {}
    void LimparMonitoragem() override {}
    void btnatualizarClick() override {}
    void ConfigurarExecucao(int) override {}
    void ExecutarDepoisThread(TThreadLeitura*) override {}
};

// Takes the expected text from the same message table as the station, so the tests pin which error
// occurs and not its wording. Error 22 is spelled out in erro22 because it carries an order and a
// weight.
QString erro(int codigo) {
    return TThreadLeitura::MensagensErro(codigo);
}

QString erro22(const QString& ordem, const QString& falta) {
    return QStringLiteral(
               "ERROR_0022: Operação não permitida! A O.P ( %1 ), falta pesar %2 Kg, é necessário "
               "concluir a mesma!")
        .arg(ordem, falta);
}

// Every box's packaging weighs 0.85 kg: its frame carries the net weight plus that.
constexpr double kTara = 0.85;

// Pre-label ids have ten digits: pre(3) is 1010000003. Uses in text go through qint64, because a
// double of that size would be printed with an exponent.
double pre(int n) {
    return 1010000000.0 + n;
}

/// The frame of a box of `liquido` kg net on pre-label n, 5 pieces.
QString caixa(int n, double liquido, const QString& produto = QStringLiteral("000101010")) {
    // caixa(1, 10) gives 000101010, 1010000001, R1005%, 10850 and g in one string: the gross
    // weight is (10 + 0.85) kg in whole grams. qRound keeps a binary fraction just below the gram
    // from being cut off.
    return produto + QString::number(qint64(pre(n))) + QStringLiteral("R1005%") +
           QString::number(qRound((liquido + kTara) * 1000)) + QStringLiteral("g");
}

/// A box already in a lot: its pre-label, net weight, sequence and sample marks.
struct NoLote {
    int pre;
    double peso;
    int sequencia;
    // 'S' marks a sample and 'N' an ordinary box; the defaults describe an ordinary box that is
    // not the lot's last label.
    QString amostra = QStringLiteral("N");
    int automatica = 0;
    int ultima = 0;
};

// Fixture for one line and two products. A test lays down a destination, an order sold to it and,
// where needed, a lot with boxes already inside; then it feeds a frame to a reading thread with
// verificar and compares the text from lotes() and preEtiqueta() with what it expects. The
// destination comes first, since orders and lots lean on it.
class LoteSeparacaoTest : public DbTest {
protected:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        PlantBuilder b(plant());
        b.empresa({});
        b.parametros({.horaInicioDia = "06:00"});
        b.linha({.id = 1, .fornecedor = "Torfresma"});
        b.linha({.id = 2, .descricao = "Outra linha", .fornecedor = "Torfresma"});
        b.produto({.sequencial = 100, .codigo = 101010, .pesoLiquido = 20, .pesoBruto = 21});
        b.produto({.sequencial = 101, .codigo = 101020, .descricao = "Contrafilé", .pesoLiquido = 20, .pesoBruto = 21});
        // Pre-labels 1 to 40 serve the first product and 101 to 110 product 101. They are created
        // once for the suite; SetUp only blanks their weighing data.
        for (int n = 1; n <= 40; ++n) b.preEtiqueta({.id = pre(n), .linha = 1});
        for (int n = 101; n <= 110; ++n) b.preEtiqueta({.id = pre(n), .linha = 1, .produto = 101});
    }

    // Table-driven tests also call this between their cases, so it must bring the database and the
    // readers back to the start on its own, not just after a TearDown.
    void SetUp() override {
        // A reader keeps data from box to box and the line row it loaded, so the next case must
        // build a new one.
        thread.reset();
        segunda.reset();
        // Pre-labels let go of their lot and order before those rows are deleted. The samples'
        // marks go back to 'N' and 0, which is how a test recognises a pre-label the station did
        // not touch.
        plant().exec(
            "delete from korva_pcp.producao_automatica;"
            "update korva_pcp.pre_etiqueta set peso_liquido = null, tara = null, pecas = null, id_lote_separacao = "
            "null, "
            "sequencia_etiqueta = null, amostra = 'N', amostra_automatica = 0, data_coleta_amostra = null, "
            "user_separacao_amostra = null, data_separacao_amostra = null, ultima_etiqueta_lote = 0, "
            "id_tabela_pcp = null, data_criacao = current_date + time '08:00';"
            "delete from korva_pcp.lote_separacao; delete from korva_pcp.item_tabela_pcp;"
            "delete from korva_pcp.tabela_pcp; delete from korva_ven.ordem_venda; delete from korva_pec.destino_abate");
        // The plant's clock starts each case at noon. Lot boxes are dated relative to it, and the
        // tests that check time stamps accept 12:00 to 12:05.
        plant().relogioAs(QStringLiteral("12:00"));
    }

    void TearDown() override {
        thread.reset();
        segunda.reset();
        plant().deslocarRelogio(QString());
    }

    /// The destination with its sales order (the destination's key times 10).
    static void destino(const PlantBuilder::Destino& d) {
        // The sales order's key is derived from the destination's, and ordem() relies on the same
        // rule: destination 1 has sales order 10.
        PlantBuilder b(plant());
        b.destino(d);
        b.ordemVenda(d.id * 10, d.id);
    }

    /// An order of today for the line with one item of the product, sold to the destination.
    static void ordem(double id, double destino, double quantidade = 100000, const QString& unidade = "K",
                      double produto = 100, double linha = 1, int prioridade = 1, const QString& situacaoItem = "A") {
        // The item's key is ten times the order's, so order 5001 has item 50010. The sales order
        // is likewise taken as destino * 10, which destino() must have created before.
        PlantBuilder b(plant());
        b.ordem({.id = id, .linha = linha, .programacao = QDate::currentDate(), .prioridade = prioridade});
        b.item({.id = id * 10,
                .ordem = id,
                .produto = produto,
                .situacao = situacaoItem,
                .quantidadeProduzir = quantidade});
        // Wide limits of 0.1 to 900 kg and 1 to 40 pieces leave room for the boxes used here, 5
        // pieces and 10 to 25 kg, so that what decides a case is the lot and not the box itself.
        // The default quantity of 100000 likewise keeps the order's end far off.
        plant().exec(QStringLiteral("update korva_pcp.item_tabela_pcp set qtd_minima_pecas = 1, qtd_maxima_pecas = 40, "
                                    "limite_minimo_peso = 0.1, limite_maximo_peso = 900, tipo_unidade_medida = '%1', "
                                    "id_ordem_venda = %2 where id_item_tabela_pcp = %3")
                         .arg(unidade)
                         .arg(destino * 10)
                         .arg(id * 10));
    }

    /// A lot of today for the product holding boxes of the order, the last one weighed at `hora`.
    static void lote(double id, int sequencia, double limite, double produzido, int totalAmostras,
                     const std::vector<NoLote>& caixas, double ordemCaixas = 5001, const QString& hora = "11:59",
                     double produto = 100) {
        // The lot's produced weight is written as given and not summed from the boxes. A caller
        // must keep the two in step, as the average box weight depends on both: 60 kg with three
        // boxes makes 20 kg each.
        plant().exec(
            QStringLiteral("insert into korva_pcp.lote_separacao (id_lote_separacao, codigo_empresa, data_lote, "
                           "sequencial_produto, sequencia_lote, peso_limite_lote, peso_produzido, "
                           "total_amostras, situacao) values (%1, 1, current_date, %2, %3, %4, %5, %6, 'A')")
                .arg(id)
                .arg(produto)
                .arg(sequencia)
                .arg(limite)
                .arg(produzido)
                .arg(totalAmostras));
        for (size_t i = 0; i < caixas.size(); ++i) {
            // With three boxes and 11:59 the times are 11:57, 11:58 and 11:59. Qt's arg() fills
            // the lowest marker left and reads up to two digits, so %10 and %11 are markers of
            // their own and the order of the arg() calls must follow the numbers.
            const NoLote& c = caixas[i];
            // The boxes were weighed a minute apart, the last one at `hora`.
            plant().exec(QStringLiteral("update korva_pcp.pre_etiqueta set id_lote_separacao = %1, peso_liquido = %2, "
                                        "sequencia_etiqueta = %3, amostra = '%4', amostra_automatica = %5, "
                                        "ultima_etiqueta_lote = %6, id_tabela_pcp = %7, sequencial_produto = %8, "
                                        "data_criacao = current_date + time '%9' - interval '%10 minutes' "
                                        "where id_pre_etiqueta = %11")
                             .arg(id)
                             .arg(c.peso)
                             .arg(c.sequencia)
                             .arg(c.amostra)
                             .arg(c.automatica)
                             .arg(c.ultima)
                             .arg(ordemCaixas)
                             .arg(produto)
                             .arg(hora)
                             .arg(caixas.size() - 1 - i)
                             .arg(qint64(pre(c.pre))));
        }
    }

    // Builds the reader on first use and hands out the same one until SetUp drops it, so
    // consecutive boxes of a case go through one thread object as they would at a station. Each
    // reader gets its own TEstadoEstacao, while the window and the queries are shared by both.
    TThreadLeitura& criar(std::unique_ptr<TThreadLeitura>& t, const QString& estacao) {
        if (!t) {
            TDadosEstacao dados;
            db::Query q;
            // The line row is read at this moment; a change to it after the first box would not
            // reach the reader.
            q.setSql("select l.* from korva_pcp.linha_producao l where id_linha_producao = 1");
            q.open();
            dados.linha = q.registro();
            dados.processo.insert("id_processo", 0);
            dados.nomeEstacao = estacao;
            t = std::make_unique<TThreadLeitura>(janela, std::make_shared<TEstadoEstacao>(), consultas, dados);
        }
        return *t;
    }
    TThreadLeitura& leitura() { return criar(thread, QStringLiteral("ESTACAO01")); }

    // Runs one box on the calling thread, without starting the reader. The reading data is cleared
    // before the frame is put in, so nothing of the previous box leaks into this one. The result
    // is vERRO: empty when the box was accepted, otherwise the message. A box can be written into
    // a lot and still return a message, as samples do.
    static QString verificar(TThreadLeitura& t, const QString& frame) {
        t.LimparDadosLeitura();
        t.FRetorno = frame;
        t.VerificarCaixa();
        return t.vERRO;
    }
    QString verificar(const QString& frame) { return verificar(leitura(), frame); }

    /// The box on this station, in its own transaction as the cycle runs it, while another host's
    /// transaction holds `sqlOutroHost` uncommitted; that transaction commits once this station
    /// waits on its locks (or has ended without).
    QString verificarDuranteOutroHost(const char* sqlOutroHost, const QString& frame) {
        // The reader is built here, before the other host opens its transaction, so its own setup
        // queries are not part of the race.
        TThreadLeitura& t = leitura();
        pg_conn* outroHost = plant().connect();
        // The transaction stays open after the statement, so its row locks are held and its
        // changes are invisible to the station until the commit below.
        TestDatabase::query(outroHost, "begin");
        TestDatabase::query(outroHost, sqlOutroHost);
        std::atomic<bool> terminou{false};
        // The result and the failure text are plain variables: the station thread writes them and
        // this thread reads them after the join, which orders the two.
        QString resultado;
        std::string falha;
        std::thread estacao([&] {
            // An exception leaving a std::thread function would end the whole test program, so it
            // is carried out as text and checked after the join. The transaction object is gone by
            // then without a commit.
            try {
                db::Transaction transacao;
                resultado = verificar(t, frame);
                transacao.commit();
            } catch (const std::exception& e) {
                falha = e.what();
            }
            // Set after success and failure alike, so the wait below also ends when the station
            // finished without meeting a lock.
            terminou = true;
        });
        esperar(
            [&] {
                // The station cannot report that it is blocked, so the sign is a lock request not
                // yet granted. The query counts waiting requests of the whole server, not just
                // this station's.
                return terminou.load() ||
                       plant().scalar("select count(*) from pg_locks where not granted").toInt() > 0;
            },
            20000);
        // The commit has to come before the join: the station may be waiting for these very locks,
        // and joining first would leave both sides waiting.
        TestDatabase::query(outroHost, "commit");
        estacao.join();
        plant().disconnect(outroHost);
        EXPECT_EQ(falha, std::string());
        return resultado;
    }

    /// Lots of today: sequence | produced | state | limit | planned samples.
    static QStringList lotes() {
        // A row reads like "1|95.0000|F|100.0000|1": sequence 1, 95 kg, closed, limit 100 kg, one
        // sample planned. 'A' is an open lot. Weights show the four decimals of the database text.
        return plant().column(
            "select sequencia_lote || '|' || peso_produzido || '|' || situacao || '|' || peso_limite_lote || '|' || "
            "total_amostras from korva_pcp.lote_separacao where data_lote = current_date order by sequencia_lote");
    }

    /// Pre-label n: its lot's sequence | its sequence in the lot | net | sample | automatic | last label.
    static QString preEtiqueta(int n) {
        // A dash stands for null. "-|-|-|N|0|0" is a pre-label as SetUp left it; a box that went
        // through the lot step without being a sample shows a dash for the automatic mark instead
        // of the 0. The left join keeps the row when there is no lot.
        return plant()
            .scalar(QStringLiteral("select coalesce(l.sequencia_lote::text, '-') || '|' || "
                                   "coalesce(p.sequencia_etiqueta::text, '-') || '|' || "
                                   "coalesce(p.peso_liquido::text, '-') || '|' || p.amostra || '|' || "
                                   "coalesce(p.amostra_automatica::text, '-') || '|' || p.ultima_etiqueta_lote "
                                   "from korva_pcp.pre_etiqueta p "
                                   "left join korva_pcp.lote_separacao l using (id_lote_separacao) "
                                   "where p.id_pre_etiqueta = %1")
                        .arg(qint64(pre(n))))
            .toString();
    }

    TConsultasEstacao consultas;
    JanelaMuda janela;
    std::unique_ptr<TThreadLeitura> thread;
    std::unique_ptr<TThreadLeitura> segunda;
};

// The sequence runs over the day and not over the product: product 101 already holds lot 3, so the
// new lot is 4, while yesterday's 9 does not count.
TEST_F(LoteSeparacaoTest, FirstBoxOfTheDayOpensALotAfterTheDaysLastSequence) {
    destino({.id = 1});
    ordem(5001, 1);
    // Another product's lot of the day, and a lot of yesterday with a higher sequence.
    plant().exec(
        "insert into korva_pcp.lote_separacao (id_lote_separacao, data_lote, sequencial_produto, sequencia_lote, "
        "peso_limite_lote, peso_produzido, total_amostras, situacao) values "
        "(901, current_date, 101, 3, 100, 40, 0, 'A'), (902, current_date - 1, 100, 9, 100, 95, 0, 'A')");

    EXPECT_EQ(verificar(caixa(1, 10)), QString());
    EXPECT_EQ(lotes(), (QStringList{"3|40.0000|A|100.0000|0", "4|10.0000|A|100.0000|0"}));
    EXPECT_EQ(plant().column("select codigo_empresa || '|' || sequencial_produto from korva_pcp.lote_separacao "
                             "where sequencia_lote = 4"),
              QStringList{"1|100"});
    // The pre-label carries the box's weighing, lot, sequence and order.
    EXPECT_EQ(preEtiqueta(1), QStringLiteral("4|1|10.0000|N|-|1"));
    // SetUp dated the pre-label 08:00, so a time from noon on proves that the weighing stamped it
    // anew. The 0.85 kg tare is the frame's gross weight less the net weight.
    EXPECT_EQ(plant().column(QStringLiteral("select tara || '|' || pecas || '|' || id_tabela_pcp || '|' || "
                                            "(data_criacao between current_date + time '12:00' and current_date + "
                                            "time '12:05') from korva_pcp.pre_etiqueta where id_pre_etiqueta = %1")
                                 .arg(qint64(pre(1)))),
              QStringList{"0.8500|5|5001|true"});
    // Yesterday's lot and the other product's are left as they were.
    EXPECT_EQ(plant().column("select situacao from korva_pcp.lote_separacao where id_lote_separacao in (901, 902)"),
              (QStringList{"A", "A"}));
}

TEST_F(LoteSeparacaoTest, BoxesOfDestinationsWithoutSeparationLotsLeaveLotsAlone) {
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
    };
    // Two ways to have no separation lots: the destination has them switched off, or the item
    // leads to no destination because its sales order is missing. Either way the box is accepted.
    for (const Caso& c : {
             Caso{"a destination without separation lots",
                  [] {
                      destino({.id = 1, .separacaoLote = 0});
                      ordem(5001, 1);
                  }},
             Caso{"an item without a sales order",
                  [] {
                      destino({.id = 1});
                      ordem(5001, 1);
                      plant().exec("update korva_pcp.item_tabela_pcp set id_ordem_venda = null");
                  }},
         }) {
        SetUp();
        c.preparar();
        EXPECT_EQ(verificar(caixa(1, 10)), QString()) << c.nome;
        EXPECT_TRUE(lotes().isEmpty()) << c.nome;
        // The pre-label must equal its state after SetUp, down to the 0 in the automatic mark: the
        // lot step did not write to it.
        EXPECT_EQ(preEtiqueta(1), QStringLiteral("-|-|-|N|0|0")) << c.nome;
    }
}

// Each case prepares the latest lot, weighs one box on pre-label 10 and checks every lot of the
// day, so that closing the old lot is tested together with opening the new one. Pre-labels 1 to 3
// are those already in the lot.
TEST_F(LoteSeparacaoTest, TheBoxStaysInTheLatestLotOrOpensANewOne) {
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        double peso;
        QStringList lotes;
        QString preEtiqueta;
    };
    const std::vector<Caso> casos{
        {"lot of 100 kg at 95 kg with its samples taken: a new lot, the old one closed",
         [] {
             // 95 + 10 = 105 kg would pass the limit of 100, and the one planned sample has been
             // taken, so nothing holds the lot open.
             lote(701, 1, 100, 95, 1, {{1, 50, 1, "S", 1}, {2, 45, 2}});
         },
         10,
         {"1|95.0000|F|100.0000|1", "2|10.0000|A|100.0000|0"},
         "2|1|10.0000|N|-|1"},
        {"lot of 100 kg at 95 kg with a sample missing: the box stays",
         [] {
             // Same weights, but one of two samples is taken. A lot short of samples takes the box
             // beyond its limit, reaches 105 kg and is then closed.
             lote(701, 1, 100, 95, 2, {{1, 50, 1, "S", 1}, {2, 45, 2}});
         },
         10,
         {"1|105.0000|F|100.0000|2"},
         "1|3|10.0000|N|-|0"},
        {"lot at 60 kg of boxes of 20 kg, a box of 15 kg: 75 kg and open",
         [] {
             // After the box the lot holds 75 kg. One more box of about 20 kg would still fit
             // under 100, so the lot stays open.
             lote(701, 1, 100, 60, 0, {{1, 20, 1}, {2, 20, 2}, {3, 20, 3}});
         },
         15,
         {"1|75.0000|A|100.0000|0"},
         "1|4|15.0000|N|-|1"},
        {"lot at 60 kg of boxes of 20 kg, a box of 25 kg: 85 kg and closed",
         [] {
             // At 85 kg another box of about 20 kg would pass 100, so the lot is closed with this
             // box, below its limit.
             lote(701, 1, 100, 60, 0, {{1, 20, 1}, {2, 20, 2}, {3, 20, 3}});
         },
         25,
         {"1|85.0000|F|100.0000|0"},
         "1|4|25.0000|N|-|1"},
        {"the line stood still longer than the destination allows: a new lot",
         [] {
             // The stop time is a fraction of a day: 1/24 is one hour. The last box was weighed at
             // 10:30 and the clock says 12:00, so the line stood for an hour and a half.
             plant().exec("update korva_pec.destino_abate set tempo_parada_lote = 1.0 / 24");
             lote(701, 1, 100, 60, 0, {{1, 20, 1}, {2, 20, 2}, {3, 20, 3}}, 5001, "10:30");
         },
         15,
         {"1|60.0000|F|100.0000|0", "2|15.0000|A|100.0000|0"},
         "2|1|15.0000|N|-|1"},
        {"a destination without a stop time keeps the lot however long the line stood",
         [] {
             plant().exec("update korva_pec.destino_abate set tempo_parada_lote = null");
             // Five and a half hours pass between the last box and noon. 06:30 is still after the
             // plant's day start of 06:00.
             lote(701, 1, 100, 60, 0, {{1, 20, 1}, {2, 20, 2}, {3, 20, 3}}, 5001, "06:30");
         },
         15,
         {"1|75.0000|A|100.0000|0"},
         "1|4|15.0000|N|-|1"},
        {"the latest lot holds no box of the order: the order starts a lot of its own",
         [] {
             // The lot's box belongs to order 5002, while the new box is weighed for 5001, which
             // has the better priority. There is plenty of room in the lot, so the order alone
             // causes the change.
             ordem(5002, 1, 100000, "K", 100, 2);
             lote(701, 1, 100, 20, 0, {{1, 20, 1}}, 5002);
         },
         15,
         {"1|20.0000|F|100.0000|0", "2|15.0000|A|100.0000|0"},
         "2|1|15.0000|N|-|1"},
    };
    for (const Caso& c : casos) {
        // Preparation goes in this order: reset, destination, order, then the case's own changes,
        // which update the destination row and need it to exist.
        SetUp();
        destino({.id = 1});
        ordem(5001, 1);
        c.preparar();
        EXPECT_EQ(verificar(caixa(10, c.peso)), QString()) << c.nome;
        EXPECT_EQ(lotes(), c.lotes) << c.nome;
        EXPECT_EQ(preEtiqueta(10), c.preEtiqueta) << c.nome;
    }
}

// Covers when a box becomes a sample. The planned number is the first box, the last box and the
// random ones added up: 1 + 1 + 2 = 4. Message 20 is the outcome for a box just set aside as a
// sample, 18 for one refused or missed as such, and an empty message for an ordinary box. In each
// case the box is in the lot.
TEST_F(LoteSeparacaoTest, SamplesOfALot) {
    struct Caso {
        const char* nome;
        PlantBuilder::Destino destino;
        std::function<void()> preparar;
        double peso;
        QString erro;
        QString preEtiqueta;
        QString lote;  // the lot the box went into
    };
    const std::vector<Caso> casos{
        {"first box of the day with first-box sampling",
         {.id = 1, .maximoKgLote = 100, .coleta = 1, .primeira = 1, .aleatoria = 1, .caixasColeta = 1},
         [] {},
         20,
         erro(20),
         "1|1|20.0000|S|1|1",
         "1|20.0000|A|100.0000|2"},
        {"first, last and two random boxes of 90 kg: step 30, not reached at 29.4 kg",
         {.id = 1, .maximoKgLote = 90, .coleta = 1, .primeira = 1, .ultima = 1, .aleatoria = 1, .caixasColeta = 2},
         [] {
             // The step is 90 / 3 = 30 kg for each automatic sample taken so far. The lot's weight
             // before the box counts, 29.4, rounded to 29; the 39.4 kg it reaches with the box
             // does not.
             lote(701, 1, 90, 29.4, 4, {{1, 14.7, 1, "S", 1}, {2, 14.7, 2}});
         },
         10,
         QString(),
         "1|3|10.0000|N|-|0",
         "1|39.4000|A|90.0000|4"},
        {"first, last and two random boxes of 90 kg: step 30 reached at 30.4 kg",
         {.id = 1, .maximoKgLote = 90, .coleta = 1, .primeira = 1, .ultima = 1, .aleatoria = 1, .caixasColeta = 2},
         [] {
             // 30.4 rounds to 30 and meets the step, so this box is the next sample.
             lote(701, 1, 90, 30.4, 4, {{1, 15.2, 1, "S", 1}, {2, 15.2, 2}});
         },
         10,
         erro(20),
         "1|3|10.0000|S|1|0",
         "1|40.4000|A|90.0000|4"},
        {"two automatic samples taken: the step becomes 60, not reached at 58 kg",
         {.id = 1, .maximoKgLote = 90, .coleta = 1, .primeira = 1, .ultima = 1, .aleatoria = 1, .caixasColeta = 2},
         [] {
             // With two automatic samples taken the step is 2 x 30 = 60 kg, and 58 falls short.
             // The three boxes add up to the lot's weight: 20 + 19 + 19.
             lote(701, 1, 90, 58, 4, {{1, 20, 1, "S", 1}, {2, 19, 2, "S", 1}, {3, 19, 3}});
         },
         10,
         QString(),
         "1|4|10.0000|N|-|0",
         "1|68.0000|A|90.0000|4"},
        {"two automatic samples taken: the step of 60 reached at 60 kg",
         {.id = 1, .maximoKgLote = 90, .coleta = 1, .primeira = 1, .ultima = 1, .aleatoria = 1, .caixasColeta = 2},
         [] {
             lote(701, 1, 90, 60, 4, {{1, 20, 1, "S", 1}, {2, 20, 2, "S", 1}, {3, 20, 3}});
         },
         10,
         erro(20),
         "1|4|10.0000|S|1|0",
         "1|70.0000|A|90.0000|4"},
        {"a step of 45 / 2 rounds to the even 22, reached at 22 kg",
         {.id = 1, .maximoKgLote = 45, .coleta = 1, .primeira = 1, .aleatoria = 1, .caixasColeta = 2},
         [] {
             // Without last-box sampling the divisor is 2: 45 / 2 = 22.5, which rounds to the even
             // neighbour 22. Rounding halves up would give 23 and miss this sample.
             lote(701, 1, 45, 22, 3, {{1, 22, 1, "S", 1}});
         },
         10,
         erro(20),
         "1|2|10.0000|S|1|0",
         "1|32.0000|F|45.0000|3"},
        {"a lot of 22.5 kg rounds to the even 22, short of a step of 23",
         {.id = 1, .maximoKgLote = 46, .coleta = 1, .primeira = 1, .aleatoria = 1, .caixasColeta = 2},
         [] {
             // The lot's weight is rounded the same way: 22.5 becomes 22, under the step of 46 / 2
             // = 23. Rounding halves up would turn this box into a sample.
             lote(701, 1, 46, 22.5, 3, {{1, 22.5, 1, "S", 1}});
         },
         10,
         QString(),
         "1|2|10.0000|N|-|0",
         "1|32.5000|F|46.0000|3"},
        {"last-box sampling: the lot with one more average box is exactly its limit",
         {.id = 1, .maximoKgLote = 60, .coleta = 1, .primeira = 1, .ultima = 1},
         [] {
             // The average box is 40 / 2 = 20 kg, and 40 + 20 = 60 just meets the limit: this box
             // is taken as the last one.
             lote(701, 1, 60, 40, 2, {{1, 20, 1, "S", 1}, {2, 20, 2}});
         },
         20,
         erro(20),
         "1|3|20.0000|S|1|0",
         "1|60.0000|F|60.0000|2"},
        {"neither first, last nor random sampling applies: sample not taken, the box is in the lot",
         {.id = 1, .maximoKgLote = 70, .coleta = 1, .primeira = 1, .ultima = 1},
         [] {
             // With a limit of 70 the same 60 kg does not make it the last box, and there is no
             // random sampling to fall back on. One of two samples stays missing, hence message
             // 18.
             lote(701, 1, 70, 40, 2, {{1, 20, 1, "S", 1}, {2, 20, 2}});
         },
         20,
         erro(18),
         "1|3|20.0000|N|-|0",
         "1|60.0000|F|70.0000|2"},
        {"random sampling without boxes to take: no sample, no error",
         {.id = 1, .maximoKgLote = 100, .coleta = 1, .aleatoria = 1},
         [] {},
         20,
         QString(),
         "1|1|20.0000|N|-|1",
         "1|20.0000|A|100.0000|0"},
        {"the box that reaches the order's weight is a sample and the lot's last label",
         {.id = 1, .maximoKgLote = 100, .coleta = 1, .primeira = 1, .aleatoria = 1, .caixasColeta = 1},
         [] {
             // The order ends at 60 kg and the lot goes from 40 to 60. The random step of 100 kg
             // is not reached at 40, so it is the end of the order that makes the box a sample.
             plant().exec("update korva_pcp.item_tabela_pcp set tipo_unidade_medida = 'P', quantidade_produzir = 60");
             lote(701, 1, 100, 40, 2, {{1, 20, 1, "S", 1}, {2, 20, 2}});
         },
         20,
         erro(20),
         "1|3|20.0000|S|1|1",
         "1|60.0000|A|100.0000|2"},
        {"the lot's samples were complete before the box: its last label",
         {.id = 1, .maximoKgLote = 100, .coleta = 1, .primeira = 1, .aleatoria = 1, .caixasColeta = 1},
         [] {
             // Both planned samples are already taken, so no further one is due and the box gets
             // the last-label mark though the lot stays open.
             lote(701, 1, 100, 40, 2, {{1, 20, 1, "S", 1}, {2, 20, 2, "S", 1}});
         },
         10,
         QString(),
         "1|3|10.0000|N|-|1",
         "1|50.0000|A|100.0000|2"},
    };
    for (const Caso& c : casos) {
        SetUp();
        destino(c.destino);
        ordem(5001, 1);
        c.preparar();
        EXPECT_EQ(verificar(caixa(10, c.peso)), c.erro) << c.nome;
        EXPECT_EQ(preEtiqueta(10), c.preEtiqueta) << c.nome;
        // value(0) yields an empty string when there is no lot, so a missing lot shows up as a
        // failed comparison rather than an access out of range.
        EXPECT_EQ(lotes().value(0), c.lote) << c.nome;
        // A sample is set aside by the station's login, now.
        const QString separacao =
            plant()
                .scalar(QStringLiteral("select coalesce(user_separacao_amostra, '-') || '|' || "
                                       "coalesce((data_separacao_amostra between current_date + time '12:00' and "
                                       "current_date + time '12:05')::text, '-') from korva_pcp.pre_etiqueta "
                                       "where id_pre_etiqueta = %1")
                            .arg(qint64(pre(10))))
                .toString();
        // Who set the sample aside and when is written for new samples alone; a box ending in
        // message 18 or without a message must leave both fields null.
        EXPECT_EQ(separacao, c.erro == erro(20) ? QStringLiteral("OPERADOR|true") : QStringLiteral("-|-")) << c.nome;
    }
}

// Follows one box through three passes: set aside as a sample, refused while nobody has collected
// it, and accepted after the collection date is filled in.
TEST_F(LoteSeparacaoTest, ASampleIsRefusedOnItsLaterPassUntilItWasCollected) {
    destino({.id = 1, .maximoKgLote = 100, .coleta = 1, .primeira = 1, .aleatoria = 1, .caixasColeta = 1});
    ordem(5001, 1);
    EXPECT_EQ(verificar(caixa(1, 20)), erro(20));
    EXPECT_EQ(preEtiqueta(1), QStringLiteral("1|1|20.0000|S|1|1"));
    // The time is kept as text to show at the end that the accepting pass did not overwrite when
    // the sample was set aside.
    const QString separada =
        plant()
            .scalar(QStringLiteral("select data_separacao_amostra::text from korva_pcp.pre_etiqueta "
                                   "where id_pre_etiqueta = %1")
                        .arg(qint64(pre(1))))
            .toString();

    // The box comes by again: refused, and the lot does not count it twice.
    EXPECT_EQ(verificar(caixa(1, 20)), erro(18));
    EXPECT_EQ(lotes(), QStringList{"1|20.0000|A|100.0000|2"});

    // Once the sample was collected the box goes into the lot; it keeps its sample's marks.
    plant().exec(QStringLiteral("update korva_pcp.pre_etiqueta set data_coleta_amostra = current_date + time '12:00' "
                                "where id_pre_etiqueta = %1")
                     .arg(qint64(pre(1))));
    EXPECT_EQ(verificar(caixa(1, 20)), QString());
    // The accepted box takes the next sequence, 2, although it is the same pre-label. The sample
    // flag returns to 'N', while the automatic mark stays 1.
    EXPECT_EQ(preEtiqueta(1), QStringLiteral("1|2|20.0000|N|1|0"));
    EXPECT_EQ(plant()
                  .scalar(QStringLiteral("select data_separacao_amostra::text from korva_pcp.pre_etiqueta "
                                         "where id_pre_etiqueta = %1")
                              .arg(qint64(pre(1))))
                  .toString(),
              separada);
}

// With control by order, a box is refused with 21 if it would pass what its order may take, and
// with 22 while another order of the line still lacks weight. Boxes 1 and 2 belong to order 5001,
// 21 to 25 to the other orders, and 10 is the one weighed.
TEST_F(LoteSeparacaoTest, OrdersWeighedOneAfterTheOther) {
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        double peso;
        QString erro;
    };
    // 5002 and 5003 are other orders of the line and day, paused: the station weighs for 5001.
    const auto outra = [](double id, int prioridade, double linha = 1) {
        ordem(id, 1, 100000, "K", 100, linha, prioridade, "P");
    };
    const std::vector<Caso> casos{
        {"the box would pass the order's weight",
         [] {
             // 40 + 15 = 55 kg against an order of 50 kg.
             plant().exec("update korva_pcp.item_tabela_pcp set tipo_unidade_medida = 'P', quantidade_produzir = 50");
             lote(701, 1, 50, 40, 2, {{1, 20, 1, "S", 1}, {2, 20, 2}});
         },
         15, erro(21)},
        {"the box would pass what the order's lots may still take",
         [] {
             // Again 55 against 50, but here the 50 comes from the destination; the lot's own
             // limit of 1000 kg would have let the box in.
             plant().exec("update korva_pec.destino_abate set qtde_maxima_kg_lote = 50");
             lote(701, 1, 1000, 40, 2, {{1, 20, 1, "S", 1}, {2, 20, 2}});
         },
         15, erro(21)},
        {"another order is 12.5 kg short",
         [&] {
             outra(5002, 2);
             // 100 - 87.5 = 12.5 kg are missing. The message shows them with a decimal comma and
             // two places.
             lote(702, 1, 100, 87.5, 2, {{21, 30, 1, "S", 1}, {22, 30, 2}, {23, 27.5, 3}}, 5002);
         },
         10, erro22("5002", "12,50")},
        {"another order is 1,234.5 kg short",
         [&] {
             // 2000 - 765.5 = 1234.5 kg, chosen large enough to show the point between thousands:
             // 1.234,50.
             plant().exec("update korva_pec.destino_abate set qtde_maxima_kg_lote = 2000");
             outra(5002, 2);
             lote(702, 1, 2000, 765.5, 2, {{21, 400, 1, "S", 1}, {22, 365.5, 2}}, 5002);
         },
         10, erro22("5002", "1.234,50")},
        {"of two orders short, the last one named",
         [&] {
             outra(5002, 2);
             outra(5003, 3);
             lote(702, 1, 100, 87.5, 2, {{21, 30, 1, "S", 1}, {22, 30, 2}, {23, 27.5, 3}}, 5002);
             // Order 5002 lacks 12.5 kg and 5003 lacks 30; the message carries the later one.
             lote(703, 2, 100, 70, 2, {{24, 35, 1, "S", 1}, {25, 35, 2}}, 5003);
         },
         10, erro22("5003", "30,00")},
        {"an order of another line is not waited for",
         [&] {
             outra(5002, 2, 2);
             lote(702, 1, 100, 87.5, 2, {{21, 30, 1, "S", 1}, {22, 30, 2}, {23, 27.5, 3}}, 5002);
         },
         10, erro(20)},
        {"an order whose lot's last label was printed is done",
         [&] {
             outra(5002, 2);
             // The last field marks box 23 as the lot's last label, which ends the wait even
             // though 12.5 kg are missing.
             lote(702, 1, 100, 87.5, 2, {{21, 30, 1, "S", 1}, {22, 30, 2}, {23, 27.5, 3, "N", 0, 1}}, 5002);
         },
         10, erro(20)},
        {"the order's average box covers what another order misses",
         [&] {
             outra(5002, 2);
             lote(702, 1, 100, 87.5, 2, {{21, 30, 1, "S", 1}, {22, 30, 2}, {23, 27.5, 3}}, 5002);
             // Order 5001 averages 40 / 2 = 20 kg a box, more than the 12.5 kg order 5002 lacks,
             // so such a gap does not hold the box back.
             lote(703, 2, 100, 40, 2, {{1, 20, 1, "S", 1}, {2, 20, 2}}, 5001, "11:59");
         },
         10, QString()},
    };
    for (const Caso& c : casos) {
        SetUp();
        destino({.id = 1,
                 .maximoKgLote = 100,
                 .coleta = 1,
                 .primeira = 1,
                 .aleatoria = 1,
                 .caixasColeta = 1,
                 .controlePorOp = 1});
        ordem(5001, 1);
        c.preparar();
        // Taken after the preparation, so it holds the lots the case itself wrote and the later
        // comparison shows just the effect of the box.
        const QStringList antes = lotes();
        EXPECT_EQ(verificar(caixa(10, c.peso)), c.erro) << c.nome;
        if (c.erro == erro(21) || c.erro.startsWith(u"ERROR_0022")) {
            // Refused before the lot: neither the lots nor the pre-label change.
            EXPECT_EQ(lotes(), antes) << c.nome;
            EXPECT_EQ(preEtiqueta(10), QStringLiteral("-|-|-|N|0|0")) << c.nome;
        }
    }
}

// Two boxes are weighed per case, because some effects show on the second: whether it joins the
// first one's lot, opens its own or is refused. Null settings have to behave like 0 instead of
// raising an error.
TEST_F(LoteSeparacaoTest, DestinationRowsWithNullsAndZeros) {
    struct Caso {
        const char* nome;
        const char* destino;  // the destination row's settings
        const char* item;     // and the item's
        QStringList erros;    // of two boxes
        QStringList lotes;
    };
    // With a limit of 0 and no samples planned, the next box closes the lot and opens another.
    // With two samples planned, the second box must stay, giving 40 kg, and a step of 0 is met at
    // once, so both boxes are samples. In the last case the lot's limit is 0 although the
    // destination allows 100: the item's missing quantity sets it.
    for (const Caso& c : {
             Caso{"a limit of 0 kg: every box a lot of its own",
                  "qtde_maxima_kg_lote = 0",
                  "",
                  {QString(), QString()},
                  {"1|20.0000|F|0.0000|0", "2|20.0000|A|0.0000|0"}},
             Caso{"no limit and no sample counts",
                  "qtde_maxima_kg_lote = null, utiliza_coleta_lote = 1, coleta_primeira_caixa_lote = null, "
                  "coleta_ultima_caixa_lote = null, coleta_aleatoria_caixa_lote = 1, qtde_caixa_coleta_lote = null",
                  "",
                  {QString(), QString()},
                  {"1|20.0000|F|0.0000|0", "2|20.0000|A|0.0000|0"}},
             Caso{"a limit of 0 kg with random sampling: a step of 0",
                  "qtde_maxima_kg_lote = 0, utiliza_coleta_lote = 1, coleta_primeira_caixa_lote = 1, "
                  "coleta_aleatoria_caixa_lote = 1, qtde_caixa_coleta_lote = 1",
                  "",
                  {erro(20), erro(20)},
                  {"1|40.0000|F|0.0000|2"}},
             Caso{"no settings at all but separation lots",
                  "qtde_maxima_kg_lote = null, formatacao_lote = null, tempo_parada_lote = null, "
                  "utiliza_coleta_lote = null, coleta_primeira_caixa_lote = null, coleta_ultima_caixa_lote = null, "
                  "coleta_aleatoria_caixa_lote = null, qtde_caixa_coleta_lote = null, controle_lote_por_op = null",
                  "",
                  {QString(), QString()},
                  {"1|20.0000|F|0.0000|0", "2|20.0000|A|0.0000|0"}},
             Caso{"order control of an item without a quantity",
                  "controle_lote_por_op = 1",
                  "quantidade_produzir = null",
                  {QString(), erro(21)},
                  {"1|20.0000|A|0.0000|0"}},
         }) {
        SetUp();
        destino({.id = 1});
        ordem(5001, 1);
        // No where clause is needed, as SetUp emptied the table and the case created a single
        // destination.
        plant().exec(QStringLiteral("update korva_pec.destino_abate set %1").arg(QLatin1String(c.destino)));
        // An empty setting must be skipped, since an update with nothing after "set" is not valid
        // SQL.
        if (*c.item) plant().exec(QStringLiteral("update korva_pcp.item_tabela_pcp set %1").arg(QLatin1String(c.item)));
        QStringList erros;
        for (int n : {1, 2}) {
            // A database error is reported with the case's name and the loop goes on, so one bad
            // row does not hide the cases after it.
            try {
                erros << verificar(caixa(n, 20));
            } catch (const std::exception& e) {
                ADD_FAILURE() << c.nome << ": " << e.what();
            }
        }
        EXPECT_EQ(erros, c.erros) << c.nome;
        EXPECT_EQ(lotes(), c.lotes) << c.nome;
    }
}

TEST_F(LoteSeparacaoTest, APreLabelNumberThatIsNoNumberFailsTheBoxAndWritesNothing) {
    destino({.id = 1});
    ordem(5001, 1);
    TThreadLeitura& t = leitura();
    // This first box fills the reader with valid data, which the second part reuses: the lot step
    // is called directly, without LimparDadosLeitura or a new frame, so the pre-label number is
    // the one thing that differs.
    ASSERT_EQ(verificar(caixa(1, 10)), QString());
    // The same box, as far as the lot step, with a pre-label field that names no number.
    t.vERRO.clear();
    t.FNumeroCaixa = QStringLiteral("10100X0001");
    t.AplicarLoteSeparacao();
    EXPECT_EQ(t.vERRO, erro(4));
    // Lot and pre-label still show the first box alone: 10 kg, not 20.
    EXPECT_EQ(lotes(), QStringList{"1|10.0000|A|100.0000|0"});
    EXPECT_EQ(preEtiqueta(1), QStringLiteral("1|1|10.0000|N|-|1"));
}

// Two hosts, two connections: while the other host's insert of the day's next lot is not yet
// committed, this station draws the same sequence; it must end with the one after.
TEST_F(LoteSeparacaoTest, TwoHostsOpeningLotsOfTheSameDayAtOnceGetTheirOwnSequences) {
    destino({.id = 1});
    ordem(5001, 1);
    // This insert does not call bloquear_lotes_separacao, so the station is not held back early
    // and the two really meet on sequence 1. The other host's lot is for another product, since
    // the sequence is shared across products.
    EXPECT_EQ(verificarDuranteOutroHost(
                  "insert into korva_pcp.lote_separacao (id_lote_separacao, codigo_empresa, data_lote, "
                  "sequencial_produto, sequencia_lote, peso_limite_lote, peso_produzido, total_amostras, situacao) "
                  "values (nextval('korva_pcp.sq_lote_separacao'), 1, current_date, 101, 1, 100, 20, 0, 'A')",
                  caixa(1, 10)),
              QString());
    EXPECT_EQ(plant().column("select sequencia_lote || '|' || sequencial_produto from korva_pcp.lote_separacao "
                             "order by sequencia_lote"),
              (QStringList{"1|101", "2|100"}));
}

// Another host adds its box to the lot after this station read the lot and before it writes: the
// lot's weight holds both boxes.
TEST_F(LoteSeparacaoTest, TwoHostsAddingToOneLotAtOnceKeepBothWeights) {
    destino({.id = 1});
    ordem(5001, 1);
    lote(701, 1, 100, 60, 0, {{1, 20, 1}, {2, 20, 2}, {3, 20, 3}});
    // The expected weight is 60 + 20 + 15 = 95 kg. Writing back the weight read earlier plus the
    // box would give 75 and lose the other host's 20.
    EXPECT_EQ(verificarDuranteOutroHost("update korva_pcp.lote_separacao set peso_produzido = peso_produzido + 20 "
                                        "where id_lote_separacao = 701",
                                        caixa(10, 15)),
              QString());
    EXPECT_EQ(lotes(), QStringList{"1|95.0000|A|100.0000|0"});
    EXPECT_EQ(preEtiqueta(10), QStringLiteral("1|4|15.0000|N|-|1"));
}

// Two hosts on one order: the other host's box of the same lot is not yet committed while this
// station reads the lot. The day's lots are reserved for one box at a time: this station waits,
// then gives its box the sequence after the other's.
TEST_F(LoteSeparacaoTest, TwoHostsOnOneOrderGiveTheirBoxesTheirOwnSequencesInTheLot) {
    destino({.id = 1});
    ordem(5001, 1);
    lote(701, 1, 100, 40, 0, {{1, 20, 1}, {2, 20, 2}});
    // The other host reserves the day first and then writes, in the order a station does.
    // 1010000003 is pre(3), which takes sequence 3, so box 10 must get 4 and the lot 40 + 20 + 15
    // = 75 kg.
    EXPECT_EQ(verificarDuranteOutroHost(
                  "select korva_pcp.bloquear_lotes_separacao(current_date);"
                  "update korva_pcp.lote_separacao set peso_produzido = peso_produzido + 20 "
                  "where id_lote_separacao = 701;"
                  "update korva_pcp.pre_etiqueta set id_lote_separacao = 701, peso_liquido = 20, sequencia_etiqueta = 3, "
                  "id_tabela_pcp = 5001, data_criacao = current_date + time '11:59' "
                  "where id_pre_etiqueta = 1010000003",
                  caixa(10, 15)),
              QString());
    EXPECT_EQ(plant().column("select sequencia_etiqueta::text from korva_pcp.pre_etiqueta "
                             "where id_lote_separacao = 701 order by sequencia_etiqueta"),
              (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(lotes(), QStringList{"1|75.0000|A|100.0000|0"});
}

// Two stations of one host share its connection; each box of theirs opens a lot of the day.
TEST_F(LoteSeparacaoTest, TwoStationsOfOneHostOpeningLotsAtOnceGetTheirOwnSequences) {
    // A limit of 0 makes each box open its own lot, so every pass of both stations draws a
    // sequence.
    destino({.id = 1, .maximoKgLote = 0});
    ordem(5001, 1);
    ordem(5002, 1, 100000, "K", 101);
    // Both readers are built here, before the threads start, because criar() fills members of the
    // fixture.
    TThreadLeitura& a = leitura();
    TThreadLeitura& b = criar(segunda, QStringLiteral("ESTACAO02"));
    constexpr int kCaixas = 60;
    // The same frame goes through over and over; failures are counted and an exception is kept as
    // text, as it must not leave the thread function.
    const auto rodar = [](TThreadLeitura& t, const QString& frame, std::atomic<int>& erradas, std::string& falha) {
        try {
            for (int i = 0; i < kCaixas; ++i) {
                if (!verificar(t, frame).isEmpty()) ++erradas;
            }
        } catch (const std::exception& e) {
            falha = e.what();
        }
    };
    std::atomic<int> erradasA{0};
    std::atomic<int> erradasB{0};
    std::string falhaA;
    std::string falhaB;
    std::thread ta([&] { rodar(a, caixa(1, 10), erradasA, falhaA); });
    std::thread tb([&] { rodar(b, caixa(101, 10, QStringLiteral("000101020")), erradasB, falhaB); });
    ta.join();
    tb.join();
    EXPECT_EQ(falhaA, std::string());
    EXPECT_EQ(falhaB, std::string());
    EXPECT_EQ(erradasA.load(), 0);
    EXPECT_EQ(erradasB.load(), 0);
    // 60 boxes from each station make 120 lots. Count, distinct sequences and highest sequence
    // must all be 120, which rules out both duplicates and gaps.
    EXPECT_EQ(plant().column("select count(*) || '|' || count(distinct sequencia_lote) || '|' || max(sequencia_lote) "
                             "from korva_pcp.lote_separacao"),
              QStringList{QStringLiteral("%1|%1|%1").arg(2 * kCaixas)});
}

// Checks the database rights themselves with plain SQL on a connection of its own, past the
// station's code: what a station needs is allowed, the rest is refused by the server.
TEST_F(LoteSeparacaoTest, TheOperatorOpensAndClosesLotsAndMarksPreLabelsOnly) {
    pg_conn* operador = plant().connect();
    // Returns the SQLSTATE of a failed statement, or an empty string on success, when libpq has no
    // such field. The code is copied before PQclear, because its memory belongs to the result.
    const auto estado = [operador](const QString& sql) {
        PGresult* r = PQexec(operador, sql.toUtf8().constData());
        const char* codigo = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const QString s = codigo ? QString::fromLatin1(codigo) : QString();
        PQclear(r);
        return s;
    };
    struct Caso {
        QString sql;
        QString estado;  // empty: allowed; 42501: refused
    };
    // The order matters: the insert creates the one lot that the update changes and that the
    // pre-label's subquery reads. Each statement commits by itself, so a refused one does not
    // spoil those after it. The refused ones need no matching row, as rights are checked before
    // rows are touched.
    for (const Caso& c : {
             Caso{"insert into korva_pcp.lote_separacao (id_lote_separacao, codigo_empresa, data_lote, "
                  "sequencial_produto, sequencia_lote, peso_limite_lote, peso_produzido, total_amostras, situacao) "
                  "values (nextval('korva_pcp.sq_lote_separacao'), 1, current_date, 100, 1, 100, 20, 2, 'A')",
                  ""},
             Caso{"update korva_pcp.lote_separacao set peso_produzido = 40, situacao = 'F' where sequencia_lote = 1",
                  ""},
             Caso{QStringLiteral("update korva_pcp.pre_etiqueta set peso_liquido = 20, tara = 0.85, pecas = 5, "
                                 "id_lote_separacao = (select id_lote_separacao from korva_pcp.lote_separacao), "
                                 "data_criacao = korva.sysdate(), sequencia_etiqueta = 1, amostra = 'S', "
                                 "amostra_automatica = 1, user_separacao_amostra = korva.usuario(), "
                                 "data_separacao_amostra = korva.sysdate(), ultima_etiqueta_lote = 0, "
                                 "id_tabela_pcp = 5001 where id_pre_etiqueta = %1")
                      .arg(qint64(pre(1))),
                  ""},
             // Collecting a sample, moving a lot to another day or product, or removing it is not the station's.
             Caso{"update korva_pcp.pre_etiqueta set data_coleta_amostra = korva.sysdate()", "42501"},
             Caso{"update korva_pcp.pre_etiqueta set sequencial_produto = 101", "42501"},
             Caso{"update korva_pcp.lote_separacao set data_lote = current_date + 1", "42501"},
             Caso{"update korva_pcp.lote_separacao set sequencia_lote = 7", "42501"},
             Caso{"delete from korva_pcp.lote_separacao", "42501"},
             Caso{"delete from korva_pcp.pre_etiqueta", "42501"},
         }) {
        EXPECT_EQ(estado(c.sql), c.estado) << c.sql.toStdString() << ": " << PQerrorMessage(operador);
    }
    plant().disconnect(operador);
}

}  // namespace
