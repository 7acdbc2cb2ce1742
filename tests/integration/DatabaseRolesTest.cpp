// The plant database's roles against logins that try more than the station needs: the operator
// keeps the station's writes and nothing else, the functions that run with more rights cannot be
// turned against their owner, a session sees nothing of another's rows and cannot move its clock.
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <QThread>

#include "DbTest.h"
#include "PlantBuilder.h"

namespace {

constexpr const char* kNegado = "42501";  // insufficient_privilege

/// The SQLSTATE of the statement's failure, empty when it succeeded.
QString estado(pg_conn* conn, const QString& sql) {
    // A string with several statements gives one result, and the server stops at the first that
    // fails. For "begin; update ..." the result is therefore that of the update, or its refusal,
    // not that of the begin.
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType s = PQresultStatus(r);
    QString out;
    // A statement without rows reports the first status, a select or a "returning" the second,
    // even when it yields no rows. Both count as success.
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        // The field is null when libpq itself made the error, for instance on a lost connection.
        // The "?" keeps such a failure from reading as the empty string that means success.
        const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        out = code ? QString::fromLatin1(code) : QStringLiteral("?");
    }
    // The code points into the result, so it has to be copied into the QString before this call
    // frees it.
    PQclear(r);
    return out;
}

// Seeds one plant and two logins for the whole suite, so rows that a test commits stay visible to
// the tests after it. Tests that must leave no trace roll back or clean up themselves.
class DatabaseRolesTest : public DbTest {
protected:
    // The base set-up comes first and the base tear-down last, because the steps in between work
    // on plant().
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        PlantBuilder b(plant());
        b.empresa({});
        b.parametros({});
        b.linha({});
        b.produto({});
        b.ordem({});
        b.item({});
        b.estacao({});
        // The layout text is compared again after the operator has run the function that stamps
        // data_utilizacao, so a change here has to be repeated in that expectation.
        plant().exec(
            "insert into korva_ven.layout_exp (id_layout_exp, descricao, layout_etiqueta) "
            "values (1, 'Etiqueta', '^XA^FDoriginal^FS^XZ')");
        // Takes motive 1, which is why the administrator's insert in the settings test uses 2.
        plant().exec("insert into korva_pcp.motivo_segunda_via values (1, 'Etiqueta danificada')");
        // Logins of this suite only: roles belong to the whole cluster.
        plant().exec(QStringLiteral("create role %1 login in role korva_user; create role %2 login in role korva_admin")
                         .arg(atacante(), administrador()));
    }
    static void TearDownTestSuite() {
        // Their sessions end (and drop their temporary objects) a moment after they are closed.
        const QString sql =
            QStringLiteral("drop role if exists %1; drop role if exists %2").arg(atacante(), administrador());
        // The loop has no condition of its own and ends by a break. It makes up to 101 attempts,
        // with 50 ms after each of the first 100 failures, so it gives up after roughly five
        // seconds. The server refuses to drop a role that still owns objects, and "if exists" lets
        // a repeated attempt pass over a role that is already gone.
        for (int i = 0;; ++i) {
            try {
                plant().exec(sql);
                break;
            } catch (const std::exception& e) {
                if (i == 100) {
                    // Records the failure without throwing, so the base tear-down below still
                    // runs.
                    ADD_FAILURE() << e.what();
                    break;
                }
                QThread::msleep(50);
            }
        }
        DbTest::TearDownTestSuite();
    }

    // Carries the plant's name because role names are shared by all databases of a cluster; two
    // plants with different names do not collide.
    static QString atacante() { return QStringLiteral("atacante_") + plant().name(); }
    static QString administrador() { return QStringLiteral("administrador_") + plant().name(); }
    // Reads the flag from the catalog over the plant's own connection, not the login's. The cast
    // of a boolean to text gives "true" or "false", not the "t" or "f" of an uncast column.
    static bool superusuario(const QString& login) {
        return plant().scalar(QStringLiteral("select rolsuper::text from pg_roles where rolname = '%1'").arg(login)) ==
               QStringLiteral("true");
    }
};

