#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariant>
#include <QVariantMap>

#include "EstadoEstacao.h"
#include "labels/TEtiqueta.h"
#include "TemposCaixa.h"
#include "peripherals/Perifericos.h"
#include "peripherals/Rotinas.h"
#include "peripherals/U_RotinaBalanca.h"
#include "platform/db/Query.h"

class TConsultasEstacao;
struct TBibliotecaTags;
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
    /// After a box: a window may gather boxes that come faster than the eye can read them.
    virtual void AtualizarGradeAposCaixa() { btnatualizarClick(); }
    virtual void ConfigurarExecucao(int modo) = 0;
    virtual void ExecutarDepoisThread(TThreadLeitura* thread) = 0;
    /// A link of the running line dropped (a device, a peer): the window tells it and renews the
    /// reading thread until the link is back.
    virtual void LigacaoPerdida(const QString& ligacao) { (void)ligacao; }
};

/// What the station window showed when the thread was created: the selected line, the current
/// process, the company parameters and the station name. These do not change while it runs.
struct TDadosEstacao {
    QVariantMap linha;               ///< current row of Q_Empresa (lower-case column names)
    QVariantMap processo;            ///< current row of Q_Processo, empty when none
    QVariantMap parametros;          ///< current row of Q_Parametros, empty when none
    QVariantMap parametrosProducao;  ///< current row of Q_ParametrosProducao (scale, reader, printer ports)
    QString nomeEstacao;
    bool reiniciaMarcado = false;  ///< the hidden "Reiniciar Processo Automaticamente"
    /// Made again after a dropped link: a link still out is told to the window, not stopped for.
    bool reconexao = false;
};

/// A box the station registered, from the commit of its records until its label and its answer to
/// the line are done (korva_pcp.caixa_registrada keeps the same in the database).
struct TCaixaRegistrada {
    double idRegistro = 0;  ///< its record "Gerado Lote Entrada"
    QString numeroCaixa;
    bool etiquetaConfirmada = false;
    /// The label request as kept with the box; empty when it could not be made.
    QByteArray pedido;
    /// The line sent again a box registered before (the station had stopped before its label or
    /// its answer).
    bool reenvio = false;
};

/// A registered box in the hands of a reading thread of this process while it lives: no other
/// thread takes it for a box left behind.
class TCaixaEmCurso {
public:
    explicit TCaixaEmCurso(double idRegistro);
    ~TCaixaEmCurso();
    TCaixaEmCurso(const TCaixaEmCurso&) = delete;
    TCaixaEmCurso& operator=(const TCaixaEmCurso&) = delete;
    static bool contem(double idRegistro);

private:
    double m_id;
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
    /// Window thread: the periodic renewal. The thread ends after the box in hand (at once while
    /// it waits for one); what the holders keep is left to its successor.
    void SolicitarRenovacao();
    bool RenovacaoSolicitada() const { return m_renovar; }
    /// Window thread: the first of the line's links that is not up (its name for the operator);
    /// empty when all are.
    QString LigacaoFora() const;
    /// The link whose loss ended the thread (the tag controller); empty for any other end.
    QString LigacaoPerdidaAoTerminar() const { return m_ligacaoPerdida; }
    /// The thread ended because the database could not be reached (not even its error record).
    bool BancoIndisponivel() const { return m_bancoIndisponivel; }
    /// Reading threads whose body is running, in the whole process.
    static int Vivas() { return s_vivas; }

    /// Window thread: closes the line's peripherals at once.
    void DesconectarThread();
    /// Window thread, when the station stops: frames received and not yet taken by the cycle are
    /// recorded as failed and the line answered, before the links close.
    void DescartarQuadrosPendentes();
    /// Clears the per-box state; before start or on the reading thread.
    void LimparDadosLeitura();
    /// Window thread: writes a tag of an "Asuan" line; nothing for other lines. A failed write is
    /// reported on the monitor log.
    void EscreverItemTag(const QString& nomeTag, int indice, const QString& valor);

    // "Asuan" lines (window thread, during construction).
    void ConectarServidorTags(const QString& servidor);
    /// Adds the tag as item `indice` (0-31 data, 98 write, 99 identification); throws on failure.
    void AdicionarItemTag(const QString& nomeTag, int indice);
    QString TagServer, TagIdent, TagRead, TagWrite;
    int QtdeTagLeitura = 31;
    std::atomic<int> myconnectionhandle{-1};
    std::atomic<int> mygrouphandle{-1};
    int mynumselecteditems = 0;
    int myquality = 0;
    double mytimestamp = 0;
    /// Names of the items the tag server offers (kept, not used further).
    QStringList myitemlist;

    // Peripherals (window thread, during construction).
    void VerificarPerifericos();
    void CriaListaBalanca();
    /// The scale connection at that position of the list; throws for an index outside it.
    QObject* BalancaDaLista(int indice) const;
    void SetarConfiguracaoLeitor();
    void SetarConfiguracaoBalancaGenerica();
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
    std::unique_ptr<TBalanca> objBalanca;

