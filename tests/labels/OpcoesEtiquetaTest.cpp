// The label job's request options on a plant database, through real threads and the virtual
// printer: validation, a manual entry lot and its cancellation codes, the lot a box replaces,
// slaughter-lot shares, shelves, second copies and slaughter registrations.
#include <functional>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include "Esperar.h"
#include "ImpressoraVirtual.h"
#include "MessageRecorder.h"
#include "PlantBuilder.h"
#include "TestDatabase.h"
#include "labels/U_GeraEtiquetaProducao.h"
#include "labels/U_RastreioOrigem.h"
#include "module/ProducaoAutomatizada.h"
#include "module/U_Datamodule_Library.h"
#include "platform/db/Query.h"

namespace {

/// Company 1 on workstation ESTACAO01: line 1 (deboning), product 100 (code 101010, material 5,
/// warehouse 3), order 1000 with item 10000, lot number 5, layout 1 (a ZPL template that prints the
/// box number) and layout 2 (a record layout that prints the box number as a line).
class OpcoesEtiquetaTest : public ::testing::Test {
protected:
    // Runs once for all the tests, so they share one database. Whatever a test inserts or updates
    // stays for the tests after it unless it restores it, which is why so many of them end with
    // clean-up SQL.
    static void SetUpTestSuite() {
        // qgetenv returns a null array when the variable is not set and an empty one when it is
        // set to nothing. TearDownTestSuite relies on that difference to unset the variable or put
        // its value back.
        s_clientName = qgetenv("ClientName");
        qputenv("ClientName", "ESTACAO01");
        s_plant = std::make_unique<TestDatabase>();
        modulo::IniciarModulo();
        // From here the module works on a connection that s_plant opened, so the module must be
        // finished before s_plant is destroyed.
        DataModule_Library->Database1.adoptHandle(s_plant->connect());
        PlantBuilder b(*s_plant);
        b.empresa({});
        b.parametros({});
        b.linha({});
        b.linha({.id = 2, .descricao = QStringLiteral("Abate"), .tipoProcesso = QStringLiteral("M")});
        b.produto({});
        // Scheduled for the current day, the same day pedido() uses as the production date.
        b.ordem({.programacao = QDate::currentDate()});
        b.item({});
        b.estacao({});
        DataModule_Library->SetEmpresa(1);
        // Layout 1 carries its own template, in which the CAIXA column of its query replaces the
        // <<CAIXA>> mark. Layout 2 has no template; its text comes from the layout_exp_registro
        // and layout_exp_campo rows, so a test picks the printing path through the layout number.
        // Only language 1 gets a product description, which the language checks depend on.
        s_plant->exec(
            "insert into korva_mat.almoxarifado (codigo_almoxarifado, codigo_empresa) values (3, 1);"
            "insert into korva_mat.material (codigo_material, codigo_almoxarifado) values (5, 3);"
            "update korva_ven.produto set codigo_material = 5, codigo_almoxarifado = 3 where sequencial_produto = 100;"
            "insert into korva_pcp.parametro_lote (id_parametro_lote, numero_lote) values (1, 5);"
            "insert into korva_ven.produto_pcp (sequencial_produto, id_idioma, descricao) values (100, 1, 'Picanha');"
            "insert into korva_pcp.motivo_segunda_via values (1, 'Etiqueta danificada');"
            "insert into korva_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql, layout_etiqueta) "
            "values (1, 'Caixa', 1, 1, 'select :NUMERO_CAIXA as CAIXA from dual', '^XA^FD<<CAIXA>>^FS^XZ'),"
            "       (2, 'Caixa em registros', 1, 0, 'select :NUMERO_CAIXA as CAIXA from dual', null);"
            "insert into korva_ven.layout_exp_registro values (201, 2, 1, 0);"
            "insert into korva_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, "
            "conteudo) values (201, 201, 1, 'caixa', 'V', 'CAIXA')");
    }
    // The order matters: the module still uses the connection of s_plant, so it ends first, then
    // the database goes, and the environment is restored last.
    static void TearDownTestSuite() {
        modulo::FinalizarModulo();
        s_plant.reset();
        if (s_clientName.isNull())
            qunsetenv("ClientName");
        else
            qputenv("ClientName", s_clientName);
    }
    // A fatal assertion in SetUp keeps the test body from running, so no test starts without its
    // folder or its printer.
    void SetUp() override {
        ASSERT_TRUE(m_pasta.isValid());
        ASSERT_TRUE(impressora.erro().isEmpty()) << impressora.erro().toStdString();
        // The folder is new for each test, because googletest builds a new fixture object per
        // test; files of one test are not there for the next.
        qputenv("KORVA_PASTA_ETIQUETAS", QFile::encodeName(m_pasta.path()));
        // The recorder is a single instance for the whole process, and the tests compare its
        // complete list of texts, so messages of an earlier test have to go.
        MessageRecorder::instance().clear();
    }
    void TearDown() override { qunsetenv("KORVA_PASTA_ETIQUETAS"); }

    static TestDatabase& plant() { return *s_plant; }
    // Takes the day from the database instead of the local clock, so that the dates in a label and
    // those computed in SQL come from the same source.
    static QDate hoje() { return plant().scalar("select korva.sysdate()::date").toDate(); }
    // Joins the first column of all rows with '|'. A query without rows gives an empty string,
    // which the shelf test uses to mean that no position took the box.
    static QString texto(const QString& sql) { return plant().column(sql).join(u'|'); }

    /// A box of product 100 on order 1000 that passes every check it is asked for.
    TEtiqueta pedido(const QString& caixa) {
        // Tests start from this label and spoil or extend one thing at a time. The validation
        // switches are left at their defaults, so a case that wants an optional check turns on its
        // own switch along with the value to be checked.
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = caixa;
        e.idLayoutImpressao = 1;
        e.portaImpressora = impressora.endereco();
        e.idLinhaProducao = 1;
        e.origemProcessoLinha = QStringLiteral("D");
        e.idTabelaPcp = 1000.0;
        e.idItemTabelaPcp = 10000.0;
        e.numeroLote = 5;
        e.idParametroLote = 1;
        e.sequencialProduto = 100;
        e.codigoProduto = QStringLiteral("101010");
        e.qtdPC = 10;
        // The three weights agree: 18 net plus 1.2 of tare is 19.2 gross.
        e.pesoLiquido = 18;
        e.pesoBruto = 19.2;
        e.tara = 1.2;
        e.idIdioma = 1.0;
        e.codigoEmpresa = 1.0;
        e.nomeTerminal = QStringLiteral("ESTACAO01");
        e.dataProducao = QDateTime(hoje(), QTime(0, 0));
        e.dataImpressa = e.dataProducao;
        // Thirty days after production; the entry-lot test reads this difference back as 30.
        e.dataValidade = QDateTime(hoje().addDays(30), QTime(0, 0));
        return e;
    }