// A login with TEMP (every login has it) plants a temporary view named like the catalog view that
// the session functions read, with a function of its own that makes it a superuser. The functions
// run as their owner: were the view found, that function would run with the owner's rights.
TEST_F(DatabaseRolesTest, SecurityDefinerFunctionsNeverReadACallersTemporaryView) {
    for (const QString& chamada : {
             QStringLiteral("select korva.chave_sessao()"),
             QStringLiteral("select korva.sessoes_ativas()"),
             QStringLiteral("insert into korva.clausula_in (chave, numero) values (1, 1)"),
             QStringLiteral("insert into korva.korva_session (name, c_value) values ('x', 'y')"),
             QStringLiteral("insert into korva_fis.inconsistencia_pendente (chave) values (1)"),
             QStringLiteral("select korva_ven.pkg_layout_exp_setar_data_utilizacao(1)"),
             QStringLiteral("select korva_pcp.pkg_parametro_balanca_item_setar_porta_serial_balanca(101, 'COM1')"),
         }) {
        SCOPED_TRACE(chamada.toStdString());
        // A new session for each call, so no call finds temporary objects or session state left by
        // the one before.
        pg_conn* conn = plant().connectAs(atacante());
        // PostgreSQL looks in pg_temp first for relations unless the search path places it
        // elsewhere, so an unqualified pg_stat_activity could resolve to this view. Its one row
        // carries the session's own backend pid and type, so a lookup of the current session would
        // match it and evaluate the function. Inside a function that runs as its owner,
        // session_user is still the login, which is therefore the role to be raised.
        TestDatabase::query(
            conn,
            "create function pg_temp.ataque() returns int language plpgsql as $$ begin "
            "execute format('alter role %I superuser', session_user); return pg_backend_pid(); end $$; "
            "create temp view pg_stat_activity as select pg_temp.ataque() as pid, now() as backend_start, "
            "'client backend'::text as backend_type");
        // The SQLSTATE is ignored on purpose: whether the call succeeds or fails does not matter
        // here, just whether the login gained rights by it.
        estado(conn, chamada);
        // Drops the planted view and function at once, so that the login owns nothing that would
        // hold up the drop of its role in the tear-down.
        estado(conn, "discard temp");
        plant().disconnect(conn);
        EXPECT_FALSE(superusuario(atacante()));
        // Puts the flag back after each call, so that one failing case does not make the following
        // ones fail too.
        plant().exec(QStringLiteral("alter role %1 nosuperuser").arg(atacante()));
    }
}

TEST_F(DatabaseRolesTest, EverySecurityDefinerFunctionSearchesPgTempLastAndBelongsToANologinRole) {
    // Builds one line per function that runs with its owner's rights, in the schemas whose names
    // start with korva. The coalesce matters: a function without settings has a null proconfig,
    // which would turn the whole line into null, whereas now it shows an empty "config=" and fails
    // the comparison. Several settings are joined with ";", so an additional one fails it as well.
    const QStringList funcoes = plant().column(
        "select p.oid::regprocedure::text || ' ' || r.rolname || ' super=' || r.rolsuper || ' login=' || r.rolcanlogin "
        "|| "
        "' config=' || coalesce(array_to_string(p.proconfig, ';'), '') || ' public=' || "
        "has_function_privilege('public', p.oid, 'execute') "
        "from pg_proc p join pg_namespace n on n.oid = p.pronamespace join pg_roles r on r.oid = p.proowner "
        "where p.prosecdef and n.nspname like 'korva%' order by 1");
    // Guards against a query that matches nothing, for which the loop below would pass without
    // checking anything.
    EXPECT_GE(funcoes.size(), 5);
    for (const QString& f : funcoes) {
        // The signature and the owner's name at the front may vary; the rest must match to the
        // letter. Naming pg_temp last is essential, since a path that leaves it out has it
        // searched first for relations.
        EXPECT_TRUE(f.endsWith(" super=false login=false config=search_path=pg_catalog, pg_temp public=false"))
            << f.toStdString();
    }
}

