// The production cycle's checks, order resolution and registration against a real plant
// database, driven box by box on a reading thread that is not started.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QThread>

#include <atomic>
#include <thread>

#include "DbTest.h"
#include "TestDatabase.h"
#include "Esperar.h"
#include "MessageRecorder.h"
#include "PlantBuilder.h"
#include "database/U_ClausulaIn.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "station/ConsultasEstacao.h"
#include "station/ThreadLeitura.h"

namespace {

// A window that drops every report it is given. It is its own objetoJanela(), so work sent to the
// window's thread runs on the thread that made the fixture, and that thread has to keep serving
// events while a box is processed elsewhere.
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

// Expected results come from the station's own error table, so the tests pin codes and not
// wording. A code without a text gives an empty string, which is also the result of an accepted
// box: use only codes that have a text.
QString erro(int codigo) {
    return TThreadLeitura::MensagensErro(codigo);
}

// product 9 digits + pre-label 10 digits + "R1" + reserved + pieces + "%" + grams + "g"
QString quadro(const QString& produto, const QString& pre, const QString& pecas, const QString& gramas) {
    // The fields are joined as given, with no padding or checks, so a test can pass a malformed
    // one. quadro("000101010", "1010000001", "12", "18500") gives
    // "0001010101010000001R1012%18500g": 12 pieces and 18.5 kg gross.
    return produto + pre + QStringLiteral("R10") + pecas + QStringLiteral("%") + gramas + QStringLiteral("g");
}

// One plant is filled for the whole suite and the thread object is made on first use. SetUp clears
// orders, lots and records, but not products or pre-labels, so a test that changes one of those
// has to put it back.
class CicloProducaoTest : public DbTest {
protected:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        PlantBuilder b(plant());
        b.empresa({});
        b.parametros({.horaInicioDia = "06:00", .formatoNumeroCaixa = {}});
        b.linha({.id = 1, .fornecedor = "Torfresma"});
        b.linha({.id = 2, .descricao = "Linha desativada", .ativa = 0});
        b.produto({.sequencial = 100, .codigo = 101010, .pesoLiquido = 18, .pesoBruto = 20, .pesoEmbalagem = 0.85});
        b.produto({.sequencial = 101, .codigo = 101030, .pesoLiquido = 10, .pesoBruto = 10.8, .pesoEmbalagem = 0.85});
        // Product 101 takes a standard weight of 10 kg with a band of 0.2 below and 0.3 above, so
        // net weights from 9.8 to 10.3 kg are its range. PiecesAndWeightLimits probes its upper
        // end.
        plant().exec(
            "update korva_ven.produto set permite_peso_padrao = 1, tipo_peso_padrao = 'V', "
            "variacao_peso_padrao_minimo = 0.2, variacao_peso_padrao_maximo = 0.3 where sequencial_produto = 101");
        for (int n = 1; n <= 9; ++n) b.preEtiqueta({.id = 1010000000.0 + n, .linha = 1});
        b.preEtiqueta({.id = 1010000100, .linha = 1, .produto = 101});
        b.preEtiqueta({.id = 1020000001, .linha = 2});
        b.preEtiqueta({.id = 1010000200, .linha = 1, .amostra = "S"});
    }

    // OrderResolution also calls this between its cases, so it has to work on a used database. The
    // parameter that names a default order is nulled, and the history and items are deleted,
    // before the orders they refer to. The setting made first has false as its last argument, so
    // it lasts for the session and not just for one transaction.
    void SetUp() override {
        plant().exec(
            "select set_config('pkg_lote_entrada.v_cancelando_impressao', '1', false);"
            "delete from korva_pcp.lote_entrada; delete from korva_pcp.producao_automatica;"
            "update korva_pcp.parametros set id_tabela_pcp = null, utiliza_controle_producao = 0;"
            "delete from korva_pcp.historico_horas_tabela_pcp; delete from korva_pcp.item_tabela_pcp;"
            "delete from korva_pcp.tabela_pcp; delete from korva_pec.destino_abate;"
            "update korva_pcp.linha_producao set tipo_processo = 'D', desativar_controle_pc_produz = 0");
        // Noon is well past the 06:00 day start set in the parameters, so orders made with hoje()
        // belong to the current production day unless a test moves the clock.
        relogio(QStringLiteral("12:00"));
    }

    // The clock offset belongs to the login and would outlive the test, so it is taken off here
    // even when an assertion ended the test early.
    void TearDown() override {
        thread.reset();
        relogio(QString());
    }

    /// Moves the server's clock of the station's login to that time of today.
    static void relogio(const QString& hora) {
        if (hora.isEmpty())
            plant().deslocarRelogio(QString());
        else
            plant().relogioAs(hora);
    }

