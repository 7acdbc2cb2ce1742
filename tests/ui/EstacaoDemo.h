#pragma once

// The station window on the demo plant, in this process: line 01's reader and scale on
// pseudo-terminals (or its network scale on a loopback socket), labels printed to a file.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "../labels/ImpressoraVirtual.h"
#include "Esperar.h"
#include "MessageRecorder.h"
#include "PseudoTerminal.h"
#include "TestDatabase.h"
#include "labels/EstadoImpressora.h"
#include "module/ProducaoAutomatizada.h"
#include "module/U_Datamodule_Library.h"
#include "station/EtiquetasImpressas.h"
#include "station/U_ProducaoAutomatizada.h"
#include "ui_TF_ProducaoAutomatizada.h"

namespace {

/// A scale that streams one weight, as "\x02S0wwwww\r" frames every 30 ms, while it is on.
class BalancaContinua {
public:
    explicit BalancaContinua(PseudoTerminal& porta)
        : m_escritor([this, &porta] {
              while (!m_fim) {
                  if (m_ligada) porta.escrever(quadro(m_gramas));
                  std::this_thread::sleep_for(std::chrono::milliseconds(30));
              }
          }) {}
    ~BalancaContinua() {
        m_fim = true;
        m_escritor.join();
    }
    void pesar(int gramas) {
        m_gramas = gramas;
        m_ligada = true;
    }
    void desligar() { m_ligada = false; }

    static QByteArray quadro(int gramas) { return "\x02S0" + QByteArray::number(gramas).rightJustified(5, '0') + "\r"; }

private:
    std::atomic<bool> m_fim{false};
    std::atomic<bool> m_ligada{false};
    std::atomic<int> m_gramas{0};
    std::thread m_escritor;
};

/// A network scale on a loopback port: it accepts the station and sends what it is given, each
/// piece as its own TCP segment.
class BalancaRede {
public:
    BalancaRede() {
        m_escuta = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_escuta, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
        ::listen(m_escuta, 1);
        socklen_t tamanho = sizeof endereco;
        ::getsockname(m_escuta, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
        m_porta = ntohs(endereco.sin_port);
        // Every connection of the station is taken, the latest replacing the one before: a
        // station that lost its scale connects again.
        m_aceita = std::thread([this] {
            for (;;) {
                const int c = ::accept(m_escuta, nullptr, nullptr);
                if (c < 0) return;
                const int um = 1;
                ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
                const int anterior = m_conexao.exchange(c);
                if (anterior >= 0) ::close(anterior);
                ++m_conexoes;
            }
        });
    }
    ~BalancaRede() {
        ::shutdown(m_escuta, SHUT_RDWR);
        if (m_aceita.joinable()) m_aceita.join();
        fechar();
        ::close(m_escuta);
    }
    quint16 porta() const { return m_porta; }
    bool conectada() const { return m_conexao >= 0; }
    /// Connections the station has made so far.
    int conexoes() const { return m_conexoes; }
    void enviar(const QByteArray& dados) {
        if (m_conexao >= 0) [[maybe_unused]]
            const auto n = ::send(m_conexao, dados.constData(), dados.size(), MSG_NOSIGNAL);
    }
    void fechar() {
        const int c = m_conexao.exchange(-1);
        if (c >= 0) ::close(c);
    }

private:
    int m_escuta = -1;
    quint16 m_porta = 0;
    std::atomic<int> m_conexao{-1};
    std::atomic<int> m_conexoes{0};
    std::thread m_aceita;
};

class EstacaoDemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_plant = std::make_unique<TestDatabase>();
        QProcess apply;
        apply.setProcessChannelMode(QProcess::MergedChannels);
        apply.start(QStringLiteral(KORVA_SOURCE_DIR "/plantdb/apply"), {"--demo", s_plant->name()});
        ASSERT_TRUE(apply.waitForFinished(60000));
        ASSERT_EQ(apply.exitCode(), 0) << apply.readAll().toStdString();
        // The production day starts at midnight, so that the demo's orders and lots, dated by the
        // calendar, and the window's date are the production day's at any hour the tests run.
        s_plant->exec("update korva_pcp.parametros set hora_inicio_dia = '00:00'");
        modulo::IniciarModulo();
        DataModule_Library->Database1.adoptHandle(s_plant->connect());
        DataModule_Library->SetEmpresa(1);
    }
    static void TearDownTestSuite() {
        modulo::FinalizarModulo();
        s_plant.reset();
    }
    static TestDatabase& plant() { return *s_plant; }