    /// Runs a job to its end as a requester does.
    static std::unique_ptr<TGeraEtiquetaTesteira> rodar(const TEtiqueta& e) {
        // Waits first for the job to report its end, then for its thread, so that the caller reads
        // the final label, the error and the cancellation reason when nothing writes to them any
        // more.
        auto job = TGeraEtiquetaTesteira::CriarEtq(e, false);
        esperar([&] { return job->processoTerminado(); }, kGuardaMs);
        job->wait();
        return job;
    }

    // Tries the mutex of the label jobs without blocking. The temporary lock is released at the
    // end of the expression, so asking does not keep it. The calling thread must not hold the
    // mutex already, since try_lock on a std::mutex one owns is undefined.
    static bool travaLivre() {
        return std::unique_lock<std::mutex>(SecaoCriticaEtiquetas(), std::try_to_lock).owns_lock();
    }

    QTemporaryDir m_pasta;
    // The printer belongs to the fixture object, so every test has its own and starts with no
    // labels in it. Tests that need a refusing printer create a second one.
    ImpressoraVirtual impressora;
    static std::unique_ptr<TestDatabase> s_plant;
    static QByteArray s_clientName;
};

std::unique_ptr<TestDatabase> OpcoesEtiquetaTest::s_plant;
QByteArray OpcoesEtiquetaTest::s_clientName;

// The day format in which the job's messages quote dates.
QString dia(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Each case spoils one valid box, runs a job that only validates, and compares the single message
// expected, with its font size and error sound. Cases that expect no message check that a limit is
// inclusive or that a check is skipped.
TEST_F(OpcoesEtiquetaTest, EachValidationCheckFailsWithItsMessageOrPasses) {
    struct Caso {
        const char* nome;
        std::function<void(TEtiqueta&)> ajustar;
        QString antes;     // fixture SQL before the job
        QString depois;    // fixture SQL that puts the plant back
        QString mensagem;  // empty: the label passes
        // Font size of the message; it is not looked at when the label passes.
        int tamanho = 0;
    };
    // The messages break their lines with a bare carriage return, not with a newline.
    const QString cr = QStringLiteral("\r");
    const QDate d = hoje();
    // In the first two cases the box has 10 pieces. With no deboning weighing the balance is 0 and
    // the box fails; three weighings at 4 pieces each leave 12, so the same 10 pass.
    const QList<Caso> casos{
        {"pieces beyond the raw material",
         [](TEtiqueta& e) { e.validaPcPrdRastreabilidade = true; },
         {},
         {},
         "Rastreabilidade Ativada para esta OP!" + cr + cr +
             QString::fromUtf8("Quantidade de Peças informada (10) ultrapassou a quantidade restante possível(0) em "
                               "Relação a Matéria Prima que Entrou na Produção!"),
         18},
        {"pieces within the raw material",
         [](TEtiqueta& e) { e.validaPcPrdRastreabilidade = true; },
         "update korva_pcp.item_tabela_pcp set fator_rastreabilidade_desossa = 4 where id_item_tabela_pcp = 10000;"
         "insert into korva_pcp.ordem_producao values (1, 1000, 1);"
         "insert into korva_pec.pesagem_desossa (id_ordem_producao, sequencial_produto, peso) "
         "values (1, 100, 20), (1, 100, 21), (1, 100, 22)",
         "delete from korva_pec.pesagem_desossa; delete from korva_pcp.ordem_producao;"
         "update korva_pcp.item_tabela_pcp set fator_rastreabilidade_desossa = null",
         {}},
        {"T line without its factory code",
         [](TEtiqueta& e) {
             // The factory code stays empty because pedido() does not set it, and the message ends
             // with the number of the production line, 1.
             e.origemProcessoLinha = QStringLiteral("T");
             e.imprimeCodigoFabricaCodBar = true;
         },
         {},
         {},
         QString::fromUtf8("É necessário parametrizar o Código de Fábrica no Cadastro de Linhas de Produção! Linha "
                           "código => 1"),
         20},
        {"T line with its factory code skips the order checks",
         [](TEtiqueta& e) {
             e.origemProcessoLinha = QStringLiteral("T");
             e.imprimeCodigoFabricaCodBar = true;
             e.codigoFabricaCodBar = QStringLiteral("7");
             // Order 999 does not exist and makes a D line fail in the case below. That this label
             // passes shows that the order is not looked up for a T line.
             e.idTabelaPcp = 999.0;
         },
         {},
         {},
         {}},
        {"order missing",
         [](TEtiqueta& e) { e.idTabelaPcp = 999.0; },
         {},
         {},
         QString::fromUtf8("Ordem de Produção não informada!") + cr + QString::fromUtf8("É necessário Informar!"),
         24},
        {"lot missing", [](TEtiqueta& e) { e.numeroLote = 77; }, {}, {}, "Informe o Lote!", 35},
        {"product missing",
         [](TEtiqueta& e) { e.codigoProduto = QStringLiteral("  "); },
         {},
         {},
         "Informe o Produto!",
         35},
        {"no pieces, on a paused item", [](TEtiqueta& e) { e.qtdPC = 0; },
         "update korva_pcp.item_tabela_pcp set situacao = 'P'", "update korva_pcp.item_tabela_pcp set situacao = 'A'",
         QString::fromUtf8("Informe a Quantidade de Peças!"), 35},
        {"negative tare",
         [](TEtiqueta& e) {
             // The tare is only judged with this switch on; -0.1 is just below the limit of zero.
             e.validaTara = true;
             e.tara = -0.1;
         },
         {},
         {},
         QString::fromUtf8("Tara inválida, não pode ser negativa!"),
         30},
        {"zero weight",
         [](TEtiqueta& e) {
             // Zero is refused when validaPeso is on.
             e.validaPeso = true;
             e.pesoLiquido = 0;
         },
         {},
         {},
         QString::fromUtf8("Peso inválido!") + cr + "Peso 0(zerado)!",
         30},
        {"fewest pieces",
         [](TEtiqueta& e) {
             // The box has 10 pieces, two short of the minimum of 12.
             e.validaQtdMinima = true;
             e.qtdPcMinima = 12;
         },
         {},
         {},
         QString::fromUtf8("Quantidade inferior à quantidade mínima exigida para cada caixa!") + cr +
             QString::fromUtf8("( Mínimo: 12 )"),
         20},
        {"most pieces",
         [](TEtiqueta& e) {
             // The 10 pieces of the box are two over the maximum of 8.
             e.validaQtdMaxima = true;
             e.qtdPcMaxima = 8;
         },
         {},
         {},
         QString::fromUtf8("Quantidade superior à quantidade máxima permitida para cada caixa! ( Máximo: 8 )"),
         20},
        {"paused item", [](TEtiqueta&) {}, "update korva_pcp.item_tabela_pcp set situacao = 'P'",
         "update korva_pcp.item_tabela_pcp set situacao = 'A'", "Item em Pausa!", 35},
        {"concluded item", [](TEtiqueta&) {}, "update korva_pcp.item_tabela_pcp set situacao = 'C'",
         "update korva_pcp.item_tabela_pcp set situacao = 'A'", QString::fromUtf8("Item já concluído!"), 35},
        {"manual production entry", [](TEtiqueta&) {}, "update korva_pcp.item_tabela_pcp set quantidade_produzida = 5",
         "update korva_pcp.item_tabela_pcp set quantidade_produzida = 0",
         QString::fromUtf8("Operação não permitida! Já existe lançamento de produção manual para este produto 101010 e "
                           "OP 1000 !"),
         18},
        {"language without a description",
         [](TEtiqueta& e) {
             // Product 100 has a description in language 1 only, so language 2 finds none.
             e.validaIdiomaProduto = true;
             e.idIdioma = 2.0;
         },
         {},
         {},
         QString::fromUtf8("Idioma não cadastrado para o produto selecionado!"),
         20},
        {"a language that is no number is no language",
         [](TEtiqueta& e) {
             // Pasted into a query as it stands, this text would make the condition true for every
             // row and the label would pass. The expected result is that of a language without a
             // description.
             e.validaIdiomaProduto = true;
             e.idIdioma = QStringLiteral("1 or 1 = 1");
         },
         {},
         {},
         QString::fromUtf8("Idioma não cadastrado para o produto selecionado!"),
         20},
        {"weight out of range",
         [](TEtiqueta& e) {
             // The box weighs 18 kg, above the 15.5 kg limit. The message shows both limits with
             // three decimals and a decimal comma.
             e.validaPesoMinimoMaximo = true;
             e.pesoMinimo = 10;
             e.pesoMaximo = 15.5;
         },
         {},
         {},
         QString::fromUtf8("Peso inválido!") + cr + "Deve estar entre 10,000 Kg e 15,500 Kg",
         23},
        {"production date beyond the stock horizon",
         [d](TEtiqueta& e) {
             // The parameter row allows 3 days ahead. Four days ahead fails, and the message
             // quotes both the refused date and the last one accepted, today plus 3.
             e.validarDataValidade = true;
             e.dataProducao = QDateTime(d.addDays(4), QTime(0, 0));
         },
         "insert into korva_mat.parametro_materiais values (1, 3)", "delete from korva_mat.parametro_materiais",
         QString::fromUtf8("Data de Produção(%1) inválida!!").arg(dia(d.addDays(4))) + cr +
             QString::fromUtf8("A maior data possível setada nos parâmetros de Materiais (parâmetro \"Dias Futuro "
                               "Estoque\") é %1.")
                 .arg(dia(d.addDays(3))) +
             cr + QString::fromUtf8("Altere o parâmetro ou modifique a data de produção na Ordem de Produção."),
         20},
        {"production date on the stock horizon",
         [d](TEtiqueta& e) {
             // Exactly 3 days ahead still passes: the horizon itself belongs to the accepted
             // range.
             e.validarDataValidade = true;
             e.dataProducao = QDateTime(d.addDays(3), QTime(0, 0));
         },
         "insert into korva_mat.parametro_materiais values (1, 3)",
         "delete from korva_mat.parametro_materiais",
         {}},
        {"expired today at midnight, also on a reprocessing that skips the order checks",
         [d](TEtiqueta& e) {
             // With the RP operation the missing order 999 raises no message, yet the expiry date
             // is still judged. A validity of today at midnight already counts as expired.
             e.operacaoProcessoTela = QStringLiteral("RP");
             e.idTabelaPcp = 999.0;
             e.dataValidade = QDateTime(d, QTime(0, 0));
         },
         {},
         {},
         QString::fromUtf8("Data de Validade(%1) inválida!!").arg(dia(d)),
         20},
        {"order not started",
         [](TEtiqueta& e) { e.utilizaRendimento = true; },
         {},
         {},
         QString::fromUtf8("Ordem de Produção não Iniciada pelo Controle de Produção!"),
         25},
        {"yield without its parameter",
         [](TEtiqueta& e) {
             // The switch alone stops at the message that the order was not started, as the case
             // above shows. The open history row, begun an hour ago, gets the job past that point
             // to the lookup of the yield parameter, which product 100 does not have.
             e.utilizaRendimento = true;
             e.producao = 1;
         },
         "insert into korva_pcp.historico_horas_tabela_pcp (id_historico_horas_tabela_pcp, id_tabela_pcp, data_inicio) "
         "values (1, 1000, localtimestamp - interval '1 hour')",
         "delete from korva_pcp.historico_horas_tabela_pcp",
         "Rendimento ativado!!!" + cr +
             QString::fromUtf8("Produto 101010 não possui \"parâmetro de rendimento\" cadastrado.") + cr +
             "Processo abortado!",
         25},
        {"traced raw material short", [](TEtiqueta& e) { e.idRastreioOrigem = 700.0; },
         QStringLiteral("insert into korva_ven.recepcao_produto values (70, 1, '%1');"
                        "insert into korva_pcp.recepcao_item_rastreado values (700, 70, 100, 0);"
                        "insert into korva_pcp.lote_entrada (id_lote_entrada, id_rastreio_origem, peso, "
                        "id_item_recepcao_produto) values (9001, 700, 10, 1);"
                        "insert into korva_pcp.lote_entrada (id_lote_entrada, id_rastreio_origem, peso, id_tabela_pcp) "
                        "values (9002, 700, 5, 1000)")
             .arg(d.toString(Qt::ISODate)),
         "with v as (select set_config('pkg_lote_entrada.v_cancelando_impressao', '1', true)) "
         "delete from korva_pcp.lote_entrada where id_lote_entrada in (9001, 9002) and exists (select 1 from v);"
         "delete from korva_pcp.lote_entrada_cancelado;"
         "delete from korva_pcp.recepcao_item_rastreado; delete from korva_ven.recepcao_produto",
         QString::fromUtf8("Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: 10,00 Kg, Quantidade "
                           "Produzida 5,00 Kg. Ordem de Recebimento 70 de %1 ID. Rastreio: 700")
             .arg(dia(d)),
         18},
        {"traced item without lots",
         [](TEtiqueta& e) { e.idRastreioOrigem = 700.0; },
         QStringLiteral("insert into korva_ven.recepcao_produto values (70, 1, '%1');"
                        "insert into korva_pcp.recepcao_item_rastreado values (700, 70, 100, 0)")
             .arg(d.toString(Qt::ISODate)),
         "delete from korva_pcp.recepcao_item_rastreado; delete from korva_ven.recepcao_produto",
         {}},
    };
    // The traced raw material case works out as follows: 10 kg were received and 5 kg produced, so
    // 5 kg remain and the 18 kg box does not fit. With the traced item but no entry lots there is
    // no balance to compare, and the box passes.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MessageRecorder::instance().clear();
        if (!c.antes.isEmpty()) plant().exec(c.antes);
        TEtiqueta e = pedido(QStringLiteral("V-1"));
        // Validation on and printing off: the job stops after the checks, so any message comes
        // from them.
        e.validaTesteira = true;
        e.imprimeTesteira = false;
        // Applied after the common settings, so a case has the last word on every field.
        c.ajustar(e);
        auto job = rodar(e);
        // The plant is put back before anything is compared. The ASSERT below leaves the whole
        // test when it fails, and a restore placed after it would then be skipped, with the change
        // still there for the tests that follow.
        if (!c.depois.isEmpty()) plant().exec(c.depois);
        EXPECT_EQ(job->etiquetaFinal().retornoValidacaoTesteira, c.mensagem.isEmpty());
        // A refused validation is a normal result of the job, reported in the label, and not an
        // error that ended it.
        EXPECT_TRUE(job->erroFinal().isEmpty()) << job->erroFinal().toStdString();
        if (c.mensagem.isEmpty()) {
            EXPECT_TRUE(MessageRecorder::instance().texts().isEmpty())
                << MessageRecorder::instance().texts().join(u'/').toStdString();
        } else {
            // Compares the whole list, so a second message would fail too. It has to be an ASSERT
            // because the next lines read the front of the list, which must not be empty.
            ASSERT_EQ(MessageRecorder::instance().texts(), QStringList{c.mensagem});
            EXPECT_EQ(MessageRecorder::instance().messages().front().fontSize, c.tamanho);
            EXPECT_TRUE(MessageRecorder::instance().messages().front().errorSound);
        }
    }
    // A failed validation registers and prints nothing.
    EXPECT_EQ(plant().scalar("select count(*) from korva_pcp.lote_entrada").toInt(), 0);
}

// Validation writes to the plant here: it changes the item's status from A to C once the produced
// weight goes over the planned quantity plus its tolerance.
TEST_F(OpcoesEtiquetaTest, AGenericOrderItemClosesOnceTheBoxPassesItsTolerance) {
    plant().exec(
        "update korva_pcp.item_tabela_pcp set quantidade_produzir = 100, tolerancia = 10 where id_item_tabela_pcp = "
        "10000;"
        "insert into korva_pcp.lote_entrada (id_lote_entrada, id_tabela_pcp, id_item_tabela_pcp, sequencial_produto, "
        "peso) values (9101, 1000, 10000, 100, 105)");
    // The limit is 100 plus 10, or 110, and 105 is already registered. A box of 4 makes 109 and
    // leaves the item open; a box of 6 makes 111 and closes it. These jobs register no lot, so the
    // second sum starts from 105 again.
    for (const auto& [peso, situacao] : {std::pair{4.0, "A"}, std::pair{6.0, "C"}}) {
        TEtiqueta e = pedido(QStringLiteral("G-1"));
        e.validaTesteira = true;
        e.imprimeTesteira = false;
        // Marks the order as generic, the kind of order this closing is tested for.
        e.OrdemProducaoGenerica = true;
        e.pesoLiquido = peso;
        auto job = rodar(e);
        EXPECT_TRUE(job->etiquetaFinal().retornoValidacaoTesteira);
        EXPECT_EQ(texto("select situacao from korva_pcp.item_tabela_pcp where id_item_tabela_pcp = 10000"),
                  QString::fromLatin1(situacao))
            << peso;
    }
    // The delete runs with a session setting switched on for its transaction only. PostgreSQL does
    // not run a plain SELECT in a WITH clause that nobody refers to, so the exists condition is
    // what makes set_config take effect; dropping it would drop the setting. The cancelled-lot
    // table is emptied as well.
    plant().exec(
        "update korva_pcp.item_tabela_pcp set situacao = 'A', quantidade_produzir = 1000, tolerancia = 0;"
        "with v as (select set_config('pkg_lote_entrada.v_cancelando_impressao', '1', true)) "
        "delete from korva_pcp.lote_entrada where id_lote_entrada = 9101 and exists (select 1 from v);"
        "delete from korva_pcp.lote_entrada_cancelado");
}

// Follows one box through everything a registration writes: the entry lot, the
// automatic-production row, the internal labels tied to the lot, and the printed label.
TEST_F(OpcoesEtiquetaTest, AManualBoxIsRegisteredAsItsOwnEntryLot) {
    // A standard weight of 0 and a tracing number of 0 both end up as null in the lot, while 12.5
    // is stored as given.
    struct Caso {
        double pesoPadraoReal;
        QVariant rastreio;
        QString esperado;
    };
    plant().exec("insert into korva_pcp.etiqueta_interna values (31, null), (32, null)");
    // The label receives only a pointer to this query. It is declared outside the loop and rodar()
    // returns after the job's thread has ended, so the query outlives its use.
    db::Query internas(QStringLiteral("Data_Base"));
    internas.setSql(QStringLiteral("select id_etiqueta_interna as ID from korva_pcp.etiqueta_interna order by 1"));
    internas.open();
    int n = 0;
    for (const Caso& c : {Caso{0, QVariant(), "null null"}, Caso{12.5, 0.0, "12.5000 null"}}) {
        const QString caixa = QStringLiteral("M-%1").arg(++n);
        TEtiqueta e = pedido(caixa);
        e.geraLoteEntrada = true;
        e.geraProducaoAutomatica = true;
        e.pesoPadraoReal = c.pesoPadraoReal;
        e.idRastreioOrigem = c.rastreio;
        // These three values meet in the string_plc column: the text ABC, 7 pieces written with
        // two digits, and 12.345 kg written as 12345 grams, which gives ABC%07%12345g.
        e.PreEtiquetasLeitura = QStringLiteral("ABC");
        e.PreEtiquetaQtdePecas = 7;
        e.pesoLiquido = 12.345;
        // The second box passes a null pointer and covers a box without internal labels.
        e.Q_EtiquetaInterna = n == 1 ? &internas : nullptr;
        auto job = rodar(e);
        EXPECT_TRUE(job->etiquetaFoiImpressa());
        EXPECT_TRUE(MessageRecorder::instance().texts().isEmpty());
        // The job hands back the number of the lot it created in its final label; all the queries
        // below depend on it. An empty number would leave them as invalid SQL, hence the ASSERT.
        const QString lote = job->etiquetaFinal().idLoteEntradaGerado.toString();
        ASSERT_FALSE(lote.isEmpty());
        // Reads the lot back as one line of text. The 30 is validity minus production in days, and
        // the last two values are the standard weight and the tracing number of the case.
        EXPECT_EQ(texto("select numero_caixa || ' ' || peso || ' ' || quantidade || ' ' || producao || ' ' || "
                        "sequencial_produto || ' ' || id_tabela_pcp || ' ' || id_item_tabela_pcp || ' ' || "
                        "nome_terminal || ' ' || (data_validade - data_producao) || ' ' || "
                        "coalesce(peso_padrao_real::text, 'null') || ' ' || coalesce(id_rastreio_origem::text, 'null') "
                        "from korva_pcp.lote_entrada where id_lote_entrada = " +
                        lote),
                  caixa + " 12.3450 10 1 100 1000 10000 ESTACAO01 30 " + c.esperado);
        EXPECT_EQ(texto("select string_plc || ' ' || mensagem_erro || ' ' || origem_automatica from "
                        "korva_pcp.producao_automatica where id_lote_entrada = " +
                        lote),
                  QString::fromUtf8("ABC%07%12345g Gerado Lote Entrada (Saída de Produção) 0"));
        // The template comes out with the box number in place of its mark, followed by a carriage
        // return and a newline.
        EXPECT_EQ(impressora.etiquetas(1), QList<QByteArray>{"^XA^FD" + caixa.toUtf8() + "^FS^XZ\r\n"});
        if (n == 1) {
            // Both rows, 31 and 32, now point to the new lot.
            EXPECT_EQ(texto("select count(*) from korva_pcp.etiqueta_interna where id_lote_entrada = " + lote), "2");
        }
    }
}

// Every case registers a lot and then fails in a later step. The lot must disappear from the entry
// lots, stay on record as cancelled with a reason that begins with a two-digit code for the step,
// and leave no shelf position and no lock behind.
TEST_F(OpcoesEtiquetaTest, AFailedStepCancelsTheLotWithItsCode) {
    struct Caso {
        const char* nome;
        std::function<void(TEtiqueta&)> ajustar;
        QString codigo;
        QString mensagem;  // start of the operator's message; empty: none
    };
    // A printer started to refuse its jobs, so that the failure comes at the printing step, after
    // the lot exists.
    ImpressoraVirtual recusa({QStringLiteral("--recusar")});
    ASSERT_TRUE(recusa.erro().isEmpty());
    // Shares its box number with the box of the shelf case, so that this number belongs to two
    // lots.
    plant().exec("insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa) values (9201, 'C-1')");
    const QList<Caso> casos{
        {"the automatic-production row cannot be written",
         [](TEtiqueta& e) {
             e.geraProducaoAutomatica = true;
             // A value too large for the row to be stored, which makes the insert fail when the
             // lot is already registered.
             e.PreEtiquetaID = 1e20;
         },
         "05-Problemas ao gerar Etiqueta Testeira! \r", "Problemas ao gerar Etiqueta Testeira! \r"},
        {"a slaughter-lot share without its slaughter lot",
         [](TEtiqueta& e) {
             e.atualizaLoteAbate = 1;
             // The share has 3 pieces but a null slaughter lot, so it cannot be attached to one.
             e.listaLoteAbate = std::make_shared<QList<TLoteAbate>>(QList<TLoteAbate>{{QVariant(), 3.0}});
         },
         "06-Problemas ao gerar Etiqueta Testeira! \r", "Problemas ao gerar Etiqueta Testeira! \r"},
        {"a shelf step that fails",
         [](TEtiqueta& e) {
             e.atualizaPrateleira = true;
             e.tipoPrateleira = QStringLiteral("A");
             // Replaces the K number given by the loop; the lot registered under it is then the
             // second C-1.
             e.numeroCaixa = QStringLiteral("C-1");  // two lots of this number: which one is not known
         },
         "01-", "Problemas ao gerar Etiqueta Testeira! \r"},
        {"a missing layout", [](TEtiqueta& e) { e.idLayoutImpressao = 999; },
         QString::fromUtf8("03-Verifique a existência do Layout Informado(999)!"),
         QString::fromUtf8("Verifique a existência do Layout Informado(999)!")},
        {"a printer that refuses a template label", [&recusa](TEtiqueta& e) { e.portaImpressora = recusa.endereco(); },
         QString::fromUtf8("04-Falha na impressão"), "Problemas ao abrir"},
        {"a printer that refuses a record label",
         [&recusa](TEtiqueta& e) {
             e.portaImpressora = recusa.endereco();
             // Layout 2 takes the record path, while the case above refuses a template; both must
             // give code 04.
             e.idLayoutImpressao = 2;
         },
         QString::fromUtf8("04-Falha na impressão"), "Problemas ao abrir"},
    };
    // One mixed shelf with a single free position. The check below that no position holds a lot
    // means something only because there is one that could.
    plant().exec(
        "insert into korva_pcp.prateleira values (9, 1, 'A', null); insert into korva_pcp.item_prateleira "
        "values (91, 9, 1, null)");
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MessageRecorder::instance().clear();
        TEtiqueta e = pedido(QStringLiteral("K-%1").arg(++n));
        e.geraLoteEntrada = true;
        // Must follow the common settings, because one case replaces the box number and others the
        // printer or the layout.
        c.ajustar(e);
        auto job = rodar(e);
        // The number remains in the final label even though the lot itself is gone, which lets the
        // test look up the cancelled record.
        const QString lote = job->etiquetaFinal().idLoteEntradaGerado.toString();
        ASSERT_FALSE(lote.isEmpty());
        EXPECT_FALSE(job->etiquetaFoiImpressa());
        EXPECT_TRUE(job->motivoCancelamento().startsWith(c.codigo)) << job->motivoCancelamento().toStdString();
        EXPECT_EQ(texto("select count(*) from korva_pcp.lote_entrada where id_lote_entrada = " + lote), "0");
        // Only the start is compared, the part that holds the code and the fixed text; what
        // follows it is left open.
        EXPECT_TRUE(texto("select motivo from korva_pcp.lote_entrada_cancelado where id_lote_entrada = " + lote)
                        .startsWith(c.codigo));
        EXPECT_EQ(texto("select count(*) from korva_pcp.item_prateleira where id_lote_entrada is not null"), "0");
        ASSERT_FALSE(MessageRecorder::instance().texts().isEmpty());
        EXPECT_TRUE(MessageRecorder::instance().texts().first().startsWith(c.mensagem))
            << MessageRecorder::instance().texts().first().toStdString();
        // A job that failed while holding the mutex would block whoever locks it next, so every
        // way of failing has to release it.
        EXPECT_TRUE(travaLivre());
    }
    // Four of the cases name this accepting printer. They fail before any label goes out, so it
    // must have received nothing.
    EXPECT_TRUE(impressora.etiquetasJaGravadas().isEmpty());
}