    // Makes an order with a single item. Unless an id is given, the item's is the order's times
    // ten: order 7001 gets item 70010, and some tests name that id directly in their SQL. The
    // large quantity keeps the item from being filled by a test's boxes.
    static void ordem(double id, const QString& data, int prioridade, double produto = 100, double item = 0,
                      double linha = 1) {
        PlantBuilder b(plant());
        // An empty text leaves the date invalid, which stands for an order that is scheduled for
        // no day.
        b.ordem({.id = id,
                 .linha = linha,
                 .programacao = data.isEmpty() ? QDate() : QDate::fromString(data, Qt::ISODate),
                 .prioridade = prioridade});
        b.item({.id = item ? item : id * 10, .ordem = id, .produto = produto, .quantidadeProduzir = 100000});
        // The limits are needed for a box to pass at all: an item without a maximum refuses any
        // piece count with error 12. From 1 to 40 admits the 5 and 12 pieces that the tests
        // commonly send.
        plant().exec(QStringLiteral("update korva_pcp.item_tabela_pcp set qtd_minima_pecas = 1, qtd_maxima_pecas = 40 "
                                    "where id_item_tabela_pcp = %1")
                         .arg(item ? item : id * 10));
    }

    // Counted from the test machine's date: hoje(-1) is yesterday and hoje(1) tomorrow.
    static QString hoje(int dias = 0) { return QDate::currentDate().addDays(dias).toString(Qt::ISODate); }

    // Makes the thread object on the first call and returns the same one afterwards. The line's
    // row and the process are taken only at that moment, so after changing linha_producao, or to
    // use another process, call thread.reset() first; otherwise the argument is ignored and the
    // old row stays in use.
    TThreadLeitura& leitura(double processo = 0) {
        if (!thread) {
            TDadosEstacao dados;
            db::Query q;
            q.setSql("select l.* from korva_pcp.linha_producao l where id_linha_producao = 1");
            q.open();
            dados.linha = q.registro();
            dados.processo.insert("id_processo", processo);
            dados.nomeEstacao = "ESTACAO01";
            thread = std::make_unique<TThreadLeitura>(janela, std::make_shared<TEstadoEstacao>(), consultas, dados);
        }
        return *thread;
    }

    // Plays one frame through the checks as if it had just been read, on the calling thread. An
    // empty result means the box was accepted. Nothing is registered, so the same pre-label can be
    // sent again, and the values found stay in the thread's fields until the next call clears
    // them.
    QString verificar(const QString& frame) {
        TThreadLeitura& t = leitura();
        t.LimparDadosLeitura();
        t.FRetorno = frame;
        t.VerificarCaixa();
        return t.vERRO;
    }

    // The order of these members matters: the thread object is given the queries and the window in
    // its constructor, and being declared last it is destroyed before them.
    TConsultasEstacao consultas;
    JanelaMuda janela;
    std::unique_ptr<TThreadLeitura> thread;
};

TEST_F(CicloProducaoTest, FrameAndPreLabelChecks) {
    // Today's order lets the one good frame in the table go all the way through; without it that
    // frame would end in error 6.
    ordem(5001, hoje(), 1);
    // A record that ties pre-label 1010000009 to a lot makes it a used one, which is what error 5
    // reports.
    plant().exec(
        "insert into korva_pcp.producao_automatica (id_producao_automatica, id_pre_etiqueta, id_lote_entrada) "
        "values (999, 1010000009, 77)");
    struct Case {
        QString frame;
        QString esperado;
    };
    // Each refused frame differs from the good one in one field. A zero or non-numeric product and
    // a zero pre-label share error 1, while a pre-label made of letters is reported like an
    // unknown one, with error 4. The good frame has to stay last, since the checks after the loop
    // read what it left in the thread.
    for (const Case& c : {
             Case{quadro("000000000", "1010000001", "12", "18500"), erro(1)},
             Case{quadro("00010101X", "1010000001", "12", "18500"), erro(1)},
             Case{quadro("000101010", "0000000000", "12", "18500"), erro(1)},
             Case{quadro("000101010", "1010000009", "12", "18500"), erro(5)},
             Case{quadro("000101010", "1099999999", "12", "18500"), erro(4)},
             Case{quadro("000101010", "ABCDEFGHIJ", "12", "18500"), erro(4)},
             Case{quadro("000101010", "1020000001", "12", "18500"), erro(14)},
             Case{quadro("000101010", "1010000200", "12", "18500"), erro(18)},
             Case{quadro("000101010", "1010000001", "12", "0"), erro(2)},
             Case{quadro("000101010", "1010000001", "12", "18A00"), erro(2)},
             Case{quadro("000101010", "1010000001", "12", "18500"), QString()},
         }) {
        EXPECT_EQ(verificar(c.frame), c.esperado) << c.frame.toStdString();
    }
    // 18500 g gross less the 0.85 kg tare of the product's packaging leaves 17.65 kg to record.
    EXPECT_DOUBLE_EQ(leitura().Peso_Gravar, 18.5 - 0.85);
    EXPECT_EQ(leitura().numero_op, QStringLiteral("5001"));
}

