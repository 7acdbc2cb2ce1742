// Loading the tag client library: the one beside the program, a missing file, a file that is no
// library.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "peripherals/BibliotecaTags.h"
#include "platform/Exception.h"

namespace {

QString falhaAoCarregar(const QString& pasta) {
    try {
        TBibliotecaTags::CarregarDe(pasta);
    } catch (const KorvaException& e) {
        return e.message();
    }
    return {};
}

TEST(BibliotecaTagsTest, TheLibraryBesideTheProgramBindsEveryCall) {
    const TBibliotecaTags& b = TBibliotecaTags::Carregar();
    EXPECT_TRUE(b.ConnectOPC && b.AddOPCGroup && b.NumberOfOPCItems && b.GetOPCItemName && b.AddOPCItem &&
                b.ReadOPCItem && b.ConvertFileTimeToVBDate && b.WriteOPCItem && b.RemoveOPCItem && b.RemoveOPCGroup &&
                b.DisconnectOPC);
    // Nothing listens on port 1 of this machine: -1 and a reason.
    EXPECT_EQ(b.ConnectOPC("", "127.0.0.1:1", 1), -1);
    EXPECT_FALSE(b.UltimoErro({}).isEmpty());
    EXPECT_EQ(&b, &TBibliotecaTags::Carregar());  // loaded once
}

TEST(BibliotecaTagsTest, MissingAndBrokenLibraries) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(TBibliotecaTags::NomeArquivo());
    EXPECT_EQ(falhaAoCarregar(pasta.path()),
              QString::fromUtf8("Ocorreu uma falha na carga da biblioteca dinâmica \"%1\"!").arg(arquivo));

    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a shared object");
    f.close();
    const QString sistema = falhaAoCarregar(pasta.path());
    // The system's own text about the file.
    EXPECT_TRUE(sistema.contains(arquivo)) << sistema.toStdString();
    EXPECT_FALSE(sistema.startsWith("Ocorreu")) << sistema.toStdString();
}

TEST(BibliotecaTagsTest, NamesTravelAsUtf8OrAreRefusedWhole) {
    const QString omega(1, QChar(0x03A9));  // two bytes in UTF-8
    const QString euro(1, QChar(0x20AC));   // three bytes
    struct Case {
        QString nome;
        int bytes;  // in UTF-8; -1: refused
    };
    const Case cases[] = {
        {QStringLiteral("PRONTO"), 6},
        {QStringLiteral("Balança_Ωmega"), 15},
        {QStringLiteral("Линия1[31]"), 15},
        {QString(100, u'A'), 100},
        {omega.repeated(50), 100},
        {euro.repeated(33), 99},
        {QString(101, u'A'), -1},
        {omega.repeated(51), -1},
        {euro.repeated(34), -1},  // 102 bytes: refused rather than cut inside the 34th character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome.toStdString());
        if (c.bytes >= 0) {
            const QByteArray texto = TBibliotecaTags::TextoNome(c.nome);
            EXPECT_EQ(texto.size(), c.bytes);
            EXPECT_EQ(QString::fromUtf8(texto), c.nome);
            continue;
        }
        try {
            TBibliotecaTags::TextoNome(c.nome);
            ADD_FAILURE() << "accepted";
        } catch (const KorvaException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Nome \"%1\" muito longo para a biblioteca de tags: %2 bytes em "
                                                  "UTF-8, o limite é de 100 bytes.")
                                       .arg(c.nome)
                                       .arg(c.nome.toUtf8().size()));
        }
    }
    // A NUL would end the name early in the library.
    const QString comNulo = QStringLiteral("DADOS") + QChar(0) + QStringLiteral("[1]");
    EXPECT_THROW(TBibliotecaTags::TextoNome(comNulo), KorvaException);
}

}  // namespace
