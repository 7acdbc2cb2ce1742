/*
 * Checks the one-call lookups of the database unit against a real plant database: company name, a
 * column's value by key, a configuration value, the next number of a sequence, the company logo,
 * the database user and a label layout's last use. plant() writes and inspects the rows, while the
 * lookups run on whatever connection is registered, so some tests register or unregister
 * connections around the call. The company for the logo is not an argument: setCompany selects it
 * in the database beforehand. Tests share the suite's tables, so a test that needs a given content
 * writes it first.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "DbTest.h"
#include "database/U_BancoDados.h"
#include "platform/Exception.h"
#include "platform/db/Query.h"

namespace {

class LookupsTest : public DbTest {
protected:
    // This static method hides the one of DbTest, so the base setup has to be called by hand, and
    // first, because plant() is used right after it.
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        plant().exec(
            "insert into korva_fis.empresa (codigo_empresa, razao_social) values "
            "(1, 'Frigorífico São João ltda'), (2, 'Carnes do Vale S.A.')");
        plant().exec(
            "create table korva_pcp.teste_estacao (estacao varchar(30), id numeric, id_idioma numeric, texto varchar(30))");
        // One lower-case station and one present in two languages: the first needs upper() in the
        // key to be found, the second needs a condition to pick a single row.
        plant().exec(
            "insert into korva_pcp.teste_estacao values ('balanca01', 10, 1, 'um'), ('BALANCA02', 20, 1, 'dois'), "
            "('BALANCA02', 21, 2, 'dos')");
    }

    static void setCompany(double code) {
        db::Query q;
        q.setSql("select korva.pkg_korva_set_empresa(:e)");
        q.paramByName("e").setReal(code);
        q.execSql();
    }
};

TEST_F(LookupsTest, NomeEmpresa) {
    struct Case {
        double code;
        QString name;
    };
    // Zero and negative codes mean all companies, and an unknown code gives an empty name.
    // Upper-casing touches the plain letters and leaves accented ones as stored: "São" becomes
    // "SãO".
    for (const Case& c : {Case{0, "<Todas>"}, Case{-3, "<Todas>"}, Case{1, "FRIGORíFICO SãO JOãO LTDA"},
                          Case{2, "CARNES DO VALE S.A."}, Case{99, ""}}) {
        EXPECT_EQ(NomeEmpresa(c.code), c.name) << c.code;
    }
}

TEST_F(LookupsTest, NomeEmpresaOfAllNeedsNoDatabase) {
    // With no connection registered, a lookup that went to the database could not use the shared
    // one. It is registered again before the assertion, since later tests depend on it.
    db::unregisterDatabase(&shared());
    const QString name = NomeEmpresa(0);
    db::registerDatabase(&shared());
    EXPECT_EQ(name, QStringLiteral("<Todas>"));
}

TEST_F(LookupsTest, BuscaValor) {
    struct Case {
        QString coluna, chave, condicao;
        QVariant valor;
        QVariant esperado;
    };
    const QString t = QStringLiteral("korva_pcp.teste_estacao");
    for (const Case& c : {
             Case{"id", "upper(ESTACAO)", "", "BALANCA01", 10.0},
             Case{"texto", "upper(ESTACAO)", "ID_IDIOMA = 2", "BALANCA02", "dos"},
             Case{"texto", "estacao", "", "ninguem", QVariant()},
             Case{"estacao", "id", "", 20.0, "BALANCA02"},
             Case{"estacao", "id", "", QVariant(), QVariant()},  // a null key matches nothing, even a number column
             Case{"texto", "id", "", QString(), QVariant()},
         }) {
        // The key arrives as text, number or null, and the key column may be an expression such as
        // upper(ESTACAO).
        const QVariant v = BuscaValor(t, c.coluna, c.chave, c.condicao, c.valor);
        EXPECT_EQ(v.isNull(), c.esperado.isNull()) << c.coluna.toStdString() << " " << c.valor.toString().toStdString();
        if (!c.esperado.isNull()) {
            // Compared as text, so a numeric column matches whatever type it comes back in: 10.0
            // reads "10".
            EXPECT_EQ(v.toString(), c.esperado.toString());
        }
    }
    // Several rows: the first one's value, no error.
    EXPECT_FALSE(BuscaValor(t, "texto", "upper(estacao)", "", "BALANCA02").isNull());
}

TEST_F(LookupsTest, ValorConfiguracao) {
    plant().exec("delete from korva.config_korva");
    EXPECT_TRUE(ValorConfiguracao("utiliza_rendimento").isNull());
    plant().exec("insert into korva.config_korva (utiliza_rendimento) values (1)");
    EXPECT_EQ(ValorConfiguracao("UTILIZA_RENDIMENTO").toInt(), 1);
}

TEST_F(LookupsTest, ProximoValorSequencia) {
    // Blanks around the name and its case do not matter: both spellings draw from one sequence,
    // hence first + 1.
    const double first = ProximoValorSequencia("  korva_pcp.sq_numero_caixa ");
    EXPECT_EQ(ProximoValorSequencia("KORVA_PCP.SQ_NUMERO_CAIXA"), first + 1);
    try {
        ProximoValorSequencia("  korva_pcp.sq_inexistente ");
        FAIL() << "no error";
    } catch (const KorvaException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sequence korva_pcp.sq_inexistente não existe!"));
    }
    // A name that is no identifier at all gets the same message and changes nothing.
    EXPECT_THROW(ProximoValorSequencia("x'); drop table korva.config_korva; --"), KorvaException);
    EXPECT_EQ(plant().scalar("select count(*) from pg_tables where tablename = 'config_korva'").toInt(), 1);
}

TEST_F(LookupsTest, LogotipoEmpresa) {
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    // Company data is the administrator's: the fixture writes it.
    const auto logotipo = [](int empresa, const QByteArray& bytes) {
        // Hex digits carry arbitrary bytes through the SQL text without quoting.
        plant().exec(QStringLiteral("update korva_fis.empresa set logotipo = '\\x%1'::bytea where codigo_empresa = %2")
                         .arg(QString::fromLatin1(bytes.toHex()))
                         .arg(empresa));
    };
    logotipo(1, png);
    logotipo(2, "isto não é uma imagem");

    setCompany(1);
    const QImage logo = LogotipoEmpresa();
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.size(), QSize(4, 3));
    EXPECT_EQ(logo.pixelColor(0, 0), QColor(Qt::red));
    setCompany(2);
    EXPECT_TRUE(LogotipoEmpresa().isNull());  // contents that are no picture
    setCompany(99);
    EXPECT_TRUE(LogotipoEmpresa().isNull());  // no row
    plant().exec("update korva_fis.empresa set logotipo = null where codigo_empresa = 1");
    setCompany(1);
    EXPECT_TRUE(LogotipoEmpresa().isNull());  // null column
}

TEST_F(LookupsTest, UsuarioBanco) {
    EXPECT_EQ(UsuarioBanco(), TestDatabase::operatorUser());
}

TEST_F(LookupsTest, SetarDataUtilizacaoLayoutOnTheNamedConnection) {
    plant().exec("insert into korva_ven.layout_exp (id_layout_exp, descricao) values (5, 'Caixa 100x150')");
    db::Database job(QStringLiteral("Etiqueta_1"));
    // The job gets a connection of its own, registered as "Etiqueta_1" and asked for as
    // "etiqueta_1": names match regardless of case.
    job.adoptHandle(plant().connect());
    db::registerDatabase(&job);
    SetarDataUtilizacaoLayout(QStringLiteral("etiqueta_1"), 5);
    EXPECT_EQ(plant().scalar("select data_utilizacao >= localtimestamp - interval '1 minute' from korva_ven.layout_exp "
                             "where id_layout_exp = 5"),
              QVariant("t"));
    EXPECT_THROW(SetarDataUtilizacaoLayout(QStringLiteral("Sem_Banco"), 5), std::exception);
}

}  // namespace