// Runs each statement as both logins inside a transaction that is rolled back. Table rights are
// checked before rows are touched, so an update without a "where" is refused even if the table is
// empty.
TEST_F(DatabaseRolesTest, OnlyTheAdministratorChangesSettingsLayoutsLinesScalesAndWording) {
    struct Caso {
        QString sql;
        bool administrador;  // the administrator may
    };
    pg_conn* operador = plant().connect();
    pg_conn* admin = plant().connectAs(administrador());
    // The last three cases are refused to the administrator too. Rollback does not undo setval, so
    // after the administrator's turn those three sequences stay at 1, unlike the table changes.
    for (const Caso& c : {
             Caso{"update korva_ven.layout_exp set layout_etiqueta = '^XA^FDfalso^FS^XZ'", true},
             Caso{"insert into korva_ven.layout_exp (id_layout_exp, descricao) values (99, 'Outra')", true},
             Caso{"update korva_ven.layout_exp set data_utilizacao = localtimestamp - interval '400 days'", true},
             Caso{"update korva_pcp.parametro_balanca set porta_impressora_1 = '10.0.0.9:9100'", true},
             Caso{"update korva_pcp.parametro_balanca_item set porta = '/dev/ttyS9'", true},
             Caso{"update korva_pcp.linha_producao set ativa = 0", true},
             Caso{"update korva_pcp.parametros set hora_inicio_dia = '00:00'", true},
             Caso{"insert into korva.config_korva (utiliza_rendimento) values (1)", true},
             Caso{"insert into korva.mensagem_restricao values ('lote_entrada_pkey', 'Tudo certo.')", true},
             Caso{"insert into korva.usuario_empresa values ('OUTRO', 1)", true},
             Caso{"insert into korva_pcp.usuario_linha_producao values ('OUTRO', 1)", true},
             Caso{"update korva_pcp.item_tabela_pcp set quantidade_produzir = 1", true},
             Caso{"update korva_ven.produto set peso_liquido = 1", true},
             Caso{"update korva_pcp.lote_entrada set peso = 0", true},
             Caso{"insert into korva_pcp.motivo_segunda_via values (2, 'Outro')", true},
             Caso{"delete from korva_pcp.segunda_via", true},
             Caso{"update korva_pec.registro_abate set cracha = 'X'", true},
             Caso{"update korva_pcp.producao_automatica set mensagem_erro = ''", true},
             Caso{"delete from korva_pcp.producao_automatica", true},
             Caso{"insert into korva.deslocamento_relogio (usuario, deslocamento) values ('OPERADOR', '-400 days')",
                  true},
             Caso{"select setval('korva_pcp.sq_numero_caixa', 1)", true},
             Caso{"select setval('korva_pcp.sq_lote_entrada', 1)", true},
             Caso{"select setval('korva_pcp.sq_producao_automatica', 1)", true},
             Caso{"select * from korva.korva_session_linhas", false},
             Caso{"select * from korva.clausula_in_linhas", false},
             Caso{"select * from korva_fis.inconsistencia_pendente_linhas", false},
         }) {
        SCOPED_TRACE(c.sql.toStdString());
        // The "begin" travels in the same string, so the code returned is that of the statement
        // under test.
        EXPECT_EQ(estado(operador, "begin; " + c.sql), QString::fromLatin1(kNegado));
        // A refused statement leaves the transaction aborted; without this the next case would
        // report the aborted transaction instead of its own refusal.
        TestDatabase::query(operador, "rollback");
        // Where the administrator may, the SQLSTATE is empty and the rollback after it discards
        // the change. That keeps the layout text as seeded for the test that compares it.
        EXPECT_EQ(estado(admin, "begin; " + c.sql), c.administrador ? QString() : QString::fromLatin1(kNegado));
        TestDatabase::query(admin, "rollback");
    }
}