// The operator reads the job's messages in the active language; the reason a lot was cancelled is
// recorded in Portuguese whatever that language is.
TEST_F(OpcoesEtiquetaTest, MessagesInTheOperatorsLanguageReasonsRecordedInPortuguese) {
    struct Caso {
        const char* nome;
        double layout;
        QString motivo;
        QString mensagem;
    };
    // Layout 2 exists but is inactive, so it fails with another message than a layout that is
    // missing.
    plant().exec("update korva_ven.layout_exp set ativo = 0 where id_layout_exp = 2");
    const Caso casos[] = {
        {"a missing layout", 999, QString::fromUtf8("03-Verifique a existência do Layout Informado(999)!"),
         QString::fromUtf8("¡Verifique que exista el layout informado(999)!")},
        {"an inactive record layout", 2,
         QString::fromUtf8("03-Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r2 - "),
         QString::fromUtf8("¡El layout informado(2) está inactivo! ¡Por favor, verifique!")},
    };
    // The job is not given this object, yet its messages follow the language chosen here. The
    // choice is therefore shared state that outlives the object.
    TLangDispatcher idiomas;
    idiomas.SetActiveLanguage(2);
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MessageRecorder::instance().clear();
        TEtiqueta e = pedido(QStringLiteral("ES-%1").arg(++n));
        e.geraLoteEntrada = true;
        e.idLayoutImpressao = c.layout;
        auto job = rodar(e);
        const QString lote = job->etiquetaFinal().idLoteEntradaGerado.toString();
        ASSERT_FALSE(lote.isEmpty());
        // The reason has a code and may go on after the expected text, so its start is compared;
        // the operator's message is compared whole.
        EXPECT_TRUE(texto("select motivo from korva_pcp.lote_entrada_cancelado where id_lote_entrada = " + lote)
                        .startsWith(c.motivo));
        ASSERT_FALSE(MessageRecorder::instance().texts().isEmpty());
        EXPECT_EQ(MessageRecorder::instance().texts().first(), c.mensagem);
    }
    // Later tests expect Portuguese messages and an active layout 2, so both are put back.
    idiomas.SetActiveLanguage(1);
    plant().exec("update korva_ven.layout_exp set ativo = 1 where id_layout_exp = 2");
}

