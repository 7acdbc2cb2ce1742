/*
 * Checks the module's Data_Base connection, session company, language, labels and server clock
 * against a live plant database. One TestDatabase serves the whole suite, while the module is
 * loaded before each test and unloaded after it. Tests reach it through the global
 * DataModule_Library, whose Database1 either opens a connection of its own from its parameters or
 * adopts a handle made by the test, as a host program would hand over. The first way prepares the
 * session with a role, date style and company; the second leaves it as the host set it.
 */
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "PlantBuilder.h"
#include "TestDatabase.h"
#include "labels/TEtiqueta.h"
#include "labels/U_EtiquetaZPL.h"
#include "module/ProducaoAutomatizada.h"
#include "module/U_Datamodule_Library.h"
#include "platform/db/Query.h"

namespace {

// This Portuguese text is also the key of the translation, so it has to match the module's source
// letter for letter; a difference would make every language return it untranslated.
const char* const kRelogio = "Data/hora do servidor é muito diferente do computador local.";

QString translated() { return QCoreApplication::translate("ProducaoAutomatizada", kRelogio); }

class DataModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_plant = std::make_unique<TestDatabase>(); }
    static void TearDownTestSuite() { s_plant.reset(); }

    void SetUp() override { modulo::IniciarModulo(); }
    void TearDown() override { modulo::FinalizarModulo(); }

    static TestDatabase& plant() { return *s_plant; }
    // Looks the global up on each call. A test may unload and load the module again, so do not
    // keep the reference across that.
    static TDataModule_Library& dm() { return *DataModule_Library; }

    // Returns the first column of the first row as text, read through the module's own connection
    // and not the plant's.
    static QString one(const QString& sql) {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(sql);
        q.open();
        return q.fieldByName(q.fieldNames().first()).asString();
    }

    // Leaves rows as a host does for the module to pick up; order[i] becomes the n_value of
    // rows[i], so both lists need the same length. The texts are pasted into the SQL as they are
    // and must hold no quotes.
    static void leaveParameters(PGconn* conn, const QList<QPair<QString, QString>>& rows,
                                const QList<double>& order) {
        for (int i = 0; i < rows.size(); ++i) {
            TestDatabase::query(conn, QStringLiteral("insert into korva.korva_session (name, c_value, n_value) "
                                                     "values ('%1', '%2', %3)")
                                          .arg(rows[i].first, rows[i].second)
                                          .arg(order[i]));
        }
    }

    static inline std::unique_ptr<TestDatabase> s_plant;
};

TEST_F(DataModuleTest, OwnConnectionTakesRoleSettingsAndDefaultCompany) {
    struct Case {
        QStringList extra;
        int company;
    };
    for (const Case& c : {Case{{"DEFAULT COMPANY=7"}, 7}, Case{{"DEFAULT COMPANY=x"}, 1}, Case{{}, 1}}) {
        // Closed first, so that the next use connects again with the new parameters. A company
        // that is no number, or none at all, falls back to 1.
        dm().Database1.close();
        dm().Database1.setParams(QStringList{QStringLiteral("SERVER NAME=") + plant().conninfo()} + c.extra);
        EXPECT_EQ(dm().EmpresaAtual().toInt(), c.company) << c.extra.join(',').toStdString();
        EXPECT_TRUE(dm().Database1.ownsConnection());
        // Role and date style come from the preparation of an own connection;
        // AdoptingAHandleRunsNoPreparation expects the login's untouched values for the same two
        // queries.
        EXPECT_EQ(one("select current_user as u"), QStringLiteral("korva_user"));
        EXPECT_EQ(one("select current_setting('datestyle') as d"), QStringLiteral("ISO, DMY"));
    }
}

TEST_F(DataModuleTest, AdoptingAHandleRunsNoPreparation) {
    PGconn* conn = plant().connect();
    dm().Database1.adoptHandle(conn);
    EXPECT_EQ(one("select current_user as u"), TestDatabase::operatorLogin());
    EXPECT_EQ(one("select current_setting('datestyle') as d"), QStringLiteral("ISO, MDY"));
    EXPECT_EQ(one("select coalesce(korva.pkg_korva_get_empresa()::text, 'nenhuma') as e"), QStringLiteral("nenhuma"));
    dm().SetEmpresa(3);
    EXPECT_EQ(dm().EmpresaAtual().toInt(), 3);
    EXPECT_EQ(dm().EmpresaAtual().metaType().id(), QMetaType::Int);
}