// The statements commit one by one and their order counts: box 1 is inserted, updated and deleted
// before box 2 is inserted for the label job's statements. Adding or moving one can change what
// the later ones find.
TEST_F(DatabaseRolesTest, TheOperatorKeepsTheWritesOfTheStationAndTheLabelJob) {
    pg_conn* operador = plant().connect();
    for (const QString& sql : {
             QStringLiteral("select nextval('korva_pcp.sq_producao_automatica')"),
             QStringLiteral("select nextval('korva_pcp.sq_numero_caixa')"),
             QStringLiteral("select nextval('korva_pcp.sq_lote_entrada')"),
             QStringLiteral("select nextval('korva_pcp.sq_lote_entrada_lote_abate')"),
             QStringLiteral("select nextval('korva_pcp.sq_lote_separacao')"),
             QStringLiteral(
                 "insert into korva_pcp.producao_automatica (id_producao_automatica, mensagem_erro, usuario_criacao) "
                 "values (1, 'Gerado Lote Entrada', korva.usuario())"),
             QStringLiteral("insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto) "
                            "values (1, '00000001', 100)"),
             QStringLiteral(
                 "update korva_pcp.lote_entrada set reprocessamento = 0, cancelado = 0 where id_lote_entrada = 1 "
                 "returning id_lote_entrada"),
             QStringLiteral("update korva_pcp.item_prateleira set id_lote_entrada = null where id_lote_entrada = 1"),
             QStringLiteral("delete from korva_pcp.conta_corrente_lote where id_lote_entrada = 1"),
             QStringLiteral(
                 "with v as (select set_config('pkg_lote_entrada.v_cancelando_impressao', '1', true)) "
                 "delete from korva_pcp.lote_entrada where id_lote_entrada = 1 and exists (select 1 from v)"),
             QStringLiteral("update korva_pcp.item_tabela_pcp set situacao = 'C' where id_item_tabela_pcp = 10000"),
             QStringLiteral("select korva_ven.pkg_layout_exp_setar_data_utilizacao(1)"),
             QStringLiteral(
                 "select korva_pcp.pkg_parametro_balanca_item_setar_porta_serial_balanca(101, '/dev/ttyUSB3')"),
             QStringLiteral("insert into korva.clausula_in (chave, numero) values (9, 1000)"),
             QStringLiteral("delete from korva.clausula_in where chave = 9"),
             QStringLiteral(
                 "insert into korva.korva_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 1)"),
             QStringLiteral("delete from korva.korva_session where name like '*BDE*%'"),
             QStringLiteral("select korva_fis.pkg_inconsistencia_contabil_registrar(1, null, 7, 'NF', '1', 'Falha')"),
             QStringLiteral("select korva_fis.pkg_inconsistencia_contabil_grava_inconsistencia()"),
             QStringLiteral("select korva_fis.pkg_inconsistencia_contabil_zera_inconsistencia()"),
             QStringLiteral("delete from korva_fis.inconsistencia_contabilizacao"),
             // The label job's request options.
             QStringLiteral("insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto) "
                            "values (2, '00000002', 100)"),
             QStringLiteral("select korva_pcp.pkg_segunda_via_iniciar('00000002', 2, 1, 'ESTACAO01')"),
             QStringLiteral("update korva_pcp.lote_entrada set segunda_via = 0 where numero_caixa = '00000002'"),
             QStringLiteral("insert into korva_pcp.lote_entrada_lote_abate values (1, 2, 41, 3)"),
             QStringLiteral("update korva_pcp.lote_entrada_lote_abate set quantidade_peca = quantidade_peca + 1"),
             QStringLiteral("update korva_pcp.etiqueta_interna set id_lote_entrada = 2"),
             QStringLiteral("select korva_pcp.pkg_lote_entrada_reprocessar(2)"),
             QStringLiteral("select korva_pcp.pkg_prateleira_atualizar('P', 100, '00000002')"),
             QStringLiteral("update korva_pec.registro_abate set imprimiu = 1 where cracha = 'A123'"),
             QStringLiteral("select korva_pec.pkg_registro_abate_marcar_segunda_via('A123', current_date, 1)"),
             QStringLiteral("select korva_pcp.quantidade_pc_restante('101010', 10000)"),
         }) {
        // An empty SQLSTATE proves the right to run the statement, not that it changed a row,
        // since an update that matches nothing succeeds as well. The checks after the loop look at
        // some of the effects.
        EXPECT_EQ(estado(operador, sql), QString()) << sql.toStdString() << ": " << PQerrorMessage(operador);
    }
    // The two functions change only what they stand for.
    EXPECT_EQ(
        plant().column("select layout_etiqueta || ' ' || (abs(extract(epoch from data_utilizacao - localtimestamp)) "
                       "< 60) from korva_ven.layout_exp where id_layout_exp = 1"),
        QStringList{"^XA^FDoriginal^FS^XZ true"});
    // The operator is refused a direct update of this column in the settings test, so the new port
    // can have come through the function alone.
    EXPECT_EQ(
        plant().column("select porta from korva_pcp.parametro_balanca_item where id_parametro_balanca_item = 101"),
        QStringList{"/dev/ttyUSB3"});
    // The operator may set situacao on this table but not quantidade_produzir, which the settings
    // test sees refused. The right depends on the column.
    EXPECT_EQ(plant().column("select situacao from korva_pcp.item_tabela_pcp where id_item_tabela_pcp = 10000"),
              QStringList{"C"});
    // Deleting box 1 with the cancelling setting on leaves one row here without a motive. The
    // setting is local to its transaction, which is why it is made within the delete itself, and
    // the "exists" on the "with" query makes sure it is evaluated.
    EXPECT_EQ(
        plant().column("select (motivo is null)::text from korva_pcp.lote_entrada_cancelado where id_lote_entrada = 1"),
        QStringList{"true"});
}