// Lot 9300 is the one being replaced. A printed box leaves it flagged and gives it an exit
// movement; a failed label must leave its flags and its movements as they were before the job.
TEST_F(OpcoesEtiquetaTest, ABoxThatReplacesALotRetiresItAndAFailedLabelRestoresIt) {
    ImpressoraVirtual recusa({QStringLiteral("--recusar")});
    ASSERT_TRUE(recusa.erro().isEmpty());
    struct Caso {
        const char* nome;
        bool geraLote;
        bool imprime;
        QString anterior;    // reprocessamento cancelado of lot 9300 after the job
        QString movimentos;  // its movements after the job
    };
    // A record layout that does not print cancels the box's lot ("04-"), which restores a lot the
    // job retired and no other.
    for (const Caso& c : {Caso{"printed", true, true, "1 1", "E S"}, Caso{"not printed", true, false, "0 0", "E"},
                          Caso{"no lot of its own, not printed", false, false, "0 0", "E"}}) {
        SCOPED_TRACE(c.nome);
        // The old lot is built again for every pass, with an entry movement of 17 kg in warehouse
        // 3, so that the first movement is always E.
        plant().exec(
            "insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, "
            "data_producao) values (9300, 'R-0', 100, 17, current_date);"
            "select korva_pcp.pkg_conta_corrente_lote_incluir(9300, null, null, null, null, null, 100, 3, 'R-0', "
            "current_date, 17, 9300, null, null, null, 'E', 0)");
        TEtiqueta e = pedido(QStringLiteral("R-1"));
        e.geraLoteEntrada = c.geraLote;
        // These two fields make the box a reprocessing of lot 9300. In the last case they are set
        // without a new lot, and lot 9300 must stay untouched.
        e.reprocessamento = 1;
        e.idLoteAnteriorRep = 9300.0;
        if (!c.imprime) {
            // The box fails at the printer, on the record path, after the old lot has been dealt
            // with.
            e.portaImpressora = recusa.endereco();
            e.idLayoutImpressao = 2;
        }
        auto job = rodar(e);
        EXPECT_EQ(job->etiquetaFoiImpressa(), c.imprime);
        EXPECT_EQ(texto("select reprocessamento || ' ' || cancelado from korva_pcp.lote_entrada "
                        "where id_lote_entrada = 9300"),
                  c.anterior);
        // Ordered by number, so a retired lot reads E S: the original entry, then the exit.
        // Without a printed box only E remains.
        EXPECT_EQ(plant()
                      .column("select entrada_saida from korva_pcp.conta_corrente_lote where id_lote_entrada = 9300 "
                              "order by id_conta_corrente_lote")
                      .join(u' '),
                  c.movimentos);
        if (c.imprime) {
            // The exit takes the warehouse, the weight and the number of the old lot: 17 kg and
            // R-0, not the 18 kg and R-1 of the new box. The query names no lot, so it also shows
            // that this is the only exit in the table.
            EXPECT_EQ(texto("select codigo_almoxarifado || ' ' || peso || ' ' || numero_caixa from "
                            "korva_pcp.conta_corrente_lote where entrada_saida = 'S'"),
                      "3 17.0000 R-0");
        }
        // Empties the tables of all lots and not just of lot 9300, since the box may have left its
        // own and the next pass inserts number 9300 again. The exists condition makes the setting
        // take effect before the delete.
        plant().exec(
            "delete from korva_pcp.conta_corrente_lote;"
            "with v as (select set_config('pkg_lote_entrada.v_cancelando_impressao', '1', true)) "
            "delete from korva_pcp.lote_entrada where exists (select 1 from v);"
            "delete from korva_pcp.lote_entrada_cancelado");
        // The printed label is of no interest here and is only taken off the printer.
        impressora.etiquetasJaGravadas();
    }
}