TEST_F(DataModuleTest, SessionWithoutCompanyIsNullNotZero) {
    dm().Database1.adoptHandle(plant().connect());
    EXPECT_TRUE(dm().EmpresaAtual().isNull());  // the host set none
    struct Case {
        const char* empresa;  // the argument of the session's set_empresa
        QVariant esperado;
    };
    // The cases share one session and run in order: null after 3 and after 0 shows that a company
    // can be taken away again, and 0 has to stay a company of its own.
    for (const Case& c : {Case{"3", 3}, Case{"null", QVariant()}, Case{"0", 0}, Case{"null", QVariant()}}) {
        SCOPED_TRACE(c.empresa);
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral("select korva.pkg_korva_set_empresa(%1)").arg(QLatin1String(c.empresa)));
        q.execSql();
        const QVariant empresa = dm().EmpresaAtual();
        // Compared before the number, because toInt() of a null variant is also 0 and would hide
        // the very difference tested here.
        ASSERT_EQ(empresa.isNull(), c.esperado.isNull());
        if (c.esperado.isNull()) continue;
        EXPECT_EQ(empresa.metaType().id(), QMetaType::Int);
        EXPECT_EQ(empresa.toInt(), c.esperado.toInt());
    }
}

TEST_F(DataModuleTest, LabelsOfASessionWithoutCompanyTakeNoCompany) {
    const QByteArray clientName = qgetenv("ClientName");
    qputenv("ClientName", "ESTACAO00");
    // Puts the variable back however the test ends, including a failed ASSERT. A null value means
    // it was not set before, so it is removed and not left empty.
    const auto restaura = qScopeGuard([&] {
        if (clientName.isNull())
            qunsetenv("ClientName");
        else
            qputenv("ClientName", clientName);
    });
    dm().Database1.adoptHandle(plant().connect());
    // A plant that has a company 0, whose workstation prints at 300 dpi.
    PlantBuilder b(plant());
    // Bait for a missing company taken as 0: that company exists, its workstation bears this
    // client name, and its printer setting would select the other layout.
    b.empresa({.codigo = 0, .razaoSocial = QStringLiteral("Empresa zero")});
    b.estacao({.id = 90, .empresa = 0, .nome = QStringLiteral("ESTACAO00"), .item = 190});
    plant().exec(
        "update korva_pcp.parametro_balanca set resolucao_impressora_zebra = '2' where id_parametro_balanca = 90;"
        "insert into korva_ven.layout_exp (id_layout_exp, descricao, novo_layout, sql, layout_etiqueta, "
        "layout_etiqueta_300dpi) values (900, 'Etiqueta', 1, 'select 1 as n', 'T203', 'T300')");

    TParametrosEtiquetaList conectada;
    PreencherParametrosEtiqueta(conectada, QStringLiteral("select :EMPRESA_CONECTADA"), TEtiqueta{}, false, 0);
    ASSERT_EQ(conectada.Count(), 1);
    EXPECT_TRUE(conectada.Get(0)->valor.isNull()) << conectada.Get(0)->valor.toString().toStdString();

    // The workstation row is not company 0's: the default resolution.
    QTemporaryDir pasta;
    // The printer port is a plain file, so what would be sent to the printer can be read back.
    const QString porta = pasta.filePath(QStringLiteral("zebra.prn"));
    TParametrosEtiquetaList lista;
    PreencherParametrosEtiqueta(lista, QStringLiteral("select 1 as n"), TEtiqueta{}, false, 0);
    qputenv("KORVA_PASTA_ETIQUETAS", QFile::encodeName(pasta.path()));
    EXPECT_TRUE(lista.ImprimirLayoutZPL(porta, QString(), QString(), 900));
    qunsetenv("KORVA_PASTA_ETIQUETAS");
    QFile impresso(porta);
    ASSERT_TRUE(impresso.open(QIODevice::ReadOnly));
    // The default layout, T203, ended by a carriage return and line feed. Had the workstation of
    // company 0 been matched, this would be T300.
    EXPECT_EQ(impresso.readAll(), QByteArray("T203\r\n"));
}

TEST_F(DataModuleTest, LanguagesSwitchTheModuleTexts) {
    struct Case {
        int requested;
        int active;
        QString text;
    };
    // A language the module does not have, such as 9, falls back to 1, whose text is the
    // untranslated source.
    for (const Case& c : {Case{3, 3, "Server date/time is very different from the local computer."},
                          Case{2, 2, "La fecha/hora del servidor es muy diferente a la del ordenador local."},
                          Case{1, 1, QString::fromUtf8(kRelogio)}, Case{9, 1, QString::fromUtf8(kRelogio)}}) {
        dm().siLangDispatcher_Main.SetActiveLanguage(c.requested);
        EXPECT_EQ(dm().siLangDispatcher_Main.ActiveLanguage(), c.active);
        EXPECT_EQ(translated(), c.text);
    }
}

