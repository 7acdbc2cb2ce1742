#include "ThreadLeitura.h"

#include <QCoreApplication>

#include "ConsultasEstacao.h"
#include "platform/ui/Messages.h"

// Steps go through the application object, which outlives every window; a step whose window has
// closed meanwhile is dropped on the window thread.
template <typename F>
void TThreadLeitura::naJanela(F&& passo) {
    IJanelaEstacao* janela = m_janela;
    QPointer<QObject> vivo = m_objetoJanela;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [vivo, janela, passo = std::forward<F>(passo)]() mutable {
            if (vivo) ui::guarded([&] { passo(*janela); });
        },
        Qt::QueuedConnection);
}

TThreadLeitura::TThreadLeitura(IJanelaEstacao& janela, std::shared_ptr<TEstadoEstacao> estado,
                               const TConsultasEstacao& consultas, TDadosEstacao dados)
    : m_janela(&janela), m_objetoJanela(janela.objetoJanela()), m_estado(std::move(estado)), m_dados(std::move(dados)) {
    // The thread object frees itself once its body has ended.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    FRetorno.clear();
    vEsteira = m_dados.linha.value(QStringLiteral("fornecedor_esteira_automat")).toString();
    vImprimiEtiquetaErro = m_dados.linha.value(QStringLiteral("imprime_etiqueta_erro")).toInt();
    CriarConsultas(consultas);
}

TThreadLeitura::~TThreadLeitura() = default;

void TThreadLeitura::CriarConsultas(const TConsultasEstacao& consultas) {
    QStringList nomes = TConsultasEstacao::NomesCopiados();
    nomes << QStringLiteral("Q_Balanca") << QStringLiteral("Q_ListaBalanca");
    for (const QString& nome : nomes) {
        if (!consultas.possui(nome)) continue;
        const db::Query& original = consultas.consulta(nome);
        auto copia = std::make_unique<db::Query>(original.databaseName());
        copia->setSql(original.sql());
        m_consultas[nome] = std::move(copia);
    }
}

void TThreadLeitura::LiberarConsultas() { m_consultas.clear(); }

void TThreadLeitura::Terminate() {
    requestInterruption();
    std::lock_guard lock(m_paradaMutex);
    m_parada.notify_all();
}

bool TThreadLeitura::esperarParada(int milissegundos) {
    std::unique_lock lock(m_paradaMutex);
    return m_parada.wait_for(lock, std::chrono::milliseconds(milissegundos), [this] { return Terminated(); });
}

void TThreadLeitura::DesconectarThread() { pesagemAtiva = false; }

void TThreadLeitura::LimparDadosLeitura() {
    m_estado->vRetornoComPortLeitor.limpar();
    m_estado->vRetornoComPortBalanca.limpar();
    vERRO.clear();
    FRetorno.clear();
}

void TThreadLeitura::EscreverItemTag(const QString&, int, const QString&) {}

void TThreadLeitura::Aguardando() {
    const QString esteira = vEsteira;
    if (esteira == u"Asuan") return;
    const QString texto = esteira == u"Aplipack" ? QStringLiteral("ERP Disponível - Aguardando Retorno Server Aplipack...")
                                                 : QStringLiteral("ERP Disponível - Aguardando...");
    naJanela([texto](IJanelaEstacao& j) { j.AlterarProgresso(texto); });
}

void TThreadLeitura::Execute() {
    naJanela([](IJanelaEstacao& j) { j.Monitoragem(QStringLiteral("Inicio do Execute ")); });
    Aguardando();
    // The production cycle runs here; until a box arrives the thread sleeps on the stop request.
    while (!Terminated()) esperarParada(60000);
}

void TThreadLeitura::run() {
    try {
        Execute();
    } catch (...) {
        m_estado->vErroThread = true;
        m_estado->vReiniciaThread = m_dados.reiniciaMarcado;
    }
    pesagemAtiva = false;
    LiberarConsultas();
    requestInterruption();
    // The end handler runs on the window thread while this thread waits for it.
    QPointer<QObject> vivo = m_objetoJanela;
    IJanelaEstacao* janela = m_janela;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [vivo, janela, this] {
            if (vivo) ui::guarded([&] { janela->ExecutarDepoisThread(this); });
        },
        Qt::BlockingQueuedConnection);
}