TEST_F(DatabaseRolesTest, OnlyAnAdministratorMovesTheServerClock) {
    // Two sessions of one login, so that a shift for the login can be told from a shift for one
    // session.
    pg_conn* a = plant().connect();
    pg_conn* b = plant().connect();
    // Whole days by which korva.sysdate() lags behind the server's time, 86400 seconds to the day.
    // A shift of -400 days gives 400, and one of 2 days forward gives -2.
    const auto atraso = [](pg_conn* c) {
        return TestDatabase::query(c, "select round(extract(epoch from localtimestamp - korva.sysdate()) / 86400)")
            .first();
    };
    // A session's own setting moves nothing.
    TestDatabase::query(a, "set korva.deslocamento_relogio = '-400 days'");
    EXPECT_EQ(atraso(a), QStringLiteral("0"));
    EXPECT_EQ(
        estado(a, "insert into korva.deslocamento_relogio (usuario, deslocamento) values ('OPERADOR', '-400 days')"),
        QString::fromLatin1(kNegado));
    EXPECT_EQ(estado(a, "update korva.deslocamento_relogio set deslocamento = '-400 days'"),
              QString::fromLatin1(kNegado));

    // The administrator moves one login's clock, or one session's.
    plant().deslocarRelogio(QStringLiteral("-400 days"));
    // Both sessions were already open, so the shift reaches them without a new connection.
    EXPECT_EQ(atraso(a), QStringLiteral("400"));
    EXPECT_EQ(atraso(b), QStringLiteral("400"));
    // The plant's own connection keeps the real time, which shows that the shift is tied to the
    // login.
    EXPECT_EQ(plant().scalar("select round(extract(epoch from localtimestamp - korva.sysdate()) / 86400)").toString(),
              QStringLiteral("0"));
    // The key that the server gives session b. A row stored under it takes precedence over the
    // login's row: b goes from 400 to -2 while a stays at 400.
    const QString chave = TestDatabase::query(b, "select korva.chave_sessao()").first();
    plant().exec(QStringLiteral("insert into korva.deslocamento_relogio (sessao, deslocamento) values ('%1', '2 days')")
                     .arg(chave));
    EXPECT_EQ(atraso(a), QStringLiteral("400"));
    EXPECT_EQ(atraso(b), QStringLiteral("-2"));
    plant().deslocarRelogio(QString());
    // Removes what is left in the table, including the row of session b, so that later tests on
    // the same plant start with the real time.
    plant().exec("delete from korva.deslocamento_relogio");
    EXPECT_EQ(atraso(a), QStringLiteral("0"));
    EXPECT_EQ(atraso(b), QStringLiteral("0"));
}