TEST_F(DataModuleTest, GridTranslationFileBesideTheExecutable) {
    EXPECT_FALSE(dm().localizerActive());  // no file: created without error
    const QString path = QCoreApplication::applicationDirPath() + "/traducaodevexpress.ini";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write("[Portuguese (Brazil)]\nCancel=Cancelar\n[English]\nCancel=Cancel it\n");
    }
    // The file is looked for when the module is loaded, so it has to be reloaded to notice the new
    // one.
    modulo::FinalizarModulo();
    modulo::IniciarModulo();
    // Removed before the checks, so that a failing one cannot leave it behind for other tests.
    QFile::remove(path);
    EXPECT_TRUE(dm().localizerActive());
    EXPECT_EQ(QCoreApplication::translate("QDialogButtonBox", "Cancel"), QStringLiteral("Cancelar"));
}

TEST_F(DataModuleTest, DBSyncAdoptsHandleAndReplacesParameters) {
    PGconn* conn = plant().connect();
    // The n_value decides the order, not the order of insertion: USER NAME has 1, SERVER NAME 2,
    // LANGUAGE 3 and DEFAULT COMPANY 4, which is how they must appear in the parameter list,
    // without their prefix.
    leaveParameters(conn,
                    {{"*BDE*LANGUAGE", "2"}, {"*BDE*USER NAME", "abc"}, {"OUTRO", "fica"},
                     {"*BDE*SERVER NAME", "host=x"}, {"*BDE*DEFAULT COMPANY", "7"}},
                    {3, 1, 0, 2, 4});
    modulo::SincronizarBanco(conn);
    EXPECT_EQ(dm().Database1.handle(), conn);
    EXPECT_FALSE(dm().Database1.ownsConnection());
    EXPECT_EQ(dm().Database1.params(),
              (QStringList{"USER NAME=abc", "SERVER NAME=host=x", "LANGUAGE=2", "DEFAULT COMPANY=7"}));
    EXPECT_EQ(dm().siLangDispatcher_Main.ActiveLanguage(), 2);
    // The rows with the prefix are used up by the synchronisation; a row of another name belongs
    // to someone else and stays.
    EXPECT_EQ(TestDatabase::query(conn, "select name from korva.korva_session order by name"), QStringList{"OUTRO"});
    // The handle is still the host's: adopting it ran no preparation.
    EXPECT_EQ(one("select current_user as u"), TestDatabase::operatorLogin());
}

TEST_F(DataModuleTest, DBSyncLanguageDefaultsToPortuguese) {
    for (const QString& language : {QStringLiteral("x"), QString()}) {
        PGconn* conn = plant().connect();
        // The null string stands for a host that left no rows at all, as opposed to one that left
        // an unusable language.
        if (!language.isNull()) leaveParameters(conn, {{"*BDE*LANGUAGE", language}}, {1});
        // Starts from another language, so that ending in 1 proves it was set and not merely left
        // alone.
        dm().siLangDispatcher_Main.SetActiveLanguage(3);
        modulo::SincronizarBanco(conn);
        EXPECT_EQ(dm().siLangDispatcher_Main.ActiveLanguage(), 1);
        EXPECT_EQ(translated(), QString::fromUtf8(kRelogio));
    }
    // No rows at all: an empty parameter list and a usable connection.
    EXPECT_TRUE(dm().Database1.params().isEmpty());
    EXPECT_EQ(one("select 1 as um"), QStringLiteral("1"));
}

TEST_F(DataModuleTest, ServerClockFollowsTheLoginsOffset) {
    dm().Database1.adoptHandle(plant().connect());
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_LE(qAbs(DataHoraServidor().secsTo(now)), 5);
    plant().deslocarRelogio(QStringLiteral("3 hours 1 minute"));
    // The server is now ahead, so the distance back to the local time is negative: 3 hours and 1
    // minute make -10860 seconds, with 5 allowed for the time the test takes.
    EXPECT_NEAR(DataHoraServidor().secsTo(now), -(3 * 3600 + 60), 5);
    EXPECT_EQ(DataHoraServidor().time().msec(), 0);
    // The offset belongs to the login in the plant shared by the suite and would reach later tests
    // if left in place.
    plant().deslocarRelogio(QString());
}

}  // namespace
