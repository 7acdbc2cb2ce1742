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

}  // namespace