// Three shares go in and two rows come out, because shares of the same slaughter lot are added
// together.
TEST_F(OpcoesEtiquetaTest, SlaughterLotSharesOfTheSameLotAreMerged) {
    // Reading the sequence with nextval uses up a value itself, so the job's first value is this
    // one plus 1, and after three shares the sequence stands at this one plus 3.
    const double antes = plant().scalar("select nextval('korva_pcp.sq_lote_entrada_lote_abate')").toDouble();
    TEtiqueta e = pedido(QStringLiteral("A-1"));
    e.geraLoteEntrada = true;
    e.atualizaLoteAbate = 1;
    // Lot 41 appears twice, apart from each other, with 3 and 2 pieces, and must end as one row of
    // 5; lot 42 keeps its 4.
    e.listaLoteAbate = std::make_shared<QList<TLoteAbate>>(QList<TLoteAbate>{{41.0, 3.0}, {42.0, 4.0}, {41.0, 2.0}});
    auto job = rodar(e);
    EXPECT_TRUE(job->etiquetaFoiImpressa());
    const QString lote = job->etiquetaFinal().idLoteEntradaGerado.toString();
    EXPECT_EQ(plant().column("select id_lote_abate || ':' || quantidade_peca from korva_pcp.lote_entrada_lote_abate "
                             "where id_lote_entrada = " +
                             lote + " order by id_lote_abate"),
              (QStringList{"41:5", "42:4"}));
    // A value is drawn for every share, also for the one merged into an existing row.
    EXPECT_EQ(plant().scalar("select last_value from korva_pcp.sq_lote_entrada_lote_abate").toDouble(), antes + 3);
    // The job consumed the list.
    EXPECT_FALSE(job->etiquetaFinal().listaLoteAbate);
}