TEST_F(CicloProducaoTest, PiecesAndWeightLimits) {
    ordem(5001, hoje(), 1);
    ordem(5002, hoje(), 1, 101);
    // This touches the items of both orders, so 1 piece is too few, 21 are too many and 5 pass for
    // either product.
    plant().exec("update korva_pcp.item_tabela_pcp set qtd_minima_pecas = 2, qtd_maxima_pecas = 20");
    struct Case {
        QString frame;
        QString esperado;
        double pesoGravar;
        double pesoPadraoReal;
    };
    // Gross weight 20 and no limits on the item: from 14 to 34 kg net; the box's tare is 0.85 kg.
    for (const Case& c : {
             // Both weight limits are inclusive. 14800 g less 0.85 kg is 13.95 kg and too light,
             // while 14850 g is exactly 14; 34850 g is exactly 34 kg and passes, while 34900 g
             // gives 34.05 and is too heavy.
             Case{quadro("000101010", "1010000001", "01", "18500"), erro(11), 0, 0},
             Case{quadro("000101010", "1010000001", "21", "18500"), erro(12), 0, 0},
             Case{quadro("000101010", "1010000001", "05", "14800"), erro(8), 0, 0},
             Case{quadro("000101010", "1010000001", "05", "14850"), QString(), 14.0, 0},
             Case{quadro("000101010", "1010000001", "05", "34900"), erro(9), 0, 0},
             Case{quadro("000101010", "1010000001", "05", "34850"), QString(), 34.0, 0},
             Case{quadro("000101030", "1010000100", "05", "10750"), QString(), 10.0, 9.9},
             Case{quadro("000101030", "1010000100", "05", "11160"), erro(15), 0, 0},
         }) {
        EXPECT_EQ(verificar(c.frame), c.esperado) << c.frame.toStdString();
        // The limits are expected on refused boxes too, even those refused for their piece count,
        // so they have to be worked out before the checks that can end the cycle. Product 101 is
        // left out because these numbers come from product 100's weights.
        if (c.frame.startsWith(u"000101010")) {
            EXPECT_DOUBLE_EQ(leitura().peso_minimo, 14);
            EXPECT_DOUBLE_EQ(leitura().peso_maximo, 34);
        }
        // For refused boxes the weights in the table are mere fillers and are not compared.
        if (c.esperado.isEmpty()) {
            EXPECT_NEAR(leitura().Peso_Gravar, c.pesoGravar, 1e-9) << c.frame.toStdString();
            // For the standard-weight product the recorded weight and the real one differ: 10750 g
            // less 0.85 kg is 9.9 kg, inside the band, so 10 kg is recorded and 9.9 is kept here.
            // 11160 g gives 10.31 kg, just over 10.3, and ends in error 15.
            EXPECT_NEAR(leitura().vPesoPadraoReal, c.pesoPadraoReal, 1e-9) << c.frame.toStdString();
        }
    }

    // An item without a maximum refuses any piece count.
    plant().exec("update korva_pcp.item_tabela_pcp set qtd_maxima_pecas = null");
    EXPECT_EQ(verificar(quadro("000101010", "1010000001", "05", "18500")), erro(12));
}

TEST_F(CicloProducaoTest, PiecesAgainstTheRawMaterialThatEntered) {
    ordem(5001, hoje(), 1);
    // Piece control is switched on through a destination that uses it, an order of operation P and
    // a traceability factor of 1. No raw material has been entered, so even 5 pieces are more than
    // what came in.
    plant().exec(
        "insert into korva_pec.destino_abate (id_destino_abate, descricao, mercado_interno, tipo_destino, "
        "utiliza_controle_peca) values (1, 'Mercado interno', 1, 'D', 1);"
        "update korva_pcp.tabela_pcp set operacao = 'P';"
        "update korva_pcp.item_tabela_pcp set fator_rastreabilidade_desossa = 1");
    EXPECT_EQ(verificar(quadro("000101010", "1010000001", "05", "18500")), erro(17));
    EXPECT_TRUE(leitura().utilizaControlePC);
    // The line can opt out of the control. The same frame, order and stock then pass, which shows
    // that error 17 came from the control alone.
    plant().exec("update korva_pcp.linha_producao set desativar_controle_pc_produz = 1");
    thread.reset();  // the line is read when the thread is made
    EXPECT_EQ(verificar(quadro("000101010", "1010000001", "05", "18500")), QString());
    plant().exec("update korva_pcp.linha_producao set desativar_controle_pc_produz = 0");
}

