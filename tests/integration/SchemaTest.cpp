// The plant database against what the station reads and writes: every table and column it names,
// the apply command's bookkeeping, and the demo plant.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "TestDatabase.h"

namespace {

const QString kSource = QStringLiteral(KORVA_SOURCE_DIR);

// The exit code stays at -1 unless the process ended normally, so a crash cannot pass for success.
struct ApplyRun {
    int exitCode = -1;
    QString output;
};

// Runs the apply script found in the given plantdb directory, with options placed before the
// database name. Standard error is merged into the output so that tests can match refusal messages
// as well as normal ones. It waits up to 60 seconds for the script to finish.
ApplyRun apply(const QString& database, const QStringList& extra = {}, const QString& plantdb = kSource + "/plantdb") {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(plantdb + "/apply", extra + QStringList{database});
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// One database is created for the whole suite and shared by its tests, so what one test applies
// remains for those that run after it. plant() dereferences the pointer and is valid only between
// suite setup and teardown.
class SchemaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_plant = std::make_unique<TestDatabase>(); }
    static void TearDownTestSuite() { s_plant.reset(); }
    static TestDatabase& plant() { return *s_plant; }
    static inline std::unique_ptr<TestDatabase> s_plant;
};

// Each row of the list holds a schema-qualified table or sequence, a column name, and a kind.
// Sequences are looked up in pg_class, where the column name plays no part in the query, and
// everything else in information_schema.columns. Missing names are collected so that one run
// reports them all.
TEST_F(SchemaTest, HasEveryTableColumnAndSequenceTheStationNames) {
    QFile file(kSource + "/tests/data/plant_names.tsv");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    in.readLine();  // header
    QStringList missing;
    int checked = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList f = line.split(u'\t');
        ASSERT_GE(f.size(), 3) << line.toStdString();
        // The split is at the first dot: the schema is before it and the rest is the table.
        const QString schema = f[0].section(u'.', 0, 0);
        const QString table = f[0].section(u'.', 1);
        const QString sql =
            f[2] == u"sequence"
                ? QStringLiteral("select count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                 "where c.relkind = 'S' and n.nspname = '%1' and c.relname = '%2'")
                      .arg(schema, table)
                : QStringLiteral("select count(*) from information_schema.columns where table_schema = '%1' "
                                 "and table_name = '%2' and column_name = '%3'")
                      .arg(schema, table, f[1]);
        if (plant().scalar(sql).toInt() != 1) missing.append(f[0] + u'.' + f[1]);
        ++checked;
    }
    // Guards against a truncated or nearly empty list, which would otherwise pass with nothing
    // missing.
    EXPECT_GT(checked, 500);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
}

TEST_F(SchemaTest, ApplyingAgainChangesNothing) {
    // The row count joined with the latest time serves as a fingerprint of the bookkeeping: an
    // added row alters the count, and a row stamped again alters the time.
    const QString before = plant().column("select count(*)::text || ':' || max(applied_at)::text from public.plantdb_applied").first();
    const ApplyRun r = apply(plant().name());
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(r.output.trimmed(), QStringLiteral("plantdb: up to date"));
    EXPECT_EQ(plant().column("select count(*)::text || ':' || max(applied_at)::text from public.plantdb_applied").first(),
              before);
}

TEST_F(SchemaTest, AFileChangedAfterItWasAppliedIsRefused) {
    QTemporaryDir dir;
    const QString copy = dir.filePath("plantdb");
    QDir().mkpath(copy);
    // The script is copied together with the SQL files because the helper runs the apply found
    // inside the directory it is given. The source tree itself stays untouched.
    for (const QString& name : QDir(kSource + "/plantdb").entryList({"*.sql", "apply"}, QDir::Files)) {
        ASSERT_TRUE(QFile::copy(kSource + "/plantdb/" + name, copy + "/" + name));
    }
    // Makes sure the owner may execute the copied script, whatever permissions the copy received.
    QFile::setPermissions(copy + "/apply", QFile::permissions(copy + "/apply") | QFileDevice::ExeOwner);
    QFile changed(copy + "/0003_korva.sql");
    ASSERT_TRUE(changed.open(QIODevice::Append));
    // Only an SQL comment is added, so the schema would come out the same. The refusal must
    // therefore rest on the file's content, not on its effect.
    changed.write("\n-- changed\n");
    // Closing flushes the buffered write, so the script reads the changed file.
    changed.close();
    const ApplyRun r = apply(plant().name(), {}, copy);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.output.contains("0003_korva.sql changed after it was applied")) << r.output.toStdString();
}

TEST_F(SchemaTest, DemoPlantLoadsWithALineOfEachKind) {
    const ApplyRun r = apply(plant().name(), {"--demo"});
    // Fatal on failure, since every check below depends on the demo rows being loaded.
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(plant().scalar("select count(*) from korva_fis.empresa").toInt(), 2);
    EXPECT_EQ(plant().column("select fornecedor_esteira_automat from korva_pcp.linha_producao where ativa = 1 "
                             "and codigo_empresa = 1 order by id_linha_producao"),
              (QStringList{"Serial", "Aplipack", "Torfresma", "Asuan"}));
    EXPECT_EQ(plant().scalar("select count(*) from korva_pcp.linha_producao where ativa = 0").toInt(), 1);
    // Companies and lines belong to the operator's login only, never to a superuser.
    EXPECT_EQ(plant().column("select distinct usuario from korva.usuario_empresa union "
                             "select distinct usuario from korva_pcp.usuario_linha_producao"),
              QStringList{"OPERADOR"});
    EXPECT_EQ(plant().column("select rolsuper::text || ' ' || rolcanlogin from pg_roles where rolname = 'operador'"),
              QStringList{"false true"});
    // At least 1,000 pre-labels for each line, and an order scheduled today for each active line.
    EXPECT_EQ(plant().scalar("select count(*) from (select id_linha_producao from korva_pcp.pre_etiqueta "
                             "group by 1 having count(*) >= 1000) x")
                  .toInt(),
              6);
    // Distinct makes a line with several orders for today count once.
    EXPECT_EQ(plant().scalar("select count(distinct id_linha_producao) from korva_pcp.tabela_pcp "
                             "where data_programacao = current_date")
                  .toInt(),
              5);
    // The three label resolutions and a record layout, and the workstation's parameters.
    EXPECT_EQ(plant().scalar("select count(*) from korva_ven.layout_exp where novo_layout = 1 and ativo = 1 and "
                             "layout_etiqueta <> '' and layout_etiqueta_300dpi <> '' and layout_etiqueta_600dpi <> ''")
                  .toInt(),
              2);
    EXPECT_GE(plant().scalar("select count(*) from korva_ven.layout_exp_campo").toInt(), 1);
    EXPECT_EQ(plant().column("select comunicacao from korva_pcp.parametro_balanca_item i join korva_pcp.parametro_balanca p "
                             "using (id_parametro_balanca) where p.estacao = 'ESTACAO01' and p.codigo_empresa = 1 "
                             "order by comunicacao"),
              (QStringList{"I", "S"}));
}

}  // namespace
