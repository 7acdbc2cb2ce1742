/*
 * Exercises the operator's standard message, from the call in a worker thread to the window and
 * its error sound. ExibeMensagemPadrao passes a request to the installed sink: the recorder only
 * stores it, while WidgetMessageSink opens TF_MensagemPadrao through the modal runner. The fixture
 * replaces the sound output, the sound file setting and the modal runner, all global, and puts
 * them back in TearDown. Its members som and janelas collect what was played and shown.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include "MessageRecorder.h"
#include "ReportTestSupport.h"
#include "dialogs/ExibicaoModal.h"
#include "dialogs/MensagensOperador.h"
#include "dialogs/U_MensagemPadrao.h"

namespace {

// Stands in for the real sound output and keeps a record of each request.
class SomGravado : public SoundOutput {
public:
    void play(const QString& fileName, QObject* owner) override {
        // Recorded before the throw, so a failing sound still counts as attempted.
        tocados << fileName;
        donos << owner;
        if (falha) throw std::runtime_error("sem áudio");
    }
    void beep() override {
        ++beeps;
        if (falha) throw std::runtime_error("sem áudio");
    }
    QStringList tocados;
    QList<QObject*> donos;
    int beeps = 0;
    // When set, both play() and beep() throw after recording.
    bool falha = false;
};

// What the standard message window looked like while it was up.
struct Janela {
    QString titulo;
    QString texto;
    int pontos = 0;
    bool ok = false, sim = false, nao = false;
    bool sempreVisivel = false;
    bool modal = false;
};

class MensagemPadraoTest : public ::testing::Test {
protected:
    void SetUp() override {
        setSoundOutput(&som);
        // Points at a file that does not exist yet in the temporary directory, so a test starts in
        // the "sound missing" case unless it creates the file.
        qputenv("KORVA_SOM_ERRO", QFile::encodeName(dir.filePath(QStringLiteral("Erro.wav"))));
        MessageRecorder::instance().clear();
        dialogs::setModalRunner([this](QDialog& d) {
            auto& f = dynamic_cast<TF_MensagemPadrao&>(d);
            f.show();  // as exec() would: the window's show handler plays the sound
            // The snapshot must come before the click: once the window closes, isVisible() is
            // false for the buttons too.
            janelas.push_back(Janela{f.windowTitle(), f.lblMsg->text(), f.lblMsg->font().pointSize(),
                                     f.btnOk->isVisible(), f.btnSim->isVisible(), f.btnNao->isVisible(),
                                     bool(f.windowFlags() & Qt::WindowStaysOnTopHint), true});
            // One picture is enough, so only the first window of a test is saved.
            if (janelas.size() == 1) {
                EXPECT_TRUE(f.grab().save(reporttest::artifactPath(QStringLiteral("mensagem-padrao.png"))));
            }
            f.btnOk->click();
            return f.result();
        });
    }
    void TearDown() override {
        // The runner captures this fixture and the sound output is one of its members; both must
        // be detached before the fixture is destroyed.
        dialogs::setModalRunner({});
        setSoundOutput(nullptr);
        qunsetenv("KORVA_SOM_ERRO");
        // A test may have installed a sink that lived on its own stack; this puts the recorder
        // back for whatever runs next.
        ui::installMessageSink(&MessageRecorder::instance());
    }

    QTemporaryDir dir;
    SomGravado som;
    std::vector<Janela> janelas;
};

TEST_F(MensagemPadraoTest, FromAWorkerThreadTheRequestReachesTheSinkTrimmed) {
    struct Case {
        QString texto;
        int pontos;
        bool som;
        QString mostrado;
    };
    // White space goes from both ends only: in the third case the final line break is dropped and
    // the one between the lines stays.
    const Case cases[] = {
        {QStringLiteral("  Impressora sem papel  "), 20, true, QStringLiteral("Impressora sem papel")},
        {QStringLiteral("\r\n\tEtiqueta não impressa!\r\n"), 14, false, QStringLiteral("Etiqueta não impressa!")},
        {QStringLiteral("Linha 1\nLinha 2\n"), 30, true, QStringLiteral("Linha 1\nLinha 2")},
    };
    for (const Case& c : cases) {
        QThread* worker = QThread::create([&] { ExibeMensagemPadrao(c.texto, c.pontos, c.som); });
        QEventLoop loop;
        // Connected before the start. The loop belongs to this thread, so quit() arrives as a
        // queued call and wakes exec() even when the worker ends first.
        QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec();
        // Only after finished may the thread object be deleted.
        delete worker;
    }
    const auto recebidas = MessageRecorder::instance().messages();
    // Guards the loop below, which uses the same index for both lists.
    ASSERT_EQ(recebidas.size(), std::size(cases));
    for (size_t i = 0; i < recebidas.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recebidas[i].kind, ui::MessageKind::Standard);
        EXPECT_EQ(recebidas[i].caption, QStringLiteral("Mensagem"));
        EXPECT_EQ(recebidas[i].text, cases[i].mostrado);
        EXPECT_EQ(recebidas[i].fontSize, cases[i].pontos);
        EXPECT_EQ(recebidas[i].errorSound, cases[i].som);
    }
    // The installed recorder took the requests, so no window was opened.
    EXPECT_TRUE(janelas.empty());
}

TEST_F(MensagemPadraoTest, WidgetSinkShowsTheWindowWithItsSizeAndOnlyOk) {
    ui::WidgetMessageSink sink;
    ui::MessageRequest pedido;
    pedido.kind = ui::MessageKind::Standard;
    pedido.caption = QStringLiteral("Mensagem");
    pedido.text = QStringLiteral("Balança sem comunicação");
    pedido.fontSize = 22;
    pedido.errorSound = false;
    EXPECT_EQ(sink.showMessage(pedido), ui::Ok);

    ASSERT_EQ(janelas.size(), 1u);
    EXPECT_EQ(janelas[0].titulo, QStringLiteral("Mensagem"));
    EXPECT_EQ(janelas[0].texto, QStringLiteral("Balança sem comunicação"));
    EXPECT_EQ(janelas[0].pontos, 22);
    EXPECT_TRUE(janelas[0].ok);
    EXPECT_FALSE(janelas[0].sim);
    EXPECT_FALSE(janelas[0].nao);
    EXPECT_TRUE(janelas[0].sempreVisivel);
    // With errorSound off there is neither a file played nor a beep as a substitute.
    EXPECT_EQ(som.beeps, 0);
    EXPECT_TRUE(som.tocados.isEmpty());
}

TEST_F(MensagemPadraoTest, ErrorSoundPlaysTheFileOrBeepsOnceWhenItIsMissing) {
    ui::WidgetMessageSink sink;
    ui::MessageRequest pedido{ui::MessageKind::Standard, QStringLiteral("Mensagem"), QStringLiteral("Falha"),
                              false, ui::Ok, 18, true};
    // Erro.wav is still missing here, so the request falls back to a single beep.
    sink.showMessage(pedido);
    EXPECT_EQ(som.beeps, 1);
    EXPECT_TRUE(som.tocados.isEmpty());

    QFile arquivo(dir.filePath(QStringLiteral("Erro.wav")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("RIFF");
    arquivo.close();
    sink.showMessage(pedido);
    // Still 1 from the first message: with the file there, playing it replaces the beep.
    EXPECT_EQ(som.beeps, 1);
    EXPECT_EQ(som.tocados, QStringList{arquivo.fileName()});
    EXPECT_EQ(janelas.size(), 2u);

    // A sound that fails is no reason to lose the message.
    som.falha = true;
    // play() throws this time, yet the window is shown and its answer comes back.
    EXPECT_EQ(sink.showMessage(pedido), ui::Ok);
    EXPECT_EQ(janelas.size(), 3u);
}

TEST_F(MensagemPadraoTest, WorkerWaitsForTheRealWindowOnTheWindowThread) {
    ui::WidgetMessageSink sink;
    // Replaces the recorder, so the worker's request opens a window instead of being stored.
    ui::installMessageSink(&sink);
    Qt::HANDLE threadDaJanela = nullptr;
    dialogs::setModalRunner([&](QDialog& d) {
        // Compared below with the thread of the test, to prove the window did not open in the
        // worker.
        threadDaJanela = QThread::currentThreadId();
        auto& f = dynamic_cast<TF_MensagemPadrao&>(d);
        f.show();
        janelas.push_back(Janela{f.windowTitle(), f.lblMsg->text(), f.lblMsg->font().pointSize(),
                                 f.btnOk->isVisible(), f.btnSim->isVisible(), f.btnNao->isVisible(), true, true});
        f.btnOk->click();
        return f.result();
    });
    bool terminou = false;
    QThread* worker = QThread::create([&] {
        ExibeMensagemPadrao(QStringLiteral("  Sem etiquetas  "), 16, true);
        // Reached only when ExibeMensagemPadrao has returned in the worker.
        terminou = true;
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // This loop has to run while the worker waits: the window is opened from it, on this thread.
    loop.exec();
    delete worker;

    EXPECT_TRUE(terminou);
    EXPECT_EQ(threadDaJanela, QThread::currentThreadId());
    ASSERT_EQ(janelas.size(), 1u);
    EXPECT_EQ(janelas[0].texto, QStringLiteral("Sem etiquetas"));
    EXPECT_EQ(janelas[0].pontos, 16);
    EXPECT_EQ(som.beeps, 1);
    EXPECT_TRUE(MessageRecorder::instance().messages().empty());
}

TEST(MensagemPadraoForm, LayoutAndButtonsAsDesigned) {
    TF_MensagemPadrao f;
    EXPECT_EQ(f.objectName(), QStringLiteral("F_MensagemPadrao"));
    EXPECT_EQ(f.size(), QSize(710, 295));
    EXPECT_EQ(f.lblMsg->geometry(), QRect(12, 12, 682, 242));
    EXPECT_TRUE(f.lblMsg->wordWrap());
    EXPECT_EQ(f.lblMsg->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(f.lblMsg->font().bold());
    EXPECT_EQ(f.lblMsg->font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(f.btnOk->geometry(), QRect(287, 256, 137, 28));
    EXPECT_TRUE(f.btnOk->isDefault());
    EXPECT_EQ(f.btnOk->text(), QStringLiteral("Ok"));
    EXPECT_EQ(f.btnSim->text(), QStringLiteral("&Sim"));
    EXPECT_EQ(f.btnNao->text(), QStringLiteral("&Não"));

    struct Case {
        QPushButton* botao;
        int resultado;
    };
    // Ok closes with QDialog::Accepted, while Sim and Não close with the ui codes.
    for (const Case& c : {Case{f.btnOk, QDialog::Accepted}, Case{f.btnSim, ui::Yes}, Case{f.btnNao, ui::No}}) {
        // Each click hides the window, so it is shown again for the next button.
        f.show();
        c.botao->click();
        EXPECT_EQ(f.result(), c.resultado) << c.botao->text().toStdString();
        EXPECT_FALSE(f.isVisible());
    }
}

TEST(MensagemPadraoSom, FileComesFromTheSettingWithTheInstalledDefault) {
    qunsetenv("KORVA_SOM_ERRO");
    // The default is the sound installed beside the programs.
    EXPECT_EQ(errorSoundFile(), QCoreApplication::applicationDirPath() + QStringLiteral("/Erro.wav"));
    // Needs Erro.wav to be present beside the test program.
    EXPECT_TRUE(QFile::exists(errorSoundFile()));
    qputenv("KORVA_SOM_ERRO", "/opt/korva/sons/erro.wav");
    // The setting is read on each call, so the new value counts at once, without a restart.
    EXPECT_EQ(errorSoundFile(), QStringLiteral("/opt/korva/sons/erro.wav"));
    // The window takes the file name when it is constructed.
    EXPECT_EQ(TF_MensagemPadrao().PlayerErro.FileName, QStringLiteral("/opt/korva/sons/erro.wav"));
    qunsetenv("KORVA_SOM_ERRO");
}

}  // namespace