// A box goes to the first shelf by aisle, one level above the highest level in use on any shelf.
// Only when the last level of some shelf is taken does the search turn to gaps lower down.
TEST_F(OpcoesEtiquetaTest, AShelfFillsItsLowestGapOnlyWhileSomeShelfIsFull) {
    struct Caso {
        const char* nome;
        QString tipo;
        QString ocupadas;  // id_item_prateleira already holding a lot
        QString esperada;  // the position that takes the box; empty: none
    };
    // Product shelves: 1 in aisle B, 2 in aisle A, three levels each; mixed shelf 3 in aisle C.
    plant().exec(
        "insert into korva_pcp.prateleira values (1, 1, 'B', 100), (2, 2, 'A', 100), (3, 3, 'C', null);"
        "insert into korva_pcp.item_prateleira values (11, 1, 1, null), (12, 1, 2, null), (13, 1, 3, null),"
        "(21, 2, 1, null), (22, 2, 2, null), (23, 2, 3, null), (31, 3, 1, null), (32, 3, 2, null);"
        "insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa) values (9400, 'OCUPADA')");
    // In the second case level 2 is the highest in use, so the box goes to level 3 in aisle A,
    // position 23, although 22 is free. In the third, position 13 is the last of its shelf, so
    // gaps count and aisle A offers 21. In the fourth, aisle A is full and 12 is the only gap
    // left. For mixed shelves, level 1 is in use at 31, so 32 on level 2 is taken.
    const QList<Caso> casos{
        {"empty shelves: the first level, by aisle", "P", "", "21"},
        {"no last position taken: the next level above every box", "P", "11,12,21", "23"},
        {"a last position taken: the lowest gap, by aisle then shelf", "P", "11,13", "21"},
        {"a last position taken on each: the lowest gap of each shelf, by aisle", "P", "11,13,21,22,23", "12"},
        {"mixed shelves", "A", "31", "32"},
        {"any other kind", "X", "", ""},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Frees all positions, including the one the previous case has just filled.
        plant().exec("update korva_pcp.item_prateleira set id_lote_entrada = null");
        if (!c.ocupadas.isEmpty())
            plant().exec("update korva_pcp.item_prateleira set id_lote_entrada = 9400 where id_item_prateleira in (" +
                         c.ocupadas + ")");
        TEtiqueta e = pedido(QStringLiteral("P-%1").arg(++n));
        e.geraLoteEntrada = true;
        e.atualizaPrateleira = true;
        // An unknown kind finds no position and is not a failure: the label still prints and the
        // query below returns nothing.
        e.tipoPrateleira = c.tipo;
        auto job = rodar(e);
        EXPECT_TRUE(job->etiquetaFoiImpressa());
        EXPECT_EQ(texto("select id_item_prateleira from korva_pcp.item_prateleira where id_lote_entrada = " +
                        job->etiquetaFinal().idLoteEntradaGerado.toString()),
                  c.esperada);
    }
    impressora.etiquetasJaGravadas();
}

