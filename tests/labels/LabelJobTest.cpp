// The label job with real threads against the virtual printer and FIFOs: the global label lock,
// the numbering of copies, termination, a printer that takes nothing, and the messages of a
// missing layout or one that prints nothing.
#include <atomic>
#include <future>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include "DbTest.h"
#include "Esperar.h"
#include "ImpressoraVirtual.h"
#include "MessageRecorder.h"
#include "labels/SaidaImpressora.h"
#include "labels/U_GeraEtiquetaProducao.h"
#include "platform/db/Query.h"

namespace {

void aguardar(TGeraEtiquetaTesteira& job) {
    // The job shows its messages through the window thread: serve it while waiting.
    esperar([&] { return job.processoTerminado(); }, kGuardaMs);
    job.wait();
}

class LabelJobTest : public DbTest {
protected:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        plant().exec(
            "insert into korva_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql, layout_etiqueta) "
            "values "
            "(1, 'Caixa', 1, 1, 'select :NUMERO_CAIXA as CAIXA from dual', '^XA^FD<<CAIXA>>^FS^XZ'),"
            "(2, 'Registros', 1, 0, 'select 1 as UM from dual', null)");
    }
    void SetUp() override { MessageRecorder::instance().clear(); }

    TEtiqueta pedido(const QString& prefixo, int copias, const QString& numero, bool spool = false) {
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = copias;
        e.numeroCaixa = numero;
        e.idLayoutImpressao = 1;
        e.portaImpressora = impressora.endereco();
        e.usaSpoolImpressora = spool;
        e.sqlFixaImpressao = QStringLiteral("select '%1' || :NUMERO_CAIXA as CAIXA from dual").arg(prefixo);
        return e;
    }

    static QStringList caixas(const QList<QByteArray>& etiquetas) {
        QStringList saida;
        for (const QByteArray& e : etiquetas) saida << QString::fromUtf8(e).section("^FD", 1).section("^FS", 0, 0);
        return saida;
    }

    ImpressoraVirtual impressora;
};

TEST_F(LabelJobTest, PortJobsNeverInterleaveAndSpoolJobsTakeNoLock) {
    ASSERT_TRUE(impressora.erro().isEmpty()) << impressora.erro().toStdString();
    auto a = TGeraEtiquetaTesteira::CriarEtq(pedido("A", 3, "A1"), false);
    // Let the first job take the lock before the others exist.
    const QList<QByteArray> primeira = impressora.etiquetas(1);
    auto b = TGeraEtiquetaTesteira::CriarEtq(pedido("B", 1, "B1"), false);
    auto c = TGeraEtiquetaTesteira::CriarEtq(pedido("C", 1, "C1", true), false);
    aguardar(*a);
    aguardar(*b);
    aguardar(*c);
    const QStringList ordem = caixas(primeira + impressora.etiquetas(4));
    ASSERT_EQ(ordem.size(), 5) << ordem.join(' ').toStdString();
    QStringList daA;
    for (const QString& x : ordem) {
        if (x.startsWith('A')) daA << x;
    }
    ASSERT_EQ(daA.size(), 3);
    // B's label comes after every one of A's; C's spool job printed while A held the lock.
    EXPECT_EQ(ordem.last(), QStringLiteral("BB1")) << ordem.join(' ').toStdString();
    EXPECT_LT(ordem.indexOf("CC1"), ordem.indexOf(daA.last())) << ordem.join(' ').toStdString();
    // The first copy keeps the requester's number; the others get new ones.
    EXPECT_EQ(daA.first(), QStringLiteral("AA1"));
    EXPECT_NE(daA[1], daA[2]);
    EXPECT_TRUE(std::unique_lock<std::mutex>(SecaoCriticaEtiquetas(), std::try_to_lock).owns_lock());
}

TEST_F(LabelJobTest, NumberingOfCopies) {
    struct Case {
        int copias;
        QString numero;
        int etiquetas;
        bool primeiraMantida;
        bool todasIsentas;
    };
    for (const Case& c : {Case{3, "", 3, false, false}, Case{3, "N-1", 3, true, false},
                          Case{2, "isento", 2, false, true}, Case{0, "Z-9", 1, true, false}}) {
        auto job = TGeraEtiquetaTesteira::CriarEtq(pedido("", c.copias, c.numero), false);
        aguardar(*job);
        const QStringList numeros = caixas(impressora.etiquetas(c.etiquetas));
        ASSERT_EQ(numeros.size(), c.etiquetas) << c.numero.toStdString();
        EXPECT_EQ(QSet<QString>(numeros.begin(), numeros.end()).size(), c.todasIsentas ? 1 : c.etiquetas)
            << numeros.join(' ').toStdString();
        if (c.primeiraMantida) {
            EXPECT_EQ(numeros.first(), c.numero);
        }
        if (c.todasIsentas) {
            EXPECT_EQ(numeros.first(), QStringLiteral("isento"));
        }
        if (!c.numero.isEmpty() && !c.todasIsentas) {
            for (int i = 1; i < numeros.size(); ++i) EXPECT_NE(numeros[i], c.numero);
        }
        EXPECT_TRUE(job->etiquetaFoiImpressa());
    }
}

