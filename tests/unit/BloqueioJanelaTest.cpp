/*
 * Checks a probe that records how late the thread's events are served, enabled by an environment
 * variable that names its output file. The main test blocks the thread with msleep, lets events
 * run with qWait, then parses the file's two-field lines into marks and delay samples.
 */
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
        // Unset at once, before the assertion can leave the test, so later tests do not find the
        // probe enabled.
        qunsetenv("KORVA_BLOQUEIO_JANELA");
        ASSERT_NE(sonda, nullptr);
        // The window being built before its thread serves events is its opening, not lateness.
        QThread::msleep(40);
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
    qint64 primeiroAtrasoUs = -1;
    // Stays -1 if the mark is missing, which then fails the check for at least 40 ms.
    qint64 servindoMs = -1;
    QList<QByteArray> marcas;
    for (const QByteArray& linha : linhas) {
        const QList<QByteArray> campos = linha.split(';');
        if (campos.size() != 2) continue;
        if (campos[1].startsWith('#')) {
            marcas.append(campos[1]);
            if (campos[1] == "#servindo") servindoMs = campos[0].toLongLong();
            continue;
        }
        ++amostras;
        if (primeiroAtrasoUs < 0) primeiroAtrasoUs = campos[1].toLongLong();
        maiorAtrasoUs = qMax(maiorAtrasoUs, campos[1].toLongLong());
    }
    EXPECT_EQ(marcas, (QList<QByteArray>{"#inicio", "#servindo", "#fim"}));
    EXPECT_GE(servindoMs, 40);
    EXPECT_GE(primeiroAtrasoUs, 0);
    // Under 30 ms, so the 40 ms sleep before serving was not counted as delay.
    EXPECT_LT(primeiroAtrasoUs, 30000);
    EXPECT_GT(amostras, 0);
    // The 30 ms hold must show as at least 20 ms in one sample.
    EXPECT_GE(maiorAtrasoUs, 20000);
}

}  // namespace