// Each case prepares its orders, sets the clock and process, sends the same good frame and looks
// at which order the box was given. Only the choice of order can therefore change the result.
TEST_F(CicloProducaoTest, OrderResolution) {
    struct Case {
        const char* nome;
        std::function<void()> preparar;
        QString hora;
        double processo;
        QString op;  // empty: ERROR_0006
    };
    const std::vector<Case> casos{
        {"scheduled orders by priority",
         [] {
             // Inserted against their priority, so picking the first row stored would give 6002
             // and fail.
             ordem(6002, hoje(), 2);
             ordem(6001, hoje(), 1);
         },
         "12:00", 0, "6001"},
        {"no order for the day: the next open order by priority", [] { ordem(6003, hoje(1), 1); }, "12:00", 0, "6003"},
        {"an order of another line", [] { ordem(6014, hoje(), 1, 100, 0, 2); }, "12:00", 0, ""},
        {"default order first",
         [] {
             // Being the default does not beat priority: 6005 has priority 1 against 9 for the
             // default 6004 and is the one expected. DefaultOrderIgnoredOnLinesOfProcessI has the
             // opposite case, where a default of priority 1 wins over a scheduled order of
             // priority 5.
             ordem(6004, "", 9);
             ordem(6005, hoje(), 1);
             plant().exec("update korva_pcp.parametros set id_tabela_pcp = 6004");
         },
         "12:00", 0, "6005"},
        {"before the day starts: yesterday's order",
         [] {
             // At 05:30 the production day that began at 06:00 yesterday is still running, so
             // yesterday's order is taken although today's has the same priority.
             ordem(6006, hoje(-1), 1);
             ordem(6007, hoje(), 1);
         },
         "05:30", 0, "6006"},
        {"at the day start: today's order",
         [] {
             // The day start itself already counts as the new day: at exactly 06:00 the order is
             // 6009, not 6008.
             ordem(6008, hoje(-1), 1);
             ordem(6009, hoje(), 1);
         },
         "06:00", 0, "6009"},
        {"process filter",
         [] {
             // The station runs process 5 and the order's only item is of process 6, so nothing is
             // left to choose.
             ordem(6010, hoje(), 1);
             plant().exec(
                 "insert into korva_pcp.processo values (5, 'Desossa'), (6, 'Miúdos');"
                 "update korva_pcp.item_tabela_pcp set id_processo = 6");
         },
         "12:00", 5, ""},
        {"production control admits started orders",
         [] {
             // 6011 has the better priority, but only 6012 has a history row showing it was
             // started an hour ago. With production control on, that outweighs priority.
             ordem(6011, hoje(), 1);
             ordem(6012, hoje(), 2);
             plant().exec(
                 "update korva_pcp.parametros set utiliza_controle_producao = 1;"
                 "insert into korva_pcp.historico_horas_tabela_pcp (id_historico_horas_tabela_pcp, "
                 "id_tabela_pcp, data_inicio, situacao) values (1, 6012, localtimestamp - interval '1 hour', 'A')");
         },
         "12:00", 0, "6012"},
        {"an order closed for the product is no candidate",
         [] {
             // The order itself stays open and is scheduled for today; it is the closed state of
             // its item for this product that rules it out.
             ordem(6013, hoje(), 1);
             plant().exec("update korva_pcp.item_tabela_pcp set situacao = 'C'");
         },
         "12:00", 0, ""},
    };
    for (const Case& c : casos) {
        // The fixture resets only between tests, not between the rows of this table, so the orders
        // and parameters of the case before are cleared here.
        SetUp();
        c.preparar();
        // Has to come after SetUp, which puts the clock back to noon.
        relogio(c.hora);
        // leitura() takes the process only when it makes the thread object, so the one from the
        // case before has to go first.
        thread.reset();
        leitura(c.processo);
        const QString resultado = verificar(quadro("000101010", "1010000001", "05", "18500"));
        if (c.op.isEmpty()) {
            EXPECT_EQ(resultado, erro(6)) << c.nome;
        } else {
            EXPECT_EQ(resultado, QString()) << c.nome;
            EXPECT_EQ(leitura().numero_op, c.op) << c.nome;
        }
    }
}

TEST_F(CicloProducaoTest, DefaultOrderIgnoredOnLinesOfProcessI) {
    // The order without a day can only be reached as the default or through the list of open
    // orders; the scheduled one has the worse priority, 5 against 1.
    ordem(6020, "", 1);
    ordem(6021, hoje(), 5);
    plant().exec("update korva_pcp.parametros set id_tabela_pcp = 6020");
    EXPECT_EQ(verificar(quadro("000101010", "1010000001", "05", "18500")), QString());
    EXPECT_EQ(leitura().numero_op, QStringLiteral("6020"));
    // Set when the box fell to the default order rather than to a scheduled one.
    EXPECT_EQ(leitura().generica, 1.0);
    // Lines of process I take the product's details from orders of origin I.
    plant().exec(
        "update korva_pcp.linha_producao set tipo_processo = 'I'; update korva_pcp.tabela_pcp set origem = 'I'");
    thread.reset();
    EXPECT_EQ(verificar(quadro("000101010", "1010000001", "05", "18500")), QString());
    EXPECT_EQ(leitura().numero_op, QStringLiteral("6020"));  // the priority query lists every open order
    plant().exec("update korva_pcp.tabela_pcp set prioridade = 9 where id_tabela_pcp = 6020");
    EXPECT_EQ(verificar(quadro("000101010", "1010000001", "05", "18500")), QString());
    EXPECT_EQ(leitura().numero_op, QStringLiteral("6021"));
}