    QString vEsteira;
    int vImprimiEtiquetaErro = 0;
    QVariant utiliza_rendimento;
    double idioma = 0;
    std::atomic<bool> pesagemAtiva{false};
    QString vERRO;
    QString FRetorno;

    // The current box (the production cycle).
    QString FCodigoProduto, FSequencialProduto, FNumeroCaixa, FTemperatura, FTipoLinha, FPecas, FPeso, FPesoUN;
    QVariant data_producao, data_impressa, data_Validade, data_abate;
    QString Operacao, v_origem, numero_lote, operacao_lote, sexo;
    double generica = 0, idioma_padrao = 0, parametro_lote = 0, codigo_almoxarifado = 0;
    double peso_embalagem_externa = 0, tara_embalagem = 0, peso_embalagem_agregado = 0, taraAgregada = 0;
    double vUtilizaEmbalagemPlastica = 0, vPesoPadraoReal = 0, pesopadraoMinimo = 0, pesopadraoMaximo = 0;
    double vIdProcesso = 0;
    bool reimpressao = false, reprocessa = false, reclassifica = false, producao = false, layout_padrao = true;
    bool validaPesoMinimoMaximo = false;
    QString Origem, v_especieMovimento, numero_op;
    double Peso_Gravar = 0, tipo_movimento = 0, peca_minima = 0, peca_maxima = 0, peso_maximo = 0, peso_minimo = 0;
    double p_tara = 0, p_pesoCarretilha = 0, p_pesoGancheira = 0, vIdLoteEntrada = 0;
    bool utilizaControlePC = false;
    int vLimite = 0;
    double vLinhaProducao = 0;
    double vCodigoEmpresaCaixa = 0;
    /// The production date of the current box.
    QDateTime p_data;
    /// The last box number drawn for a registered box.
    QString numeroCaixaRegistrada;
    /// The registered box in hand, from its commit until its label and answer are done.
    std::optional<TCaixaRegistrada> m_caixa;

    /// The texts of a production record fit their columns (string_plc, mensagem_erro).
    static constexpr qsizetype kTamanhoTextoRegistro = 4000;
    /// The failure texts of frames the cycle never took: too many waited, or the line stopped.
    static QString causaFilaCheia();
    static QString causaLinhaParada();
    /// The table of error texts, each beginning with its code.
    static QString MensagensErro(int codigo);
    static QString CompletarZeros(const QString& texto, int tamanho);