    void SetUp() override {
        qputenv("ClientName", "ESTACAO01");
        qputenv("KORVA_PASTA_ETIQUETAS", pasta.path().toLocal8Bit());
        MessageRecorder::instance().clear();
        plant().exec(QStringLiteral(
                         "select set_config('pkg_lote_entrada.v_cancelando_impressao', '1', false);"
                         "delete from korva_pcp.producao_automatica; delete from korva_pcp.lote_entrada;"
                         "update korva_pcp.linha_producao set timeout_pesagem = 1200 where id_linha_producao = 1;"
                         "update korva_pcp.parametro_balanca set porta_leitor = '%1', porta_impressora_1 = '%2';"
                         "update korva_pcp.parametro_balanca_item set porta = '%3', padrao = 1 where "
                         "id_parametro_balanca_item = 101;"
                         "update korva_pcp.parametro_balanca_item set padrao = 0 where id_parametro_balanca_item = 102")
                         .arg(leitor.caminho(), pasta.filePath("etiquetas.zpl"), balanca.caminho()));
    }

    void TearDown() override {
        if (janela) janela->PararEAguardar(20000);
        janela.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qunsetenv("ClientName");
        qunsetenv("KORVA_PASTA_ETIQUETAS");
        qunsetenv("KORVA_RENOVACAO_THREAD_MS");
        qunsetenv("KORVA_RECONEXAO_MS");
    }

    /// The station window on line 01, started.
    void iniciar() {
        janela = std::make_unique<TF_ProducaoAutomatizada>();
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
        for (int i = 0; i < janela->linhas().size(); ++i) {
            if (janela->linhas()[i].value("id_linha_producao").toInt() == 1)
                janela->componentes().DBLookupComboBox1->setCurrentIndex(i);
        }
        QTest::mouseClick(janela->componentes().btnInicio, Qt::LeftButton);
        ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando..."));
    }

    bool esperarProgresso(const QString& texto, int ms = 10000) {
        return esperar([&] { return janela->componentes().edtprogresso->text() == texto; }, ms);
    }

    /// The reading thread once it runs with no renewal pending; the renewal timer stopped.
    TThreadLeitura* threadEstavel() {
        for (int tentativa = 0; tentativa < 50; ++tentativa) {
            janela->TimerThread().stop();
            QPointer<TThreadLeitura> t = janela->threadAtual();
            esperar([] { return false; }, 200);
            if (t && t == janela->threadAtual() && t->isRunning() && !t->RenovacaoSolicitada()) return t;
        }
        return nullptr;
    }

    static QString codigo(int preEtiqueta) { return QStringLiteral("000101010%1R1012%").arg(1010000000 + preEtiqueta); }
    void ler(int preEtiqueta) { leitor.escrever("\x02" + codigo(preEtiqueta).toLatin1() + "\r"); }

    /// message | pre-label of each record, oldest first.
    QStringList registros() {
        return plant().column(
            "select coalesce(mensagem_erro, '') || '|' || coalesce(id_pre_etiqueta::text, '') "
            "from korva_pcp.producao_automatica order by id_producao_automatica");
    }
    bool esperarRegistros(int n, int ms = 20000) {
        return esperar([&] { return registros().size() >= n; }, ms);
    }

    static inline std::unique_ptr<TestDatabase> s_plant;
    QTemporaryDir pasta;
    PseudoTerminal leitor;
    PseudoTerminal balanca;
    std::unique_ptr<TF_ProducaoAutomatizada> janela;
};

}  // namespace