// A second copy sets a mark on the box and writes a history row. When its label does not print,
// the mark is taken back but the row stays; a copy refused before printing leaves neither.
TEST_F(OpcoesEtiquetaTest, ASecondCopyIsRecordedAndWithdrawnWhenItsLabelDoesNotPrint) {
    ImpressoraVirtual recusa({QStringLiteral("--recusar")});
    ASSERT_TRUE(recusa.erro().isEmpty());
    plant().exec("insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa) values (9500, 'S-1')");
    struct Caso {
        const char* nome;
        std::function<void(TEtiqueta&)> ajustar;
        bool impressa;
        QString marca;      // segunda_via of the box after the job
        // The rows are never deleted between cases, so this is a running total: the first four
        // cases add one each, and the last two, with an unknown reason or box, keep it at 4.
        int registros;      // rows of korva_pcp.segunda_via after the job
        QString erroFinal;  // what ended the job
    };
    const QList<Caso> casos{
        {"printed", [](TEtiqueta&) {}, true, "1", 1, {}},
        {"refused by the printer",
         [&recusa](TEtiqueta& e) { e.portaImpressora = recusa.endereco(); },
         false,
         "0",
         2,
         {}},
        {"record layout refused by the printer",
         [&recusa](TEtiqueta& e) {
             e.portaImpressora = recusa.endereco();
             // Sends the copy down the record path, which must withdraw the mark just as the
             // template path does.
             e.idLayoutImpressao = 2;
         },
         false,
         "0",
         3,
         {}},
        // The primary label printed, so the job's last layout step did; the copy is still withdrawn.
        {"secondary layout missing", [](TEtiqueta& e) { e.idLayoutImpressaoSecundaria = 999; }, true, "0", 4, {}},
        {"a reason that does not exist", [](TEtiqueta& e) { e.idMotivoSegundaVia = 9.0; }, false, "0", 4,
         QString::fromUtf8("Motivo de segunda via 9 não cadastrado!")},
        {"a box that does not exist", [](TEtiqueta& e) { e.numeroCaixa = QStringLiteral("S-404"); }, false, "0", 4,
         QString::fromUtf8("Caixa S-404 não encontrada!")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The box and the lot exist, with reason 1, so the copy is valid until a case changes
        // something.
        TEtiqueta e = pedido(QStringLiteral("S-1"));
        e.seta2ViaImpressa = true;
        e.idMotivoSegundaVia = 1.0;
        e.idLoteEntrada = 9500.0;
        c.ajustar(e);
        auto job = rodar(e);
        // A missing secondary layout leaves this true, so the outcome of the copy cannot be read
        // from it alone; the mark checked below tells.
        EXPECT_EQ(job->etiquetaFoiImpressa(), c.impressa);
        EXPECT_EQ(job->erroFinal(), c.erroFinal);
        EXPECT_EQ(texto("select segunda_via from korva_pcp.lote_entrada where id_lote_entrada = 9500"), c.marca);
        EXPECT_EQ(texto("select count(*) from korva_pcp.segunda_via"), QString::number(c.registros));
        // The same total, this time filtered by lot, reason and station: every row ever written
        // must name all three correctly.
        EXPECT_EQ(texto("select count(*) from korva_pcp.segunda_via where id_lote_entrada = 9500 and "
                        "id_motivo_segunda_via = 1 and estacao = 'ESTACAO01'"),
                  QString::number(c.registros));
        EXPECT_TRUE(travaLivre());
        // Clears the mark that the printed case leaves, so that a 0 in the next case is not
        // confused with an old value.
        plant().exec("update korva_pcp.lote_entrada set segunda_via = 0");
        impressora.etiquetasJaGravadas();
    }
}

// The label carries badge A123-77, which is not in the table. The registrations are found by the
// first four characters, A123, together with the day and the company, so A123-01 and A123-02 are
// the ones that can change.
TEST_F(OpcoesEtiquetaTest, SlaughterRegistrationsOfTheCarcassAreMarkedPrintedOrReprinted) {
    struct Caso {
        const char* nome;
        // A second copy marks as reprinted only the registrations already printed, with the user's
        // name: A123-01 changes and A123-02 does not. If none was printed before, the copy counts
        // as the first printing and both are marked as printed.
        bool segundaVia;
        QString impressasAntes;  // badges already printed
        QString esperado;        // badge imprimiu segunda_via usuario, in badge order
    };
    const QString d = hoje().toString(Qt::ISODate);
    const QList<Caso> casos{
        {"ordinary label", false, "", "A123-01 1 0 - A123-02 1 0 - A123-03 0 0 - A123-04 0 0 - A124-01 0 0 -"},
        {"second copy of a printed carcass", true, "'A123-01'",
         "A123-01 1 1 OPERADOR A123-02 0 0 - A123-03 0 0 - A123-04 0 0 - A124-01 0 0 -"},
        {"second copy of a carcass never printed", true, "",
         "A123-01 1 0 - A123-02 1 0 - A123-03 0 0 - A123-04 0 0 - A124-01 0 0 -"},
    };
    plant().exec("insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa) values (9600, 'B-1')");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A123-03 is the same badge on another day, A123-04 on no company's day.
        plant().exec(QStringLiteral("delete from korva_pec.registro_abate;"
                                    "insert into korva_pec.registro_abate (cracha, data_abate, codigo_empresa) values "
                                    "('A123-01', '%1', 1), ('A123-02', '%1', 1), ('A124-01', '%1', 1),"
                                    "('A123-03', '%1'::date - 1, 1), ('A123-04', '%1', null)")
                         .arg(d));
        // Sets the starting state for the second-copy case; an empty list would give invalid SQL,
        // so it is skipped.
        if (!c.impressasAntes.isEmpty())
            plant().exec("update korva_pec.registro_abate set imprimiu = 1 where cracha in (" + c.impressasAntes + ")");
        TEtiqueta e = pedido(QStringLiteral("B-1"));
        // The record layout prints the box number as a plain line, which is the output expected
        // below.
        e.idLayoutImpressao = 2;
        e.setaImpressaoClassificacaoFinalRastreabilidade = true;
        e.cracha = QStringLiteral("A123-77");
        // An afternoon time against rows that hold the plain day: the time of day must not prevent
        // the match.
        e.dataAbate = QDateTime(hoje(), QTime(14, 0));
        e.seta2ViaImpressa = c.segundaVia;
        e.idMotivoSegundaVia = 1.0;
        e.idLoteEntrada = 9600.0;
        auto job = rodar(e);
        EXPECT_TRUE(job->etiquetaFoiImpressa());
        EXPECT_TRUE(job->erroFinal().isEmpty()) << job->erroFinal().toStdString();
        EXPECT_EQ(impressora.etiquetas(1), QList<QByteArray>{"B-1\r\n"});
        // Badges that differ after the fourth character are the same carcass.
        EXPECT_EQ(plant()
                      .column("select cracha || ' ' || imprimiu || ' ' || segunda_via || ' ' || "
                              "coalesce(usuario_segunda_via, '-') from korva_pec.registro_abate order by cracha")
                      .join(u' '),
                  c.esperado);
    }
}