TEST_F(CicloProducaoTest, RegistrationWritesTheLotTheRecordAndClosesTheItem) {
    ordem(7001, hoje(), 1);
    // The item asks for 100 kg and lot 900000 already accounts for 99, so one more box fills it.
    // setval makes the next box number 1234, and factory code 7 is to be appended to it as 007.
    plant().exec(
        "update korva_pcp.item_tabela_pcp set quantidade_produzir = 100, tipo_unidade_medida = 'K', "
        "limite_minimo_peso = 1, limite_maximo_peso = 30;"
        "insert into korva_pcp.lote_entrada (id_lote_entrada, sequencial_produto, id_item_tabela_pcp, peso, producao) "
        "values (900000, 100, 70010, 99, 1);"
        "select setval('korva_pcp.sq_numero_caixa', 1233);"
        "update korva_pcp.linha_producao set codigo_fabrica = 7;"
        "update korva_pcp.parametro_numero_etiqueta set imprime_empresa = 1, formato_numero_caixa = null");
    // Made only after the update above, as the line's row is read when the object is created.
    TThreadLeitura& t = leitura();
    // A first pass through the checks alone. It registers nothing, so the same frame and pre-label
    // can be processed in full below.
    EXPECT_EQ(verificar(quadro("000101010", "1010000001", "05", "2950")), QString());
    // The label job reports through the window's thread: run the box on another thread while this
    // one serves it, as the reading thread does.
    std::atomic<bool> registrada{false};
    std::thread registro([&] {
        t.LimparDadosLeitura();
        t.FRetorno = quadro("000101010", "1010000001", "05", "2950");
        t.ProcessarCaixa();
        registrada = true;
    });
    // Waits up to two minutes while serving this thread's events. Blocking in join() straight away
    // would leave the label job without the window's thread and the box would not finish.
    const bool terminou = esperar([&] { return registrada.load(); }, 120000);
    // The join comes before the assertion because ASSERT_TRUE returns from the test on failure,
    // and destroying a std::thread that was not joined ends the whole program.
    registro.join();
    ASSERT_TRUE(terminou);
    // Eight digits of the sequence, 00001234, followed by the three of the factory code, 007.
    EXPECT_EQ(t.numeroCaixaRegistrada, QStringLiteral("00001234007"));
    // The lot inserted as earlier production is left out, so exactly one row must remain. Its
    // weight is 2950 g less the 0.85 kg tare, 2.1 kg.
    EXPECT_EQ(
        plant().column("select numero_caixa || '|' || peso || '|' || quantidade || '|' || tara_total || '|' || "
                       "id_tabela_pcp || '|' || nome_terminal || '|' || especie_movimento from korva_pcp.lote_entrada "
                       "where id_lote_entrada <> 900000"),
        QStringList{"00001234007|2.1000|5|0.8500|7001|ESTACAO01|PRD"});
    // The line has no label layout: the box is registered and its label is recorded as failed, by
    // the label step and by the cycle.
    EXPECT_EQ(
        plant().column("select mensagem_erro || '|' || id_pre_etiqueta || '|' || id_tabela_pcp || '|' || string_plc "
                       "from korva_pcp.producao_automatica order by id_producao_automatica"),
        (QStringList{"Gerado Lote Entrada|1010000001|7001|" + quadro("000101010", "1010000001", "05", "2950"),
                     erro(9992) + "|1010000001|7001|" + quadro("000101010", "1010000001", "05", "2950"),
                     erro(9992) + "|1010000001|7001|" + quadro("000101010", "1010000001", "05", "2950")}));
    // The box ends with an error although its lot was written: a failed label does not undo the
    // registration.
    EXPECT_EQ(t.vERRO, erro(9992));
    // 99 kg produced and a box of 2.1 kg: the item of 100 kg is closed.
    EXPECT_EQ(plant().scalar("select situacao from korva_pcp.item_tabela_pcp where id_item_tabela_pcp = 70010"),
              QVariant("C"));

    // Numbering settings are read once while the line runs; its next start (a renewal) reads
    // them afresh.
    plant().exec("update korva_pcp.parametro_numero_etiqueta set imprime_empresa = 0");
    // The company setting is already off in the database, yet the factory code is still appended,
    // because the remembered settings are in use. The sequence itself moves on with every call.
    EXPECT_EQ(t.GerarNumeroCaixa(), QStringLiteral("00001235007"));
    {
        // Starts a fresh set of remembered settings for this block, so the changed one is read and
        // the number comes without the factory code.
        db::RememberSettings renovada;
        EXPECT_EQ(t.GerarNumeroCaixa(), QStringLiteral("00001236"));
    }
    plant().exec(
        "update korva_pcp.parametro_numero_etiqueta set imprime_empresa = 1;"
        "update korva_pcp.linha_producao set codigo_fabrica = null");
    // Needed again for the two changes just made. The factory code is also read anew, although the
    // thread object still holds the line's row from when it was made.
    db::RememberSettings renovada;
    EXPECT_EQ(t.GerarNumeroCaixa(), QString());  // no factory code to append
}

