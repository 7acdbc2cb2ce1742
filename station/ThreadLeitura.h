#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariant>
#include <QVariantMap>

#include "EstadoEstacao.h"
#include "peripherals/Perifericos.h"
#include "peripherals/Rotinas.h"
#include "platform/db/Query.h"

class TConsultasEstacao;
class TThreadLeitura;

/// What the reading thread asks of its station window. Every call runs on the window thread.
class IJanelaEstacao {
public:
    virtual ~IJanelaEstacao() = default;
    /// The window object: queued steps are dropped once it is gone.
    virtual QObject* objetoJanela() = 0;
    /// Sets the progress box's text (`edtprogresso`).
    virtual void AlterarProgresso(const QString& texto) = 0;
    virtual void Monitoragem(const QString& mensagem) = 0;
    virtual void LimparMonitoragem() = 0;
    virtual void btnatualizarClick() = 0;
    virtual void ConfigurarExecucao(int modo) = 0;
    virtual void ExecutarDepoisThread(TThreadLeitura* thread) = 0;
};

/// What the station window showed when the thread was created: the selected line, the current
/// process, the company parameters and the station name. These do not change while it runs.
struct TDadosEstacao {
    QVariantMap linha;       ///< current row of Q_Empresa (lower-case column names)
    QVariantMap processo;    ///< current row of Q_Processo, empty when none
    QVariantMap parametros;  ///< current row of Q_Parametros, empty when none
    QString nomeEstacao;
    bool reiniciaMarcado = false;  ///< the hidden "Reiniciar Processo Automaticamente"
};

/// The station's worker thread: one per start of the station. It is created and started on the
/// window thread, asked to stop from there, and frees itself when its body ends.
class TThreadLeitura : public QThread {
    Q_OBJECT
public:
    /// Window thread. Takes copies of the window's queries and sets up the line's peripherals.
    TThreadLeitura(IJanelaEstacao& janela, std::shared_ptr<TEstadoEstacao> estado, const TConsultasEstacao& consultas,
                   TDadosEstacao dados);
    ~TThreadLeitura() override;

    /// The stop request; the cycle notices it at the start of a pass and inside its waits.
    void Terminate();
    bool Terminated() const { return isInterruptionRequested(); }

    /// Window thread: closes the line's peripherals at once.
    void DesconectarThread();
    /// Clears the per-box state; before start or on the reading thread.
    void LimparDadosLeitura();
    /// Window thread: writes a tag of an "Asuan" line; nothing for other lines.
    void EscreverItemTag(const QString& nomeTag, int indice, const QString& valor);

    // Peripherals (window thread, during construction).
    void VerificarPerifericos();
    void CriaListaBalanca();
    /// The scale connection at that position of the list; throws for an index outside it.
    QObject* BalancaDaLista(int indice) const;
    void SetarConfiguracaoLeitor();
    void SetarConfiguracaoBalanca();

    db::Query& consulta(const QString& nome);

    TParametrizacaoPeriferico parametroPeriferico;
    bool parametrizado = false;
    bool vHabilitado_UE = false;
    /// The line's peripherals; they live on the window thread and belong to this thread object.
    std::unique_ptr<TComPort> ComPortLeitor;
    std::unique_ptr<TComDataPacket> DataPacketLeitor;
    std::unique_ptr<TComPort> ComPortBalancaCriada;
    TComPort* ComPortBalanca = nullptr;
    std::unique_ptr<TComDataPacket> DataPacketBalanca;
    std::unique_ptr<TClientSocket> ssClientBalanca;
    std::unique_ptr<TClientSocket> ssClientAutomatizacao;
    std::unique_ptr<TServerSocket> ssServerAutomatizacao;
    std::vector<std::unique_ptr<QObject>> FListaDeBalanca;

    QString vEsteira;
    int vImprimiEtiquetaErro = 0;
    QVariant utiliza_rendimento;
    double idioma = 0;
    bool pesagemAtiva = false;
    QString vERRO;
    QString FRetorno;

protected:
    void run() override;

private:
    void Execute();
    void CriarConsultas(const TConsultasEstacao& consultas);
    void LiberarConsultas();
    void Aguardando();
    /// Closes every peripheral; window thread.
    void FecharPerifericos();
    /// Waits until the stop request or the timeout; never spins.
    bool esperarParada(int milissegundos);
    /// Hands a step to the window thread without waiting for it.
    template <typename F>
    void naJanela(F&& passo);

    IJanelaEstacao* m_janela;
    QPointer<QObject> m_objetoJanela;
    std::shared_ptr<TEstadoEstacao> m_estado;
    TDadosEstacao m_dados;
    std::map<QString, std::unique_ptr<db::Query>> m_consultas;

    bool m_listaCriada = false;
    std::mutex m_paradaMutex;
    std::condition_variable m_parada;
};
