#include <gtest/gtest.h>

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "station/BloqueioJanela.h"

namespace {

TEST(BloqueioJanelaTest, NoProbeWithoutTheVariable) {
    qunsetenv("KORVA_BLOQUEIO_JANELA");
    QObject dono;
    EXPECT_EQ(TBloqueioJanela::criarSeAtiva(&dono), nullptr);
}

TEST(BloqueioJanelaTest, WritesItsSamplesAndMarksWhenEnabled) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString caminho = pasta.filePath(QStringLiteral("bloqueio.txt"));
    qputenv("KORVA_BLOQUEIO_JANELA", QFile::encodeName(caminho));
    {
        QObject dono;
        TBloqueioJanela* sonda = TBloqueioJanela::criarSeAtiva(&dono);
        qunsetenv("KORVA_BLOQUEIO_JANELA");
        ASSERT_NE(sonda, nullptr);
        sonda->marcar("inicio");
        QTest::qWait(30);
        // The thread is held for 30 ms: the next firing is at least that long after the one before.
        QThread::msleep(30);
        QTest::qWait(30);
    }
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = arquivo.readAll().split('\n');
    int amostras = 0;
    qint64 maiorAtrasoUs = -1;
    QList<QByteArray> marcas;
    for (const QByteArray& linha : linhas) {
        const QList<QByteArray> campos = linha.split(';');
        if (campos.size() != 2) continue;
        if (campos[1].startsWith('#')) {
            marcas.append(campos[1]);
            continue;
        }
        ++amostras;
        maiorAtrasoUs = qMax(maiorAtrasoUs, campos[1].toLongLong());
    }
    EXPECT_EQ(marcas, (QList<QByteArray>{"#inicio", "#fim"}));
    EXPECT_GT(amostras, 0);
    EXPECT_GE(maiorAtrasoUs, 20000);
}

}  // namespace