// Two hosts read one pre-label at the same moment. The other host holds it, as its station does
// from its first statement until its box's records commit, and registers it: this station waits
// for that commit and then finds the pre-label used.
TEST_F(CicloProducaoTest, APreLabelReadByTwoHostsAtOnceIsRegisteredByOne) {
    ordem(7001, hoje(), 1);
    // Builds the thread object here, before the second thread starts, so that verificar() finds it
    // ready there.
    TThreadLeitura& t = leitura();
    pg_conn* outroHost = plant().connect();
    // The transaction is left open on purpose: what the next statement locks stays locked until
    // the commit further down.
    TestDatabase::query(outroHost, "begin");
    TestDatabase::query(outroHost, "select * from korva_pcp.pre_etiqueta_da_caixa(1010000003)");
    TestDatabase::query(outroHost,
                        "insert into korva_pcp.producao_automatica (id_producao_automatica, id_pre_etiqueta, "
                        "id_lote_entrada, mensagem_erro) values (nextval('korva_pcp.sq_producao_automatica'), "
                        "1010000003, 424242, 'Gerado Lote Entrada')");
    std::atomic<bool> terminou{false};
    QString resultado;
    std::string falha;
    // The check runs in a transaction of its own on a second thread, since it is going to block.
    // An exception leaving a std::thread would end the program, so its text is kept and compared
    // after the join.
    std::thread estacao([&] {
        try {
            db::Transaction transacao;
            resultado = verificar(quadro("000101010", "1010000003", "05", "18500"));
            transacao.commit();
        } catch (const std::exception& e) {
            falha = e.what();
        }
        terminou = true;
    });
    // An ungranted entry in pg_locks shows that the station has reached the lock and is waiting.
    // The loop also ends if the station finished, so a check that does not wait fails quickly and
    // not after twenty seconds.
    const bool esperou = esperar(
        [&] { return terminou.load() || plant().scalar("select count(*) from pg_locks where not granted").toInt() > 0; },
        20000);
    // Has to be looked at before the commit, which is what lets the station go on.
    EXPECT_FALSE(terminou.load());
    // Must come before the join: the station waits for this commit and the join waits for the
    // station.
    TestDatabase::query(outroHost, "commit");
    estacao.join();
    plant().disconnect(outroHost);
    EXPECT_TRUE(esperou);
    EXPECT_EQ(falha, std::string());
    // The answer is read after the wait, so it sees the other host's record and reports the
    // pre-label as used. The plain result variables are read only once the join has ordered them
    // after the other thread's writes.
    EXPECT_EQ(resultado, erro(5));
}

TEST_F(CicloProducaoTest, FailureRecordOfABox) {
    TThreadLeitura& t = leitura();
    struct Case {
        QString frame;
        QString preEtiqueta;  // as recorded
        QString linha;
    };
    // A product field that is no code fails before the pre-label is read: the record keeps the
    // line of the box before it.
    for (const Case& c : {Case{quadro("000101010", "1099999999", "05", "18500"), "", ""},
                          Case{quadro("000101010", "1010000001", "05", "0"), "1010000001", "1"},
                          Case{quadro("000000000", "1010000001", "05", "18500"), "", "1"}}) {
        // Leaves only this box's record in the table, so the comparison below also shows that
        // exactly one row was written.
        plant().exec("delete from korva_pcp.producao_automatica");
        verificar(c.frame);
        ASSERT_FALSE(t.vERRO.isEmpty());
        t.RegistrarFalha();
        EXPECT_EQ(
            plant().column("select coalesce(id_pre_etiqueta::text, '') || '|' || coalesce(id_linha_producao::text, '') "
                           "|| '|' || mensagem_erro || '|' || string_plc from korva_pcp.producao_automatica"),
            QStringList{c.preEtiqueta + "|" + c.linha + "|" + t.vERRO + "|" + c.frame});
    }
}