TEST_F(LabelJobTest, TerminationStopsBeforeTheNextLabelAndReleasesTheLock) {
    auto job = TGeraEtiquetaTesteira::CriarEtq(pedido("T", 5, "T1"), false);
    ASSERT_EQ(impressora.etiquetas(1).size(), 1);
    job->requestInterruption();
    aguardar(*job);
    EXPECT_TRUE(job->processoTerminado());
    EXPECT_LT(impressora.etiquetasJaGravadas().size() + 1, 5);
    EXPECT_TRUE(std::unique_lock<std::mutex>(SecaoCriticaEtiquetas(), std::try_to_lock).owns_lock());
}

TEST_F(LabelJobTest, MissingAndUnsupportedLayouts) {
    TEtiqueta semLayout = pedido("", 2, "X1");
    semLayout.idLayoutImpressao = 999;
    auto job = TGeraEtiquetaTesteira::CriarEtq(semLayout, false);
    aguardar(*job);
    EXPECT_EQ(MessageRecorder::instance().texts(),
              QStringList{QString::fromUtf8("Verifique a existência do Layout Informado(999)!")});
    EXPECT_EQ(MessageRecorder::instance().messages().front().fontSize, 20);
    EXPECT_TRUE(MessageRecorder::instance().messages().front().errorSound);
    EXPECT_FALSE(job->etiquetaFoiImpressa());

    MessageRecorder::instance().clear();
    TEtiqueta registros = pedido("", 1, "X2");
    registros.idLayoutImpressao = 2;
    registros.sqlFixaImpressao.clear();
    job = TGeraEtiquetaTesteira::CriarEtq(registros, false);
    aguardar(*job);
    // A record layout without fields gives each row an empty line: a label that prints nothing.
    EXPECT_FALSE(job->etiquetaFoiImpressa());
    ASSERT_EQ(MessageRecorder::instance().texts().size(), 1);
    EXPECT_TRUE(MessageRecorder::instance().texts().first().startsWith(
        QString::fromUtf8("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r2 - Registros!\r\r"
                          "O Layout Informado(2) não gerou conteúdo para a etiqueta")))
        << MessageRecorder::instance().texts().first().toStdString();

    // A secondary layout of 0 prints nothing more; one that is missing aborts after the primary.
    MessageRecorder::instance().clear();
    TEtiqueta secundaria = pedido("S", 1, "S1");
    secundaria.idLayoutImpressaoSecundaria = 0.5;
    job = TGeraEtiquetaTesteira::CriarEtq(secundaria, false);
    aguardar(*job);
    EXPECT_TRUE(job->etiquetaFoiImpressa());
    EXPECT_EQ(caixas(impressora.etiquetas(1)), QStringList{"SS1"});
    EXPECT_TRUE(MessageRecorder::instance().texts().isEmpty());
}