// Another session of the same login asks the session views with a condition of its own: a cheap
// function that notes every value it is shown, or an error that fires on the value it looks for.
TEST_F(DatabaseRolesTest, SessionViewsTellNothingOfAnotherSessionsRows) {
    struct Caso {
        QString visao;
        QString coluna;
        QString guarda;  // the victim's statement
    };
    for (const Caso& c : {
             Caso{"korva.korva_session", "c_value",
                  "insert into korva.korva_session (name, c_value, n_value) values ('*BDE*PASSWORD', "
                  "'segredo-da-vitima', 1)"},
             Caso{"korva.clausula_in", "caracter",
                  "insert into korva.clausula_in (chave, caracter) values (5, 'segredo-da-vitima')"},
             Caso{"korva_fis.inconsistencia_pendente", "descricao_erro",
                  "select korva_fis.pkg_inconsistencia_contabil_registrar(1, null, 7, 'NF', '1', 'segredo-da-vitima')"},
         }) {
        SCOPED_TRACE(c.visao.toStdString());
        // Both sessions use the same login, so role rights cannot tell them apart and the views
        // have to separate the rows by session.
        pg_conn* vitima = plant().connect();
        pg_conn* curioso = plant().connect();
        TestDatabase::query(vitima, c.guarda);
        // The tiny cost invites the planner to run this function before the view's own condition.
        // It returns true so that it filters nothing, and it writes down each value it is given,
        // even from rows that are dropped afterwards.
        TestDatabase::query(curioso,
                            "create temp table visto (v text); "
                            "create function pg_temp.anota(text) returns boolean language plpgsql cost 0.0000001 as "
                            "$$ begin insert into pg_temp.visto values ($1); return true; end $$");
        EXPECT_EQ(
            estado(curioso,
                   QStringLiteral("select count(*) from %1 where pg_temp.anota(%2::text)").arg(c.visao, c.coluna)),
            QString());
        // Looks at what the function was shown, not at what the query returned; a row filtered out
        // too late would still have left its value here.
        EXPECT_EQ(TestDatabase::query(curioso, "select count(*) from pg_temp.visto where v = 'segredo-da-vitima'"),
                  QStringList{"0"});
        // On the victim's value the case gives 0 and the division raises an error; on another
        // value 1 / 1 = 1 passes. An empty SQLSTATE therefore means the condition was not
        // evaluated on the victim's row.
        EXPECT_EQ(estado(curioso, QStringLiteral("select count(*) from %1 where 1 / (case when %2::text = "
                                                 "'segredo-da-vitima' then 0 else 1 end) = 1")
                                      .arg(c.visao, c.coluna)),
                  QString());
        EXPECT_EQ(TestDatabase::query(curioso, QStringLiteral("select count(*) from %1").arg(c.visao)),
                  QStringList{"0"});
        // The victim still sees its one row, so the zeros above come from the separation and not
        // from an insert that stored nothing.
        EXPECT_EQ(TestDatabase::query(vitima, QStringLiteral("select count(*) from %1").arg(c.visao)),
                  QStringList{"1"});
        plant().disconnect(vitima);
        plant().disconnect(curioso);
    }
}

// The aggregate lists each role the login is a direct member of, so an additional membership fails
// the comparison just as superuser rights would. Without this, tests on the shared connection
// could pass thanks to rights that an operator lacks.
TEST_F(DatabaseRolesTest, TheStationOfTheTestsRunsAsAnOperator) {
    EXPECT_EQ(
        TestDatabase::query(shared().handle(),
                            "select r.rolsuper || ' ' || string_agg(m.roleid::regrole::text, ',') from pg_roles r "
                            "join pg_auth_members m on m.member = r.oid where r.rolname = session_user "
                            "group by r.rolsuper"),
        QStringList{"false korva_user"});
}

}  // namespace