TEST_F(CicloProducaoTest, CompletarZerosAndTheErrorTable) {
    // Pads on the left up to the width and cuts nothing: ten digits asked for nine come back
    // unchanged, and an empty text becomes all zeros.
    EXPECT_EQ(TThreadLeitura::CompletarZeros("123", 9), QStringLiteral("000000123"));
    EXPECT_EQ(TThreadLeitura::CompletarZeros("1234567890", 9), QStringLiteral("1234567890"));
    EXPECT_EQ(TThreadLeitura::CompletarZeros("", 3), QStringLiteral("000"));
    // Walks all four-digit codes, so a text stored under the wrong code is caught: code 6 must
    // start with ERROR_0006. The count has to be changed whenever a message is added or removed.
    int textos = 0;
    for (int codigo = 1; codigo <= 9999; ++codigo) {
        const QString texto = erro(codigo);
        if (texto.isEmpty()) continue;
        ++textos;
        EXPECT_TRUE(texto.startsWith(QStringLiteral("ERROR_%1").arg(codigo, 4, 10, QChar(u'0'))));
    }
    EXPECT_EQ(textos, 30);
}

TEST_F(CicloProducaoTest, KeyLists) {
    LimpaClausulaIn(9);
    LimpaClausulaIn(9);  // an empty list clears without error
    // The type of the value picks the column: a double goes to numero, a string to caracter and a
    // date with time to data, with the other two left null.
    InsereClausulaIn(9, QVariant(1234.0));
    InsereClausulaIn(9, QVariant(QStringLiteral("texto")));
    InsereClausulaIn(9, QVariant(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 58))));
    // A null, a 64-bit integer and a boolean have no column and are refused. Callers with integer
    // ids have to pass them as double.
    EXPECT_THROW(InsereClausulaIn(9, QVariant()), KorvaException);
    EXPECT_THROW(InsereClausulaIn(9, QVariant(qint64(5))), KorvaException);
    EXPECT_THROW(InsereClausulaIn(9, QVariant(true)), KorvaException);
    db::Query q;
    q.setSql(
        "select coalesce(numero::text, '-') || '|' || coalesce(data::text, '-') || '|' || coalesce(caracter, '-') as r "
        "from korva.clausula_in where chave = 9 order by 1");
    q.open();
    QStringList linhas;
    for (; !q.eof(); q.next()) linhas.append(q.fieldByName("r").asString());
    EXPECT_EQ(linhas, (QStringList{"-|-|texto", "-|2026-12-15 23:59:58|-", "1234|-|-"}));
    // EXPECT_THROW above proves that the exception comes but does not show its text, so it is
    // caught again to compare the message.
    try {
        InsereClausulaIn(9, QVariant());
    } catch (const KorvaException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tipo de dado inválido!"));
    }
}

// The order list of a box replaces the last box's in one statement; other keys stay.
TEST_F(CicloProducaoTest, AKeyListIsReplacedWhole) {
    // Lists a key's numbers in ascending order, so the order of storage does not matter.
    // string_agg gives null when there are no rows, which coalesce turns into an empty text.
    const auto lista = [](int chave) {
        db::Query q;
        q.setSql(
            "select coalesce(string_agg(numero::text, ',' order by numero), '') as r from korva.clausula_in "
            "where chave = :chave");
        q.paramByName("chave").setInteger(chave);
        q.open();
        return q.fieldByName("r").asString();
    };
    LimpaClausulaIn(9);
    LimpaClausulaIn(8);
    // A row under a neighbouring key, checked after each replacement to show that only key 9 is
    // rewritten.
    InsereClausulaIn(8, QVariant(77.0));
    struct Caso {
        QList<double> numeros;
        QString esperado;
    };
    // The lists build on one another: the second is shorter, so a row left from the first would
    // show. Fractions and repeated numbers are kept as given, and an empty list leaves the key
    // with no rows.
    const Caso casos[] = {{{300001, 300002}, "300001,300002"},
                          {{300002}, "300002"},
                          {{12.5, 300002, 300002}, "12.5,300002,300002"},
                          {{}, ""}};
    for (const Caso& caso : casos) {
        PreencheClausulaIn(9, caso.numeros);
        EXPECT_EQ(lista(9), caso.esperado);
        EXPECT_EQ(lista(8), "77");
    }
}