/// A FIFO as the workstation's printer port.
class FifoDaPorta {
public:
    FifoDaPorta() : m_caminho(m_pasta.filePath(QStringLiteral("lp0"))) {
        m_criado = m_pasta.isValid() && ::mkfifo(QFile::encodeName(m_caminho).constData(), 0600) == 0;
    }
    bool criado() const { return m_criado; }
    QString caminho() const { return m_caminho; }
    /// Reads the FIFO until its writer closes it, from a thread of its own, once `atrasoMs` passed.
    std::future<QByteArray> ler(int atrasoMs) const {
        return std::async(std::launch::async, [c = m_caminho, atrasoMs] {
            QThread::msleep(atrasoMs);
            QByteArray lidos;
            const int fd = ::open(QFile::encodeName(c).constData(), O_RDONLY | O_CLOEXEC);
            char bloco[4096];
            ssize_t n;
            while (fd >= 0 && (n = ::read(fd, bloco, sizeof bloco)) > 0) lidos.append(bloco, n);
            if (fd >= 0) ::close(fd);
            return lidos;
        });
    }
    /// Lets a writer held by the FIFO go on, so that a test that failed can end.
    void liberar() const {
        const int fd = ::open(QFile::encodeName(m_caminho).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QThread::msleep(50);
        char bloco[4096];
        while (fd >= 0 && ::read(fd, bloco, sizeof bloco) > 0) {
        }
        if (fd >= 0) ::close(fd);
    }

private:
    QTemporaryDir m_pasta;
    QString m_caminho;
    bool m_criado = false;
};

/// Waits for the job like its requester; a job still held at the guard fails the test, after the
/// FIFO lets it go.
::testing::AssertionResult terminou(TGeraEtiquetaTesteira& job, const FifoDaPorta& fifo) {
    const bool aTempo = esperar([&] { return job.processoTerminado(); }, kGuardaMs);
    while (!job.processoTerminado()) {
        fifo.liberar();
        QCoreApplication::processEvents();
    }
    job.wait();
    if (aTempo) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the job waited for the printer without end";
}

TEST_F(LabelJobTest, AFifoNobodyReadsLeavesTheLabelUnprintedAndTheLockFree) {
    FifoDaPorta fifo;
    ASSERT_TRUE(fifo.criado());
    TEtiqueta e = pedido("F", 1, "F1");
    e.portaImpressora = fifo.caminho();
    auto job = TGeraEtiquetaTesteira::CriarEtq(e, false);
    ASSERT_TRUE(terminou(*job, fifo));
    EXPECT_FALSE(job->etiquetaFoiImpressa());
    ASSERT_EQ(MessageRecorder::instance().messages().size(), 1u);
    EXPECT_EQ(MessageRecorder::instance().texts(),
              QStringList{"Problemas ao abrir a porta " + fifo.caminho() + " da impressora !"});
    EXPECT_EQ(MessageRecorder::instance().messages().front().fontSize, 20);
    EXPECT_TRUE(std::unique_lock<std::mutex>(SecaoCriticaEtiquetas(), std::try_to_lock).owns_lock());

    // A reader that comes a moment after the job started gets the label.
    MessageRecorder::instance().clear();
    e.numeroCaixa = QStringLiteral("F2");
    job = TGeraEtiquetaTesteira::CriarEtq(e, false);
    std::future<QByteArray> lido = fifo.ler(300);
    ASSERT_TRUE(terminou(*job, fifo));
    EXPECT_TRUE(job->etiquetaFoiImpressa());
    EXPECT_EQ(lido.get(), QByteArray("^XA^FDFF2^FS^XZ\r\n"));
    EXPECT_TRUE(MessageRecorder::instance().texts().isEmpty());
}

TEST_F(LabelJobTest, AStoppingRequesterDoesNotWaitForThePrinter) {
    FifoDaPorta fifo;
    ASSERT_TRUE(fifo.criado());
    TEtiqueta e = pedido("P", 1, "P1");
    e.portaImpressora = fifo.caminho();
    std::atomic<TGeraEtiquetaTesteira*> job{nullptr};
    std::atomic<bool> impressa{true};
    // The requester waits for its job as the station's reading thread does.
    std::unique_ptr<QThread> solicitante(QThread::create([&] {
        auto proprio = TGeraEtiquetaTesteira::CriarEtq(e, false);
        job = proprio.get();
        while (!proprio->processoTerminado()) QThread::msleep(100);
        impressa = proprio->etiquetaFoiImpressa();
    }));
    solicitante->start();
    ASSERT_TRUE(esperar([&] { return job.load() != nullptr; }, kGuardaMs));
    QThread::msleep(200);
    QElapsedTimer parada;
    parada.start();
    solicitante->requestInterruption();
    const bool aTempo = esperar([&] { return solicitante->isFinished(); }, kGuardaMs);
    while (!solicitante->isFinished()) {
        fifo.liberar();
        QCoreApplication::processEvents();
    }
    solicitante->wait();
    ASSERT_TRUE(aTempo) << "the job waited for the printer without end";
    // Ended by the stop, not by the printer's time limit.
    EXPECT_LT(parada.elapsed(), kEsperaImpressoraMs);
    EXPECT_FALSE(impressa);
    EXPECT_TRUE(std::unique_lock<std::mutex>(SecaoCriticaEtiquetas(), std::try_to_lock).owns_lock());
}

TEST_F(LabelJobTest, CancellingAnUnprintedLot) {
    plant().exec("insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa) values (55, '00000055')");
    CancelarLoteNaoImpresso(QStringLiteral("Data_Base"), 55, QStringLiteral("04-Falha na impressão"));
    EXPECT_EQ(plant().scalar("select count(*) from korva_pcp.lote_entrada").toInt(), 0);
    EXPECT_EQ(plant().column("select motivo from korva_pcp.lote_entrada_cancelado"),
              QStringList{QString::fromUtf8("04-Falha na impressão")});
    // The variables held for that statement only: a plain deletion is refused again.
    plant().exec("insert into korva_pcp.lote_entrada (id_lote_entrada) values (56)");
    db::Query q;
    q.setSql("delete from korva_pcp.lote_entrada where id_lote_entrada = 56");
    EXPECT_THROW(q.execSql(), std::exception);
}

}  // namespace