    // Steps of the cycle (reading thread).
    QString ObterRetorno();
    /// The "Asuan" frame: empty while no box is identified; a tag failure ends the thread.
    QString ObterRetornoAsuan();
    /// One box from its frame: its checks and records in one transaction, then its label and the
    /// answer to the line.
    void ProcessarCaixa();
    void VerificarCaixa();
    /// The failure record of the box; returns its identifier.
    double RegistrarFalha();
    /// After the failure record committed: the error label, the answer, the window. True when the
    /// line took the answer.
    bool ConcluirFalha(double idFalha);
    QString LeituraGenerica(const QString& vString);
    void CarregarProduto(const QString& codigo);
    void LocalizarOrdemProducao(const QString& codigo);
    void LocalizarOrdemPrioritaria();
    void DefinirDatas();
    void CalcularTara();
    void AplicarLoteSeparacao();
    /// Writes the good box's entry lot, its record and its label request; sets m_caixa.
    void RegistrarCaixa();
    QString GerarNumeroCaixa();
    /// The request of the box's label, made with its records; throws when it cannot be made.
    TEtiqueta MontarPedidoEtiqueta(int copias, const QString& numeroCaixa);
    /// Prints a label request on the workstation's printer and waits for the job; true when the
    /// printer took it and reported no fault.
    bool ImprimirPedidoEtiqueta(TEtiqueta pedido);
    /// After the box's records committed: its label, then the answer to the line, each kept with
    /// the box once done.
    void ConcluirCaixaRegistrada();
    /// Line start: this workstation's boxes of this line registered without a confirmed label (the
    /// station stopped before): each is shown as failed and its label printed again.
    void RetomarCaixasPendentes();
    bool ImpressaoErro(int quantidade, const QString& numeroCaixa, double idiomaEtiqueta);
    double BuscarLayoutEtiqueta();
    QString portaImpressora() const;
    /// Tells the monitor log and the progress box that a label message holds the line.
    void avisarEtiquetaAguardandoOperador(const TEtiqueta& etiqueta, const QString& mensagem, bool aguardando);
    /// The production day: yesterday when the server's time is before the company's day start.
    QDate DiaProducao();
    /// The server's date and time, read at the box's first need of it.
    QDateTime AgoraServidor();

protected:
    void run() override;

private:
    void Execute();
    void CriarConsultas(const TConsultasEstacao& consultas);
    void ConstruirAsuan(const TConsultasEstacao& consultas);
    /// A set-up failure of an "Asuan" line: the window's flags and one record on the selected line.
    void falhaConstrucaoAsuan(int codigo, double linha, const QString& causa);
    std::vector<int> itensTag(int indice);
    bool lerItemTag(int indice, QString& valor, QString& falha);
    /// Removes the items and the group and closes the tag connection; window thread.
    void desconectarTags();
    /// Queues a write of the ready tag to the window thread, counting it until it has run.
    void escreverProntoNaJanela(const QString& valor);
    void LiberarConsultas();
    void Aguardando();
    void Sincronizar();
    void RetornoServer();
    void ExecutaBotaoAtualizar();
    /// Waits for news from the peripherals or the stop request, at most `milissegundos`.
    void aguardarNovidade(int milissegundos);
    /// Runs on the window thread and waits for it (peripherals live there).
    void naJanelaAguardando(const std::function<void()>& passo);
    void limparBuffersPortas();
    /// Sends the reply on the Torfresma link and waits until it went out; false when no peer was
    /// connected to take it.
    bool responderTorfresma(const QString& texto);
    /// Lines that take no answer are answered with their box's label.
    bool respondeLinha() const { return vEsteira == u"Torfresma"; }
    /// The box's label went out and its printer reported no fault.
    void confirmarEtiqueta(double idRegistro);
    /// The line's answer to the box went out.
    void marcarResposta(double idRegistro);
    /// The box's label failed (ERROR_9992): the label step's and the cycle's records and the mark
    /// of the box, together; returns the cycle's record.
    double registrarFalhaEtiqueta(double idRegistro);
    /// A frame the cycle will not take (the station stopped, or too many waited): its record and,
    /// on a Torfresma line, its answer. Window thread.
    void quadroNaoProcessado(const QString& quadro, const QString& causa);
    /// A frame the cycle takes from a line's queue: the oldest one that differs from the last
    /// accepted message; empty while none waits.
    QString tomarMensagem(TFilaLeituras& fila);
    /// The box in hand could not be recorded: into the local file, and a line on the monitor.
    void guardarCaixaNaoGravada(const QString& causa);
    /// Window thread: the drop of each link opened reaches the window.
    void vigiarLigacoes();
    void ligacaoPerdida(const QString& ligacao);
    QString nomeServidorAplipack() const;
    QString nomeBalancaRede() const;
    /// One record of KORVA_PCP.PRODUCAO_AUTOMATICA for the current box; returns its identifier.
    double gravarProducaoAutomatica(const QString& mensagem, bool linhaNulaQuandoZero, bool semPreEtiqueta);
    /// Closes every peripheral; window thread.
    void FecharPerifericos();
    /// Waits until the stop request or the timeout; never spins.
    bool esperarParada(int milissegundos);
    /// Hands a step to the window thread without waiting for it.
    void naJanela(std::function<void(IJanelaEstacao&)> passo);

    /// Wakes the cycle's waits.
    void acordar();
    void ssClientBalancaError(const QString& mensagem);
    bool m_balancaRedeConectada = false;  ///< window thread
    /// A stop or a renewal was asked for: no new box is taken.
    bool deveParar() const { return Terminated() || m_renovar; }
    /// The weighing window's scale reading: the weight of the last frame read, or `peso` as it was.
    void lerBalanca(QString& peso);

    static inline std::atomic<int> s_vivas{0};
    std::atomic<bool> m_renovar{false};
    std::atomic<bool> m_bancoIndisponivel{false};
    QString m_ligacaoPerdida;  ///< written by the thread before it ends, read after
    QString m_tagsFora;        ///< the tag controller not reached while made again
    /// The serial reader's code of the box in hand, before its frame is complete.
    QString m_leituraEmMaos;
    IJanelaEstacao* m_janela;
    QPointer<QObject> m_objetoJanela;
    std::shared_ptr<TEstadoEstacao> m_estado;
    TDadosEstacao m_dados;
    std::map<QString, std::unique_ptr<db::Query>> m_consultas;

    /// The line's traffic recorder; null while recording is off.
    std::shared_ptr<traffic::Recorder> m_trafego;
    QString m_identificacaoGravada;  ///< reading thread: the identification tag's last recorded value
    const TBibliotecaTags* m_bibliotecaTags = nullptr;
    std::atomic<bool> m_tagsDesligadas{false};  ///< the window has closed the tag connection
    std::mutex m_tagsMutex;
    std::map<int, std::vector<int>> m_itensTag;  ///< item handles by index
    std::atomic<int> m_escritasPendentes{0};

    bool m_listaCriada = false;
    unsigned long long m_versaoSinal = 0;
    TemposCaixa m_tempos;
    /// The line's settings are read once while this thread lives (a renewal reads them afresh).
    db::RememberSettings m_configuracoesLembradas;
    QDate m_diaProducao;
    QDateTime m_agoraServidor;
    std::mutex m_paradaMutex;
    std::condition_variable m_parada;
};
