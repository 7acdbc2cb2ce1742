// The plant database's server functions, each against a table of cases.
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <QFile>

#include "DbTest.h"
#include "PlantBuilder.h"
#include "station/ConsultasCiclo.h"

namespace {

// Common ground for the tests of this file: a company, a production line and products 100 and 101,
// created once for the whole suite. The tests write into the same database and mostly leave their
// rows there, so each one works with ids of its own, such as 2001 to 2004 for orders or 7001 to
// 7005 for boxes.
class ServerFunctionsTest : public DbTest {
protected:
    // GoogleTest calls only the most derived function of this name, so the base's set-up has to be
    // called by hand, and first, because plant() is used right after it.
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        PlantBuilder b(plant());
        b.empresa({});
        b.linha({});
        // Both weights enter the gross weight: 10 pieces of product 100 weigh 0.85 + 10 * 0.01 =
        // 0.95. Product 101 gets no weight per piece, so its gross weight stays at 0.3 however
        // many pieces are passed.
        b.produto({.sequencial = 100, .pesoEmbalagem = 0.85, .pesoPorPeca = 0.01});
        b.produto({.sequencial = 101, .codigo = 101020, .pesoEmbalagem = 0.3});
    }

    // Gives the value as text, with SQL null as "<null>", so that a case table can expect null and
    // a null never passes for an empty text or a zero.
    static QString one(const QString& sql) {
        const QVariant v = plant().scalar(sql);
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
};

// Feeds message texts to the function that turns server errors into sentences for the user. The
// texts are written out here, so each form is covered without provoking the error itself.
TEST_F(ServerFunctionsTest, MensagemErro) {
    // PostgreSQL names the unnamed constraints itself: teste_erro_pkey for the primary key and
    // teste_erro_pai_fkey for the reference. The cases below rely on these names.
    plant().exec("create table korva.teste_erro (id int primary key, nome varchar(5) not null, "
                 "pai int references korva.teste_erro, constraint ck_teste_nome check (nome <> 'x'))");
    plant().exec("insert into korva.teste_erro values (1, 'a', null), (2, 'b', 1)");
    // A text registered for a constraint takes the place of the general one. ck_outra has no such
    // row, so its case expects "Valor não permitido pela regra ck_outra."
    plant().exec("insert into korva.mensagem_restricao values ('ck_teste_nome', 'O nome x é reservado.')");
    struct Case {
        QString raw;
        QString shown;
    };
    PGconn* conn = plant().connect();
    for (const Case& c : {
             // The two foreign key cases name the same constraint but need different sentences:
             // "insert or update" means the parent is missing, "update or delete" that dependent
             // rows exist. The later cases show that severity and ORA prefixes go, even both
             // together, that just the first line of an ORA stack is kept, and that unknown text
             // passes through trimmed.
             Case{"ERROR:  duplicate key value violates unique constraint \"teste_erro_pkey\"",
                  "Registro já cadastrado: a chave informada já existe (teste_erro_pkey)."},
             Case{"insert or update on table \"teste_erro\" violates foreign key constraint \"teste_erro_pai_fkey\"",
                  "O registro relacionado não existe no cadastro (teste_erro_pai_fkey)."},
             Case{"update or delete on table \"teste_erro\" violates foreign key constraint \"teste_erro_pai_fkey\" "
                  "on table \"teste_erro\"",
                  "O registro não pode ser excluído ou alterado: existem registros dependentes em teste_erro."},
             Case{"null value in column \"nome\" of relation \"teste_erro\" violates not-null constraint",
                  "O campo NOME é obrigatório."},
             Case{"new row for relation \"teste_erro\" violates check constraint \"ck_teste_nome\"",
                  "O nome x é reservado."},
             Case{"new row for relation \"t\" violates check constraint \"ck_outra\"", "Valor não permitido pela regra ck_outra."},
             Case{"value too long for type character varying(5)", "Texto maior que o permitido para o campo (5 caracteres)."},
             Case{"ORA-20001: Produto sem embalagem cadastrada\nORA-06512: at line 3", "Produto sem embalagem cadastrada"},
             Case{"ERROR: ORA-20002: Lote bloqueado", "Lote bloqueado"},
             Case{"FATAL:  terminating connection", "terminating connection"},
             Case{"  Mensagem simples  ", "Mensagem simples"},
             Case{"", ""},
         }) {
        // Keeps the UTF-8 bytes alive during the call, since values holds just a pointer into
        // them.
        const QByteArray raw = c.raw.toUtf8();
        const char* values[] = {raw.constData()};
        // The message travels as a parameter, so its quotes and line breaks need no escaping. The
        // null arrays leave the type to the server and mark the value as zero-terminated text; the
        // final 0 asks for a text result.
        PGresult* r = PQexecParams(conn, "select korva.pkg_erro_mensagem_erro($1)", 1, nullptr, values, nullptr, nullptr, 0);
        ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQresultErrorMessage(r);
        EXPECT_EQ(QString::fromUtf8(PQgetvalue(r, 0, 0)), c.shown) << c.raw.toStdString();
        PQclear(r);
    }
}

// Complements the written-out cases with a message the server really produced, so a different
// wording of the duplicate key error would show up here.
TEST_F(ServerFunctionsTest, MensagemErroOfRealViolations) {
    plant().exec("create table korva.teste_real (id int primary key)");
    // The right is granted before the second connection inserts, so that its insert fails on the
    // duplicate key and not on a missing permission.
    plant().exec("insert into korva.teste_real values (1); grant insert on korva.teste_real to korva_user");
    PGconn* conn = plant().connect();
    PGresult* r = PQexec(conn, "insert into korva.teste_real values (1)");
    // The primary message carries neither the "ERROR:" prefix nor the detail line. It is copied
    // into the byte array before PQclear, which frees the text the field points to.
    const QByteArray primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    PQclear(r);
    const char* values[] = {primary.constData()};
    r = PQexecParams(conn, "select korva.pkg_erro_mensagem_erro($1)", 1, nullptr, values, nullptr, nullptr, 0);
    EXPECT_EQ(QString::fromUtf8(PQgetvalue(r, 0, 0)),
              QStringLiteral("Registro já cadastrado: a chave informada já existe (teste_real_pkey)."));
    PQclear(r);
}

// Checks two views of an order's history: the situation as words, and the letter of the history
// row that decides it.
TEST_F(ServerFunctionsTest, SituacaoDaOrdem) {
    PlantBuilder b(plant());
    for (int id : {2001, 2002, 2003, 2004}) b.ordem({.id = double(id)});
    // Order 2001 gets no row, so it is "Não Iniciada" with a null letter. Order 2003 has a
    // finished 'A' and a later open 'S': the later one gives the letter, and the order still
    // counts as "Iniciada". Order 2004 is closed by its 'F' row with a closing date.
    plant().exec(
        "insert into korva_pcp.historico_horas_tabela_pcp (id_historico_horas_tabela_pcp, id_tabela_pcp, data_inicio, "
        "data_fim, situacao, data_encerramento) values "
        "(1, 2002, localtimestamp - interval '2 hours', null, 'A', null), "
        "(2, 2003, localtimestamp - interval '5 hours', localtimestamp - interval '4 hours', 'A', null), "
        "(3, 2003, localtimestamp - interval '1 hours', null, 'S', null), "
        "(4, 2004, localtimestamp - interval '3 hours', localtimestamp, 'F', localtimestamp)");
    struct Case {
        int ordem;
        QString situacao;
        QString historico;
    };
    // Order 9999 does not exist and gives null for both functions, unlike 2001, which exists
    // without history and does have a situation text.
    for (const Case& c : {Case{2001, "Não Iniciada", "<null>"}, Case{2002, "Iniciada", "A"}, Case{2003, "Iniciada", "S"},
                          Case{2004, "Encerrada", "F"}, Case{9999, "<null>", "<null>"}}) {
        EXPECT_EQ(one(QStringLiteral("select korva_pcp.pkg_historico_horas_tabela_pcp_situacao_tabela_pcp(%1)").arg(c.ordem)),
                  c.situacao)
            << c.ordem;
        EXPECT_EQ(one(QStringLiteral("select korva_pcp.pkg_historico_horas_tabela_pcp_situacao_historico(%1)").arg(c.ordem)),
                  c.historico)
            << c.ordem;
    }
}

// Checks whether a line shows an order at a given time of day, depending on the shift hours stored
// in the order.
TEST_F(ServerFunctionsTest, VisualizaOpTurno) {
    PlantBuilder b(plant());
    b.ordem({.id = 3001});
    b.ordem({.id = 3002});
    b.ordem({.id = 3003});
    // Order 3001 keeps no shift hours and gives null. The shift of 3003 ends at a smaller hour
    // than it starts, so it runs over midnight: 23:30 and 03:00 lie inside it, 12:00 outside.
    plant().exec("update korva_pcp.tabela_pcp set hora_inicio_turno = '06:00', hora_fim_turno = '14:00' where id_tabela_pcp = 3002;"
                 "update korva_pcp.tabela_pcp set hora_inicio_turno = '22:00', hora_fim_turno = '06:00' where id_tabela_pcp = 3003");
    struct Case {
        QString hora;  // the session's clock is moved to this time of today
        int ordem;
        QString visivel;
    };
    // The end of the shift is exclusive: at 14:00 sharp the order of 06:00 to 14:00 is no longer
    // visible, and at 05:59 it is not visible yet.
    for (const Case& c : {Case{"10:00", 3001, "<null>"}, Case{"10:00", 3002, "1"}, Case{"14:00", 3002, "0"},
                          Case{"05:59", 3002, "0"}, Case{"23:30", 3003, "1"}, Case{"03:00", 3003, "1"},
                          Case{"12:00", 3003, "0"}}) {
        // The clock is moved before connecting, and each case opens a fresh connection, so that
        // the session asking the question runs with the hour of its case.
        plant().relogioAs(c.hora);
        PGconn* conn = plant().connect();
        // The null is turned into "<null>" inside the statement, the same notation that one()
        // uses, because the result arrives here as plain strings.
        const QStringList r = TestDatabase::query(
            conn, QStringLiteral("select coalesce(korva_pcp.pkg_linha_producao_visualizaopturno(%1, 1, 'I')::text, '<null>')")
                      .arg(c.ordem));
        EXPECT_EQ(r.first(), c.visivel) << c.hora.toStdString() << " " << c.ordem;
        plant().disconnect(conn);
    }
    plant().deslocarRelogio(QString());
    // Another line does not see the order.
    EXPECT_EQ(one("select korva_pcp.pkg_linha_producao_visualizaopturno(3002, 99, 'I')"), "<null>");
}

// The arguments after the product are read from the results: a weight to start from, the pieces,
// the number of packages and an extra weight. For "100, 18, 10, 1, 0" this is 18 + 0.85 + 10 *
// 0.01 = 18.95, and two packages without pieces weigh 2 * 0.85 = 1.7.
TEST_F(ServerFunctionsTest, PesoBrutoProduto) {
    struct Case {
        QString args;
        double peso;
    };
    // A null number of pieces counts as none and does not make the whole sum null: 0.85 + 0.2 =
    // 1.05.
    for (const Case& c : {Case{"100, 0, 0, 1, 0", 0.85}, Case{"100, 0, 10, 1, 0", 0.95}, Case{"100, 18, 10, 1, 0", 18.95},
                          Case{"100, 0, null, 1, 0.2", 1.05}, Case{"100, 0, 0, 2, 0", 1.7}, Case{"101, 0, 10, 1, 0", 0.3}}) {
        EXPECT_DOUBLE_EQ(one(QStringLiteral("select korva_ven.peso_bruto_produto(%1)").arg(c.args)).toDouble(), c.peso)
            << c.args.toStdString();
    }
    // A product that is not registered gives null, not a weight of zero.
    EXPECT_EQ(one("select korva_ven.peso_bruto_produto(999, 0, 0, 1, 0)"), "<null>");
}

// Checks how a format becomes a lot label, here for 15 December 2026, product 101020 and sequence
// 7.
TEST_F(ServerFunctionsTest, EtiquetaLoteSeparacao) {
    struct Case {
        // Holds a complete SQL literal, quotes included, so that the case without a format can
        // pass a bare null.
        QString formato;
        QString etiqueta;
    };
    // The number of S letters sets the width of the sequence, so 7 becomes 07, 007 or 0007. Four A
    // letters give the full year and two its last digits. A letter without a meaning, such as L,
    // is copied, and a null format works like DDMMAA-SSS.
    for (const Case& c : {Case{"'DDMMAA-PPPPPP-SSS'", "151226-101020-007"}, Case{"'AAAAMMDD-SSSS'", "20261215-0007"},
                          Case{"null", "151226-007"}, Case{"'L-SS'", "L-07"}}) {
        EXPECT_EQ(one(QStringLiteral("select korva_pcp.pkg_lote_separacao_etiqueta_lote(date '2026-12-15', 101020, 7, %1)")
                          .arg(c.formato)),
                  c.etiqueta)
            << c.formato.toStdString();
    }
}

// A box can be deleted only while the session declares that its label printing is being cancelled.
// The deleted box is then recorded together with the reason.
TEST_F(ServerFunctionsTest, LoteEntradaOnlyDeletedWhenItsLabelWasNotPrinted) {
    plant().exec("insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto) values "
                 "(1, '00000001007', 100), (2, '00000002007', 100)");
    // One connection serves the whole sequence because the settings below belong to the session;
    // on another connection the delete would still be refused.
    PGconn* conn = plant().connect();
    EXPECT_THROW(TestDatabase::query(conn, "delete from korva_pcp.lote_entrada where id_lote_entrada = 1"), std::runtime_error);
    // The last argument, false, makes the settings outlast their own statement. With true they
    // would be gone before the delete runs.
    TestDatabase::query(conn, "select set_config('pkg_lote_entrada.v_cancelando_impressao', '1', false), "
                              "set_config('pkg_lote_entrada.v_motivo_nao_impressao', '04-Falha na impressão', false)");
    TestDatabase::query(conn, "delete from korva_pcp.lote_entrada where id_lote_entrada = 1");
    // Only the flag is turned back. The reason stays set, so the refusal that follows shows that a
    // reason alone does not permit a delete.
    TestDatabase::query(conn, "select set_config('pkg_lote_entrada.v_cancelando_impressao', '0', false)");
    EXPECT_THROW(TestDatabase::query(conn, "delete from korva_pcp.lote_entrada where id_lote_entrada = 2"), std::runtime_error);
    EXPECT_EQ(plant().column("select id_lote_entrada::text || ' ' || numero_caixa || ' ' || motivo from korva_pcp.lote_entrada_cancelado"),
              QStringList{"1 00000001007 04-Falha na impressão"});
    // Reads the whole table, so it relies on the other tests here removing the boxes they insert.
    EXPECT_EQ(plant().column("select id_lote_entrada from korva_pcp.lote_entrada"), QStringList{"2"});
}

// Checks that one movement of a box is stored as passed, and that an unknown direction is refused.
TEST_F(ServerFunctionsTest, ContaCorrenteLoteIncluir) {
    plant().exec("select korva_pcp.pkg_conta_corrente_lote_incluir(55, null, null, null, null, null, 100, 10, '00000055007', "
                 "date '2026-12-15', 18.25, 55, 100, 'PRD', null, 'S', 0)");
    // The weight comes back as 18.2500 because concatenation shows the column's four decimals.
    EXPECT_EQ(plant().column("select id_lote_entrada || ' ' || entrada_saida || ' ' || peso || ' ' || numero_caixa "
                             "from korva_pcp.conta_corrente_lote"),
              QStringList{"55 S 18.2500 00000055007"});
    // 'X' stands where the first call has 'S', the value that was stored in entrada_saida. The
    // error has to reach the caller as an exception.
    EXPECT_THROW(plant().exec("select korva_pcp.pkg_conta_corrente_lote_incluir(55, null, null, null, null, null, 100, 10, "
                              "'x', date '2026-12-15', 1, 55, 100, 'PRD', null, 'X', 0)"),
                 std::runtime_error);
}

// The port is changed by the id of the scale's item. Item 7 and its parent 1 have different
// numbers, so mixing up the two ids would not find the row.
TEST_F(ServerFunctionsTest, SetarPortaSerialBalanca) {
    plant().exec("insert into korva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao) values (1, 1, 'EST01');"
                 "insert into korva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, porta) "
                 "values (7, 1, 'COM1')");
    plant().exec("select korva_pcp.pkg_parametro_balanca_item_setar_porta_serial_balanca(7, '/dev/ttyUSB0')");
    EXPECT_EQ(one("select porta from korva_pcp.parametro_balanca_item where id_parametro_balanca_item = 7"), "/dev/ttyUSB0");
}

// Inconsistencies are collected per session and reach the table only when that session saves them.
// Two connections take turns to show that neither touches what the other has pending.
TEST_F(ServerFunctionsTest, InconsistenciasBelongToTheirSession) {
    PGconn* a = plant().connect();
    PGconn* b = plant().connect();
    TestDatabase::query(a, "select korva_fis.pkg_inconsistencia_contabil_registrar(1, date '2026-12-15', 77, 'NF', '1234', "
                           "'Conta contábil não parametrizada')");
    TestDatabase::query(b, "select korva_fis.pkg_inconsistencia_contabil_registrar(1, date '2026-12-15', 88, 'NF', '999', 'Outra')");
    // Only row 77 may appear: the entry of b is registered by now, but b has not saved it.
    TestDatabase::query(a, "select korva_fis.pkg_inconsistencia_contabil_grava_inconsistencia()");
    EXPECT_EQ(plant().column("select chave from korva_fis.inconsistencia_contabilizacao"), QStringList{"77"});
    // Clearing drops what is pending in the session, not what is already saved. The next save
    // therefore adds nothing, and 77 is still there exactly once.
    TestDatabase::query(a, "select korva_fis.pkg_inconsistencia_contabil_zera_inconsistencia()");
    TestDatabase::query(a, "select korva_fis.pkg_inconsistencia_contabil_grava_inconsistencia()");
    EXPECT_EQ(plant().column("select chave from korva_fis.inconsistencia_contabilizacao"), QStringList{"77"});
    // The entry of b has survived both saves and the clearing done by a.
    TestDatabase::query(b, "select korva_fis.pkg_inconsistencia_contabil_grava_inconsistencia()");
    EXPECT_EQ(plant().column("select chave from korva_fis.inconsistencia_contabilizacao order by 1"), (QStringList{"77", "88"}));
}

// Dates typed day first must be understood by the session that made the call, so everything runs
// on one connection.
TEST_F(ServerFunctionsTest, NlsParametersReadDatesDayFirst) {
    PGconn* conn = plant().connect();
    TestDatabase::query(conn, "select korva.set_nls_parameters()");
    // This date is valid in either order, so it shows which one is used: read month first, it
    // would be 2026-01-02.
    EXPECT_EQ(TestDatabase::query(conn, "select '01/02/2026'::date::text"), QStringList{"2026-02-01"});
    EXPECT_EQ(TestDatabase::query(conn, "select '15/12/2026 23:59:58'::timestamp::text"), QStringList{"2026-12-15 23:59:58"});
}

// Company 2 exists in the table, yet the login of the shared connection is given just company 1.
TEST_F(ServerFunctionsTest, EmpresasPermitidasOfTheLogin) {
    plant().exec("insert into korva_fis.empresa (codigo_empresa, razao_social) values (2, 'Outra')");
    EXPECT_EQ(TestDatabase::query(shared().handle(), "select codigo_empresa from korva.empresas_permitidas"),
              QStringList{"1"});
}

// What an order item has produced is kept by the server as its boxes change, for the box's quantity
// check: after every kind of change it equals the sum over the item's boxes with producao = 1, and
// an operator writes boxes but never a total.
TEST_F(ServerFunctionsTest, ProducedTotalsFollowTheItemsBoxes) {
    // Counts the items whose stored total differs from the sum over their boxes. The full join
    // also finds an item present on one side alone, because "is distinct from" treats null as a
    // difference. Totals with zero boxes are left out: an item keeps its row after losing its last
    // box, while the sum over the boxes has no group for it.
    const QString diferencas = QStringLiteral(
        "select count(*) from (select id_item_tabela_pcp, coalesce(sum(peso), 0) as peso, count(*) as caixas "
        "                        from korva_pcp.lote_entrada where producao = 1 and id_item_tabela_pcp is not null "
        "                       group by id_item_tabela_pcp) v "
        "full join (select * from korva_pcp.item_tabela_pcp_produzido where caixas <> 0) s using (id_item_tabela_pcp) "
        "where v.peso is distinct from s.peso or v.caixas is distinct from s.caixas");
    const QString total = QStringLiteral(
        "select peso || ' ' || caixas from korva_pcp.item_tabela_pcp_produzido where id_item_tabela_pcp = %1");
    PGconn* operador = plant().connect();
    // Item, weight and producao are passed as SQL text so that a case can write null. The id also
    // serves as the box number, which keeps both unique.
    const auto caixa = [](int id, const char* item, const char* peso, const char* producao) {
        return QStringLiteral("insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
                              "id_item_tabela_pcp, peso, producao) values (%1, '%1', 100, %2, %3, %4)")
            .arg(id).arg(QLatin1String(item), QLatin1String(peso), QLatin1String(producao)).toStdString();
    };
    struct Case {
        const char* what;
        std::string sql;
        bool asOperator;
        const char* item70;  // total of item 70 afterwards
    };
    // The cases build on one another and must stay in this order: each expected total includes all
    // boxes before it. A box without weight still counts, so 7002 raises the count to 2 and leaves
    // 20.5 as it is. Moving it to item 71 lowers the count to 1 without changing the weight.
    const Case cases[] = {
        {"a box", caixa(7001, "70", "20.5", "1"), true, "20.5000 1"},
        {"a box without weight", caixa(7002, "70", "null", "1"), true, "20.5000 2"},
        {"a box not of production", caixa(7003, "70", "5", "0"), true, "20.5000 2"},
        {"a box without item", caixa(7004, "null", "7", "1"), true, "20.5000 2"},
        {"a box of another item", caixa(7005, "71", "3", "1"), true, "20.5000 2"},
        {"weight corrected", "update korva_pcp.lote_entrada set peso = 21.25 where id_lote_entrada = 7001", false,
         "21.2500 2"},
        {"box moved to another item",
         "update korva_pcp.lote_entrada set id_item_tabela_pcp = 71 where id_lote_entrada = 7002", false, "21.2500 1"},
        {"box out of production", "update korva_pcp.lote_entrada set producao = 0 where id_lote_entrada = 7001", false,
         "0.0000 0"},
        {"box back in production", "update korva_pcp.lote_entrada set producao = 1 where id_lote_entrada = 7001", false,
         "21.2500 1"},
        {"box deleted (label not printed)",
         "with v as (select set_config('pkg_lote_entrada.v_cancelando_impressao', '1', true)) "
         "delete from korva_pcp.lote_entrada where id_lote_entrada = 7001 and exists (select 1 from v)",
         true, "0.0000 0"},
    };
    for (const Case& c : cases) {
        if (c.asOperator) {
            TestDatabase::query(operador, c.sql.c_str());
        } else {
            plant().exec(QString::fromStdString(c.sql));
        }
        // Compares every item, so a change that repaired item 70 but spoiled 71 would be noticed
        // as well.
        EXPECT_EQ(one(diferencas), "0") << c.what;
        EXPECT_EQ(one(total.arg(70)), c.item70) << c.what;
    }
    // Item 71 has box 7005 with 3 and box 7002, which was moved to it and has no weight.
    EXPECT_EQ(one(total.arg(71)), "3.0000 2");
    // The operator's boxes have changed the totals above, but the same login may not write to the
    // totals directly, neither changing a row nor adding one.
    EXPECT_THROW(TestDatabase::query(operador, "update korva_pcp.item_tabela_pcp_produzido set peso = 0"),
                 std::runtime_error);
    EXPECT_THROW(TestDatabase::query(operador, "insert into korva_pcp.item_tabela_pcp_produzido values (72, 1, 1)"),
                 std::runtime_error);
    // Emptied with the boxes.
    PGconn* admin = plant().connectAdmin();
    // The transaction lets the test empty the tables and then take it all back. The count has to
    // be read on the same connection, since no other one sees the change before a commit.
    TestDatabase::query(admin, "begin");
    TestDatabase::query(admin, "truncate korva_pcp.lote_entrada cascade");
    EXPECT_EQ(TestDatabase::query(admin, "select count(*) from korva_pcp.item_tabela_pcp_produzido"), QStringList{"0"});
    TestDatabase::query(admin, "rollback");
    // Removes what the cases left. The flag is set with true, so it ends with the transaction, and
    // the delete has to refer to v: PostgreSQL does not run a select in a "with" that nothing
    // reads.
    plant().exec(
        "with v as (select set_config('pkg_lote_entrada.v_cancelando_impressao', '1', true)) "
        "delete from korva_pcp.lote_entrada where id_lote_entrada between 7001 and 7005 and exists (select 1 from v)");
}

// The pieces boxed per order, product and item, kept by the server as boxes come and change, give
// the piece checks (the cycle's statement and the label job's function) what adding up the boxes
// gave.
TEST_F(ServerFunctionsTest, PiecesBoxedFollowTheOrdersBoxes) {
    // Order 80: items of product 100 (factor 4) and 101 (factor 3) of group 81, and of product 102
    // of group 82, which is product 100's composition.
    PlantBuilder(plant()).produto({.sequencial = 102, .codigo = 102030});
    // The groups decide which boxes count for item 801: those of its own product, of other
    // products in group 81, and of group 82 through the composition. The factors 4 and 3 convert
    // between products, so one piece of 101 is worth 4 / 3 pieces of 100. Order 81 is there to
    // show that other orders stay apart.
    plant().exec(
        "insert into korva_pcp.familia values (8, 'Teste');"
        "insert into korva_pcp.grupo values (81, 'Cortes', 8), (82, 'Aparas', 8);"
        "update korva_ven.produto set id_grupo = 81 where sequencial_produto in (100, 101);"
        "update korva_ven.produto set id_grupo = 82 where sequencial_produto = 102;"
        "insert into korva_pcp.familia_composicao_produto values (80, 100, 82);"
        "insert into korva_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, data_programacao) "
        "values (80, 1, 1, korva.sysdate()::date), (81, 1, 1, korva.sysdate()::date);"
        "insert into korva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, "
        "fator_rastreabilidade_desossa) values (801, 80, 100, 4), (802, 80, 101, 3), (803, 80, 102, 0), "
        "(811, 81, 100, 4)");
    // Counts the differences in either direction, as rows missing on one side are counted too.
    // Item ids are compared with "is not distinct from" so that boxes without item find their sum.
    // A group whose boxes all lack pieces must hold null, not 0: this happens to item 802 once box
    // 8003 has left it and 8004 has no pieces.
    const QString diferencas = QStringLiteral(
        "select count(*) from (select id_tabela_pcp, sequencial_produto, id_item_tabela_pcp, sum(quantidade) as q "
        "                        from korva_pcp.lote_entrada "
        "                       where id_tabela_pcp is not null and sequencial_produto is not null "
        "                       group by 1, 2, 3) v "
        "full join korva_pcp.ordem_pecas s on s.id_tabela_pcp = v.id_tabela_pcp "
        "      and s.sequencial_produto = v.sequencial_produto "
        "      and s.id_item_tabela_pcp is not distinct from v.id_item_tabela_pcp "
        "where v.id_tabela_pcp is null or s.id_tabela_pcp is null or v.q is distinct from s.quantidade");
    // The cycle's statement for item 801, and the same statement adding up the boxes themselves.
    const QString ciclo = ConsultasCiclo::ValidarEtiqueta()
                              .join(u'\n')
                              .replace(QStringLiteral(":ID_ITEM_TABELA_PCP"), QStringLiteral("801"))
                              .replace(QStringLiteral(":CODIGO_PRODUTO"), QStringLiteral("'101010'"));
    // Guards the replacement below. If the statement no longer read this table under this alias,
    // nothing would be replaced, and the comparison would set the statement against itself.
    ASSERT_TRUE(ciclo.contains(QStringLiteral("korva_pcp.ordem_pecas l")));
    // Works on a copy because replace changes the string it is called on, and the unchanged
    // statement is still needed.
    const QString somandoCaixas =
        QString(ciclo).replace(QStringLiteral("korva_pcp.ordem_pecas l"), QStringLiteral("korva_pcp.lote_entrada l"));
    const QString funcao = QStringLiteral("select korva_pcp.quantidade_pc_restante('101010', 801)");
    PGconn* operador = plant().connect();
    // Order, item and pieces are SQL text, so null can be written for them. The first arg fills
    // both places of %1, the id and the box number.
    const auto caixa = [](int id, const char* ordem, int produto, const char* item, const char* pecas) {
        return QStringLiteral("insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, id_tabela_pcp, "
                              "sequencial_produto, id_item_tabela_pcp, quantidade) values (%1, '%1', %2, %3, %4, %5)")
            .arg(id)
            .arg(QLatin1String(ordem))
            .arg(produto)
            .arg(QLatin1String(item), QLatin1String(pecas))
            .toStdString();
    };
    struct Case {
        const char* what;
        std::string sql;
        bool asOperator;
        const char* restante;  // pieces left for item 801 afterwards
    };
    // Cumulative again, starting from 0 pieces left. Five pieces of the product give -5. One piece
    // of 101 takes off 4 / 3 and gives -6.33, and two more take off 8 / 3 and give exactly -9.00,
    // which fails if each box is rounded before adding. Near the end, box 8003 becomes product 100
    // and counts 1 in place of 1.33, so -2.33 turns into -2.00.
    const Case cases[] = {
        {"a box of the product", caixa(8001, "80", 100, "801", "5"), true, "-5.00"},
        {"a box without pieces", caixa(8002, "80", 100, "801", "null"), true, "-5.00"},
        {"a box of the group, by its item's factor", caixa(8003, "80", 101, "802", "1"), true, "-6.33"},
        {"another, the thirds adding up", caixa(8004, "80", 101, "802", "2"), true, "-9.00"},
        {"a box of the composition", caixa(8005, "80", 102, "803", "2"), true, "-11.00"},
        {"a box of the product without item", caixa(8006, "80", 100, "null", "1"), true, "-12.00"},
        {"a box of the group without item (not counted)", caixa(8007, "80", 101, "null", "4"), true, "-12.00"},
        {"a box without order (not counted)", caixa(8008, "null", 100, "801", "9"), true, "-12.00"},
        {"a box of another order (not counted)", caixa(8009, "81", 100, "811", "9"), true, "-12.00"},
        {"a reversal", caixa(8010, "80", 100, "801", "-2"), true, "-10.00"},
        {"pieces corrected", "update korva_pcp.lote_entrada set quantidade = 3 where id_lote_entrada = 8001", false,
         "-8.00"},
        {"pieces taken off", "update korva_pcp.lote_entrada set quantidade = null where id_lote_entrada = 8004",
         false, "-5.33"},
        {"box moved to another item",
         "update korva_pcp.lote_entrada set id_item_tabela_pcp = 801 where id_lote_entrada = 8006", false, "-5.33"},
        {"box moved to another order",
         "update korva_pcp.lote_entrada set id_tabela_pcp = 81, id_item_tabela_pcp = 811 where id_lote_entrada = 8001",
         false, "-2.33"},
        {"box moved to another product",
         "update korva_pcp.lote_entrada set sequencial_produto = 100, id_item_tabela_pcp = 801 "
         "where id_lote_entrada = 8003",
         false, "-2.00"},
        {"box deleted (label not printed)",
         "with v as (select set_config('pkg_lote_entrada.v_cancelando_impressao', '1', true)) "
         "delete from korva_pcp.lote_entrada where id_lote_entrada = 8005 and exists (select 1 from v)",
         true, "0.00"},
    };
    for (const Case& c : cases) {
        // Names the case in the message of whichever of the four checks below fails.
        SCOPED_TRACE(c.what);
        if (c.asOperator) {
            TestDatabase::query(operador, c.sql.c_str());
        } else {
            plant().exec(QString::fromStdString(c.sql));
        }
        EXPECT_EQ(one(diferencas), "0");
        // The sum over the boxes is checked against the expected number first, so the statement
        // that uses the kept sums is held to the same result.
        EXPECT_EQ(one(somandoCaixas), c.restante);
        EXPECT_EQ(one(ciclo), c.restante);
        // Compared as numbers, because the function need not return the same count of decimals as
        // the statement.
        EXPECT_EQ(plant().scalar(funcao).toDouble(), QString::fromLatin1(c.restante).toDouble());
    }
    // As with the weight totals, the operator changes the sums through boxes and is refused when
    // writing to them directly.
    EXPECT_THROW(TestDatabase::query(operador, "update korva_pcp.ordem_pecas_produzidas set quantidade = 0"),
                 std::runtime_error);
    EXPECT_THROW(
        TestDatabase::query(operador, "insert into korva_pcp.ordem_pecas_produzidas values (80, 100, 801, 1, 1, 1)"),
        std::runtime_error);
    PGconn* admin = plant().connectAdmin();
    // A plant that already has boxes gets its sums from them when the sums' table is created.
    QFile migracao(QStringLiteral(KORVA_SOURCE_DIR "/plantdb/0021_pecas_ordem.sql"));
    ASSERT_TRUE(migracao.open(QIODevice::ReadOnly));
    const QByteArray texto = migracao.readAll();
    // Takes the last such INSERT that starts a line, in case the script holds the same words
    // earlier. The text is cut before the next semicolon, so the statement must not contain one
    // itself.
    const qsizetype inicio = texto.lastIndexOf("\nINSERT INTO korva_pcp.ordem_pecas_produzidas\n");
    ASSERT_GE(inicio, 0);
    const QByteArray preenchimento = texto.mid(inicio, texto.indexOf(';', inicio) - inicio);
    // Emptying the sums inside a transaction imitates a table that has just been created, with the
    // boxes already there. The INSERT of the script then has to rebuild every sum.
    TestDatabase::query(admin, "begin");
    TestDatabase::query(admin, "delete from korva_pcp.ordem_pecas_produzidas");
    TestDatabase::query(admin, QString::fromUtf8(preenchimento));
    EXPECT_EQ(TestDatabase::query(admin, diferencas), QStringList{"0"});
    // Boxes 8003, 8006 and 8010 (8002 has no pieces).
    EXPECT_EQ(TestDatabase::query(admin, "select quantidade from korva_pcp.ordem_pecas "
                                         "where id_tabela_pcp = 80 and id_item_tabela_pcp = 801"),
              QStringList{"0"});
    // Brings back the sums as they were kept during the cases, before the next check empties them
    // in another way.
    TestDatabase::query(admin, "rollback");
    // Emptied with the boxes.
    TestDatabase::query(admin, "begin");
    TestDatabase::query(admin, "truncate korva_pcp.lote_entrada cascade");
    EXPECT_EQ(TestDatabase::query(admin, "select count(*) from korva_pcp.ordem_pecas"), QStringList{"0"});
    TestDatabase::query(admin, "rollback");
    // Dependent rows go first: boxes, items, orders, and the products' link to their groups before
    // the groups. Products 100 and 101 are shared by the suite, so they are put back without a
    // group instead of being deleted.
    plant().exec(
        "with v as (select set_config('pkg_lote_entrada.v_cancelando_impressao', '1', true)) "
        "delete from korva_pcp.lote_entrada where id_lote_entrada between 8001 and 8010 and exists (select 1 from v);"
        "delete from korva_pcp.item_tabela_pcp where id_item_tabela_pcp in (801, 802, 803, 811);"
        "delete from korva_pcp.tabela_pcp where id_tabela_pcp in (80, 81);"
        "delete from korva_pcp.familia_composicao_produto where id_familia_composicao_produto = 80;"
        "update korva_ven.produto set id_grupo = null where sequencial_produto in (100, 101, 102);"
        "delete from korva_pcp.grupo where id_grupo in (81, 82); delete from korva_pcp.familia where id_familia = 8");
}

}  // namespace