TEST_F(CicloProducaoTest, LotFieldsBelongToTheirOwnBox) {
    ordem(5001, hoje(), 1);
    ordem(5002, hoje(), 1, 101);
    // Item 50010 is the one of order 5001, by the times-ten rule of ordem(). The item of order
    // 5002 is left without a lot parameter.
    plant().exec(
        "insert into korva_pcp.parametro_lote (id_parametro_lote, numero_lote, operacao_lote) values (31, 77, 'RP');"
        "update korva_pcp.item_tabela_pcp set id_parametro_lote = 31 where id_item_tabela_pcp = 50010");
    TThreadLeitura& t = leitura();
    EXPECT_EQ(verificar(quadro("000101010", "1010000001", "05", "18500")), QString());
    EXPECT_EQ(t.parametro_lote, 31.0);
    EXPECT_EQ(t.operacao_lote, QStringLiteral("RP"));
    EXPECT_EQ(t.numero_lote, QStringLiteral("77"));
    // The next box's item has no lot parameter: nothing of the lot above stays with it.
    EXPECT_EQ(verificar(quadro("000101030", "1010000100", "05", "10750")), QString());
    EXPECT_EQ(t.numero_op, QStringLiteral("5002"));
    EXPECT_EQ(t.parametro_lote, 0.0);
    EXPECT_EQ(t.operacao_lote, QString());
    EXPECT_EQ(t.numero_lote, QString());
}

TEST_F(CicloProducaoTest, AProductWithoutDetailsOnItsOrderFailsAsItsOwnBox) {
    ordem(5001, hoje(), 1);
    ordem(5002, hoje(), 1, 101);
    // A good box first, so that the thread holds product 100's details and order 5001 when the
    // failing one arrives.
    EXPECT_EQ(verificar(quadro("000101010", "1010000001", "05", "18500")), QString());
    // Neither the product's line of goods nor its order is of the line's origin: no details.
    plant().exec(
        "update korva_ven.produto set id_linha = null where sequencial_produto = 101;"
        "update korva_pcp.tabela_pcp set origem = 'Z' where id_tabela_pcp = 5002");
    // The box's net 17.65 kg is also far above product 101's band, yet the result is error 6:
    // missing details end the cycle before the weight is judged.
    EXPECT_EQ(verificar(quadro("000101030", "1010000100", "05", "18500")), erro(6));
    // The order was found even though the details were not, and it is this box's order, not the
    // 5001 of the box before.
    EXPECT_EQ(leitura().numero_op, QStringLiteral("5002"));
    // Products are filled once for the suite, so the change has to be undone here. The altered
    // order needs no repair, as SetUp deletes orders.
    plant().exec(
        "update korva_ven.produto set id_linha = (select id_linha from korva_ven.produto "
        "where sequencial_produto = 100) where sequencial_produto = 101");
}

TEST_F(CicloProducaoTest, OrderStorageOfALineOfProcessREIsNoError) {
    plant().exec("update korva_pcp.linha_producao set tipo_processo = 'RE', codigo_almoxarifado_producao = null");
    thread.reset();
    // No order is looked up for process "RE": the box fails as a box, the thread goes on.
    EXPECT_EQ(verificar(quadro("000101010", "1010000001", "05", "18500")), erro(6));
    // A null storage code reads as zero instead of raising an error.
    EXPECT_EQ(leitura().codigo_almoxarifado, 0.0);
}

TEST_F(CicloProducaoTest, TwoStationsResolvingOrdersAtOnceEachGetTheirOwn) {
    ordem(5001, hoje(), 1);
    ordem(5002, hoje(), 1, 101);
    TThreadLeitura& a = leitura();
    TDadosEstacao dados;
    {
        db::Query q;
        q.setSql("select l.* from korva_pcp.linha_producao l where id_linha_producao = 1");
        q.open();
        dados.linha = q.registro();
    }
    dados.processo.insert("id_processo", 0);
    dados.nomeEstacao = "ESTACAO02";
    // Each station has its own state and thread object, while the window and the queries object
    // are shared, so anything a query keeps between calls is exposed to both.
    TThreadLeitura b(janela, std::make_shared<TEstadoEstacao>(), consultas, dados);
    // Both on the one shared connection, as two stations of one host are.
    const auto rodar = [](TThreadLeitura& t, const QString& frame, const QString& op, std::atomic<int>& erradas) {
        // Repeats the cycle many times so that the two threads overlap. It calls the steps itself
        // because verificar() works only on the fixture's own thread object.
        for (int i = 0; i < 250; ++i) {
            t.LimparDadosLeitura();
            t.FRetorno = frame;
            t.VerificarCaixa();
            // Each station sends a different product, so an answer meant for the other shows up as
            // a wrong order or an error. Misses are counted here and asserted after both threads
            // have joined.
            if (!t.vERRO.isEmpty() || t.numero_op != op) ++erradas;
        }
    };
    std::atomic<int> erradasA{0};
    std::atomic<int> erradasB{0};
    std::thread ta([&] { rodar(a, quadro("000101010", "1010000001", "05", "18500"), "5001", erradasA); });
    std::thread tb([&] { rodar(b, quadro("000101030", "1010000100", "05", "10750"), "5002", erradasB); });
    ta.join();
    tb.join();
    EXPECT_EQ(erradasA.load(), 0);
    EXPECT_EQ(erradasB.load(), 0);
}

}  // namespace