// Checks the balance function in the database directly, without a job. The cases build on each
// other, so their order is part of the test.
TEST_F(OpcoesEtiquetaTest, ThePiecesLeftOfATracedOrderItem) {
    // Order 2000: item 20001 of product 100 (factor 4), item 20002 of product 200 in the same group
    // (factor 2), item 20003 of product 300 in another group; one production order on the deboning line.
    plant().exec(
        "insert into korva_pcp.familia values (1, 'Bovinos');"
        "insert into korva_pcp.grupo values (10, 'Cortes', 1), (20, 'Miudos', 1);"
        "update korva_ven.produto set id_grupo = 10 where sequencial_produto = 100;"
        "insert into korva_ven.produto (sequencial_produto, codigo_produto, descricao, id_grupo) "
        "values (200, 202020, 'Maminha', 10), (300, 303030, 'Figado', 20);"
        "insert into korva_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, data_programacao) "
        "values (2000, 1, 1, korva.sysdate()::date);"
        "insert into korva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, "
        "fator_rastreabilidade_desossa) values (20001, 2000, 100, 4), (20002, 2000, 200, 2), (20003, 2000, 300, 0);"
        "insert into korva_pcp.ordem_producao values (2, 2000, 1);"
        "insert into korva_pec.pesagem_desossa (id_ordem_producao, sequencial_produto, peso) "
        "values (2, 100, 20), (2, 100, 21), (2, 200, 22);"
        "insert into korva_pec.destino_abate (id_destino_abate, modelo_rastreabilidade, mercado_interno, tipo_destino) "
        "values (1, 'N', 0, 'E'), (2, 'S', 1, 'D'), (3, 'S', 1, 'D');"
        "insert into korva_ven.ordem_venda (id_ordem_venda, codigo_empresa, id_destino_abate) values (50, 1, 1);"
        "insert into korva_pec.ordem_compra_gado values (1, 1, korva.sysdate()::date);"
        "insert into korva_pec.lote_abate values (1, 1)");
    struct Caso {
        const char* nome;
        // Nothing is undone between cases: each expected balance is the previous one plus or minus
        // what these rows change.
        QString linhas;  // rows added before the case, kept for the next ones
        QString restante;
    };
    // Three weighings times factor 4 give 12; 5 pieces of the product leave 7. Six pieces at
    // factor 2 weigh as 12 at factor 4, hence -5, and 2 pieces of the composition product count
    // one for one, hence -7. One carcass with the matching classification adds 4, giving -3.
    // Without a sales order, two carcasses for two destinations add 16 to -7, giving 9.
    const QList<Caso> casos{
        {"deboning heads times the item's factor", {}, "12"},
        {"less the product's pieces",
         "insert into korva_pcp.lote_entrada (id_lote_entrada, id_tabela_pcp, id_item_tabela_pcp, "
         "sequencial_produto, quantidade) values (9801, 2000, 20001, 100, 5)",
         "7"},
        {"less its group's pieces, each by its own item's factor",
         "insert into korva_pcp.lote_entrada (id_lote_entrada, id_tabela_pcp, id_item_tabela_pcp, "
         "sequencial_produto, quantidade) values (9802, 2000, 20002, 200, 6)",
         "-5"},
        {"less its composition's pieces",
         "insert into korva_pcp.familia_composicao_produto values (1, 100, 20);"
         "insert into korva_pcp.lote_entrada (id_lote_entrada, id_tabela_pcp, id_item_tabela_pcp, "
         "sequencial_produto, quantidade) values (9803, 2000, 20003, 300, 2)",
         "-7"},
        {"a carcass classified for its sales order's destination",
         "update korva_pcp.item_tabela_pcp set id_ordem_venda = 50 where id_item_tabela_pcp = 20001;"
         "insert into korva_pec.registro_abate (id_registro_abate, cracha, data_abate, codigo_empresa, "
         "resultado_classificacao) values (9001, 'C001', korva.sysdate()::date, 1, 'EX'),"
         "(9002, 'C002', korva.sysdate()::date, 1, 'XX');"
         "insert into korva_pec.carcaca_pesagem values (1, 1, 9001, 20001, 2, 100), (2, 1, 9002, 20001, 2, 100)",
         "-3"},
        // Both carcasses, whatever their classification, each counted for destinations 2 and 3.
        {"without a sales order, once per domestic destination",
         "update korva_pcp.item_tabela_pcp set id_ordem_venda = null where id_item_tabela_pcp = 20001", "9"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (!c.linhas.isEmpty()) plant().exec(c.linhas);
        // A null result would read as 0 here, and no case expects 0, so a missing balance cannot
        // pass for a right one. Negative balances are returned as they are and not cut off at
        // zero.
        EXPECT_EQ(plant().scalar("select korva_pcp.quantidade_pc_restante('101010', 20001)").toDouble(),
                  c.restante.toDouble());
    }
    // An item of another product has no balance.
    EXPECT_TRUE(plant().scalar("select korva_pcp.quantidade_pc_restante('202020', 20001)").isNull());
}

}  // namespace
