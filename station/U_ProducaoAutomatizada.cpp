#include "U_ProducaoAutomatizada.h"

#include <cstdio>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QTcpSocket>
#include <QWindow>

#include "EtiquetasImpressas.h"
#include "PainelLinha.h"
#include "ZplRenderer.h"
#include "database/U_BancoDados.h"
#include "database/U_Estacao.h"
#include "labels/EstadoImpressora.h"
#include "labels/SaidaImpressora.h"
#include "module/ProducaoAutomatizada.h"
#include "platform/Formats.h"
#include "platform/ui/Messages.h"
#include "ui_TF_ProducaoAutomatizada.h"

QPointer<TF_ProducaoAutomatizada> F_ProducaoAutomatizada;

namespace {

const QColor kVerde(0, 128, 0);
const QColor kCinza(128, 128, 128);
const QColor kVermelhoExecutando(204, 0, 0);
constexpr int kRenovacaoThread = 1500000;  // 25 minutes

// The reading thread's renewal interval: KORVA_RENOVACAO_THREAD_MS, 25 minutes by default.
int intervaloRenovacao() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KORVA_RENOVACAO_THREAD_MS", &ok);
    return ok && ms > 0 ? ms : kRenovacaoThread;
}

constexpr int kReconexaoMs = 5000;

// The pause between a dropped link and the next try to open it: KORVA_RECONEXAO_MS, 5 s by default.
int intervaloReconexao() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KORVA_RECONEXAO_MS", &ok);
    return ok && ms > 0 ? ms : kReconexaoMs;
}

// While a dropped link is tried again the peripheral routines' warnings (the link is not there
// yet) go to the monitor log instead of a box per try that no one is there to close.
class AvisosNoMonitor : public ui::MessageSink {
public:
    explicit AvisosNoMonitor(TF_ProducaoAutomatizada& janela) : m_janela(janela), m_anterior(ui::messageSink()) {
        ui::installMessageSink(this);
    }
    ~AvisosNoMonitor() override { ui::installMessageSink(m_anterior); }
    AvisosNoMonitor(const AvisosNoMonitor&) = delete;
    AvisosNoMonitor& operator=(const AvisosNoMonitor&) = delete;

    ui::Button showMessage(const ui::MessageRequest& pedido) override {
        if (pedido.kind != ui::MessageKind::Warning) return m_anterior->showMessage(pedido);
        const QString texto = QString(pedido.text).replace(u'\r', u' ');
        qWarning().noquote() << texto;
        m_janela.Monitoragem(texto);
        return pedido.defaultButton;
    }

private:
    TF_ProducaoAutomatizada& m_janela;
    ui::MessageSink* m_anterior;
};

// While the stations are being stopped (the host is ending) no one is there to close a window: a
// label job's message (the printer still out of paper for the box in hand) would hold the stop, and
// with it the host, until someone came. Messages go to the console meanwhile, answered by default.
class MensagensNaParada {
public:
    MensagensNaParada() : m_anterior(ui::messageSink()) { ui::installMessageSink(&m_console); }
    ~MensagensNaParada() { ui::installMessageSink(m_anterior); }
    MensagensNaParada(const MensagensNaParada&) = delete;
    MensagensNaParada& operator=(const MensagensNaParada&) = delete;

private:
    ui::ConsoleMessageSink m_console;
    ui::MessageSink* m_anterior;
};

QList<QPointer<TF_ProducaoAutomatizada>>& janelasAbertas() {
    static QList<QPointer<TF_ProducaoAutomatizada>> janelas;
    return janelas;
}

void pintar(QWidget* w, const QColor& cor) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, cor);
    p.setColor(QPalette::Button, cor);
    w->setPalette(p);
}

}  // namespace

TF_ProducaoAutomatizada::TF_ProducaoAutomatizada(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_ProducaoAutomatizada>()), m_estado(std::make_shared<TEstadoEstacao>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    janelasAbertas().append(this);
    // A station without a screen (the demo) prints what its window shows.
    m_eco = qEnvironmentVariableIntValue("KORVA_ECO_CONSOLE") == 1;
    m_sondaBloqueio = TBloqueioJanela::criarSeAtiva(this);

    pintar(ui->pnERROR_9999, kCorErroGeral);
    pintar(ui->pnERROR_0005, kCorCaixaUtilizada);
    ui->btnatualizar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ui->btnTabelaErros->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->mmMonitorar->setMaximumBlockCount(5000);  // a day of monitoring without growing without bound

    ui->cxGrid1->setModel(&m_grade);
    // Older records are read as the operator scrolls down to them; their rows are measured then.
    m_grade.definirBuscaAnteriores([this](double antesDe, int quantos) { return lerGrade(0, antesDe, quantos); });
    connect(&m_grade, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int primeira, int ultima) {
        if (primeira == 0 || ultima != m_grade.rowCount() - 1) return;
        for (int r = primeira; r <= ultima; ++r) ui->cxGrid1->resizeRowToContents(r);
    });
    ui->cxGrid1->verticalHeader()->setVisible(false);
    ui->cxGrid1->horizontalHeader()->setMinimumSectionSize(20);
    // "Mensagem" gets the width the other columns leave, set with them (see ajustarColunas).
    ui->cxGrid1->horizontalHeader()->setStretchLastSection(false);
    ui->cxGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->cxGrid1->viewport()->installEventFilter(this);
    m_imagemEtiqueta = new QLabel(this);
    m_imagemEtiqueta->setObjectName(QStringLiteral("imgEtiqueta"));
    m_imagemEtiqueta->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_imagemEtiqueta->setFixedWidth(260);
    m_imagemEtiqueta->hide();
    ui->layoutMeio->insertWidget(ui->layoutMeio->indexOf(ui->cxGrid1) + 1, m_imagemEtiqueta);
    connect(ui->cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) { ui::guarded([this, atual] { mostrarEtiqueta(atual.row()); }); });

    m_timerThread.setInterval(intervaloRenovacao());
    m_timerThread.stop();
    m_timerGrade.setSingleShot(true);
    connect(&m_timerGrade, &QTimer::timeout, this, [this] { atualizarGradeAgora(); });
    m_timerReconexao.setSingleShot(true);
    connect(&m_timerReconexao, &QTimer::timeout, this, [this] {
        ui::guarded([this] {
            if (!executando()) return;
            m_reconectando = true;
            // A thread still running ends after the box in hand and its successor is made then;
            // one that ended with its link is made again now.
            TThreadLeitura* t = ThreadLeituraAtual;
            if (t && !t->isFinished() && !t->Terminated()) {
                t->SolicitarRenovacao();
                return;
            }
            reconectar();
        });
    });

    // Label jobs report the printer from their own threads: these arrive queued.
    MonitorImpressoras* monitor = &MonitorImpressoras::instancia();
    connect(monitor, &MonitorImpressoras::estadoAlterado, this,
            [this](const QString& porta, const QString& texto, bool pronta) {
                if (porta == m_portaImpressora) mostrarEstadoImpressora(texto, pronta);
            });
    connect(monitor, &MonitorImpressoras::observacao, this, [this](const QString& porta, const QString& texto) {
        if (porta == m_portaImpressora) Monitoragem(texto);
    });

    connect(ui->btnInicio, &QPushButton::clicked, this, [this] { ui::guarded([this] { btnInicioClick(); }); });
    connect(ui->btnTabelaErros, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { m_listaErros.btnTabelaErrosClick(); }); });
    connect(ui->btnatualizar, &QToolButton::clicked, this, [this] { ui::guarded([this] { AtualizarGrade(true); }); });
    connect(ui->DBLookupComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([this] { Q_EmpresaAfterScroll(); }); });
    connect(ui->cxDateEdit1, &QDateEdit::dateChanged, this, [this] {
        ui::guarded([this] {
            AtualizarBotaoInicio();
            if (m_mostrada) btnatualizarClick();
        });
    });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { ui::guarded([this] { Button2Click(); }); });
    connect(ui->cbMonitorar, &QCheckBox::clicked, this, [this] { ui::guarded([this] { cbMonitorarClick(); }); });
    connect(ui->edtprogresso, &QLineEdit::textChanged, this, [this] { edtprogressoChange(); });
    connect(&m_timerThread, &QTimer::timeout, this, [this] { ui::guarded([this] { TimerThreadTimer(); }); });
    // The line's panel sits between the grid and the legend; hidden, it takes no room.
    m_painel = new PainelLinha(m_estado, this);
    m_painel->hide();
    ui->layoutJanela->insertWidget(ui->layoutJanela->indexOf(ui->pnLegenda), m_painel);
    m_opcaoPainel = new QCheckBox(tr("Painel da linha"), this);
    m_opcaoPainel->setObjectName(QStringLiteral("cbPainelLinha"));
    ui->layoutLegenda->insertWidget(ui->layoutLegenda->indexOf(ui->cbMonitorar), m_opcaoPainel);
    connect(m_opcaoPainel, &QCheckBox::clicked, this,
            [this](bool marcado) { ui::guarded([this, marcado] { mostrarPainel(marcado); }); });

    // The window sees F10 before any of its controls.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, [this] { ui::guarded([this] { FormKeyDown(Qt::Key_F10); }); });
    edtprogressoChange();
}

TF_ProducaoAutomatizada::~TF_ProducaoAutomatizada() {
    // A thread still running goes on to its end without its window.
    for (const auto& t : m_threads) {
        if (t && !t->Terminated()) {
            t->DesconectarThread();
            t->Terminate();
        }
    }
    janelasAbertas().removeAll(this);
}

// The grid's columns fill its width in the proportions of their design widths; rows grow with
// their text.
bool TF_ProducaoAutomatizada::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == ui->cxGrid1->viewport() && evento->type() == QEvent::Resize) ajustarColunas();
    return QDialog::eventFilter(objeto, evento);
}

// Texts set in code follow a language switched while the window exists.
void TF_ProducaoAutomatizada::changeEvent(QEvent* evento) {
    QDialog::changeEvent(evento);
    if (evento->type() != QEvent::LanguageChange) return;
    // The progress box tells the state's last message; the form's own text would hide it.
    const QString progresso = ui->edtprogresso->text();
    ui->retranslateUi(this);
    ui->edtprogresso->setText(progresso);
    emit m_grade.headerDataChanged(Qt::Horizontal, 0, TModeloGradeProducao::NumeroColunas - 1);
    ui->btnInicio->setText(m_executando ? tr("Parar") : tr("Iniciar"));
    m_opcaoPainel->setText(tr("Painel da linha"));
    if (m_mostrada) {
        const bool asuan = linhaAtual().value(QStringLiteral("fornecedor_esteira_automat")).toString() == u"Asuan";
        setWindowTitle(asuan ? tr("Produção Automática - Asuan")
                             : tr("Produção Automática - Conexão Balança/Leitor Serial"));
    }
}

void TF_ProducaoAutomatizada::ajustarColunas() {
    // "Mensagem" takes what the others leave; they shrink in proportion only on a narrow screen.
    constexpr int kMinimoMensagem = 150;
    int fixas = 0;
    for (int c = 0; c < TModeloGradeProducao::Mensagem; ++c) {
        fixas += TModeloGradeProducao::larguraColuna(TModeloGradeProducao::Coluna(c));
    }
    const int disponivel = ui->cxGrid1->viewport()->width();
    if (disponivel <= 0) return;
    const double escala = fixas + kMinimoMensagem > disponivel ? double(disponivel - kMinimoMensagem) / fixas : 1.0;
    int usadas = 0;
    for (int c = 0; c < TModeloGradeProducao::Mensagem; ++c) {
        const int largura = TModeloGradeProducao::larguraColuna(TModeloGradeProducao::Coluna(c));
        ui->cxGrid1->setColumnWidth(c, qMax(larguraMinima(c), int(largura * escala)));
        usadas += ui->cxGrid1->columnWidth(c);
    }
    ui->cxGrid1->setColumnWidth(TModeloGradeProducao::Mensagem, qMax(kMinimoMensagem, disponivel - usadas));
    // Wrapped messages take fewer lines on a wider grid.
    ui->cxGrid1->resizeRowsToContents();
}

// What the operator reads off a box (the record's time, the pre-label, the box number) is never
// cut short: those columns are at least as wide as their texts in the grid's font.
int TF_ProducaoAutomatizada::larguraMinima(int coluna) const {
    QString amostra;
    switch (coluna) {
        case TModeloGradeProducao::Registro:
            amostra = QStringLiteral("00/00/0000 00:00:00");
            break;
        case TModeloGradeProducao::Serial:
            amostra = QStringLiteral("0000000000");
            break;
        case TModeloGradeProducao::Numero:
            amostra = QStringLiteral("00000000000");
            break;
        default:
            return 20;
    }
    const QAbstractItemView* grade = ui->cxGrid1;
    const int margem = 2 * (grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1) + 4;
    return qMax(grade->fontMetrics().horizontalAdvance(amostra) + margem, grade->sizeHintForColumn(coluna));
}

bool TF_ProducaoAutomatizada::executando() const {
    return m_executando;
}

QVariantMap TF_ProducaoAutomatizada::linhaAtual() const {
    const int i = ui->DBLookupComboBox1->currentIndex();
    return i >= 0 && i < m_linhas.size() ? m_linhas[i] : QVariantMap();
}

void TF_ProducaoAutomatizada::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_mostrada) return;
    m_mostrada = true;
    ui::guarded([this] { FormShow(); });
}

void TF_ProducaoAutomatizada::FormShow() {
    permitirFechar(true);
    setWindowState(windowState() | Qt::WindowMaximized);

    db::Query& empresa = m_consultas.Q_Empresa();
    empresa.close();
    empresa.open();
    m_linhas = empresa.registros();
    const InicioAutomatico automatico = inicioAutomatico();
    {
        QSignalBlocker bloqueio(ui->DBLookupComboBox1);
        ui->DBLookupComboBox1->clear();
        for (const QVariantMap& linha : m_linhas) ui->DBLookupComboBox1->addItem(linha.value(QStringLiteral("descricao")).toString());
        // An unattended station opens on the line it starts, so the grid is loaded once.
        ui->DBLookupComboBox1->setCurrentIndex(automatico.indice >= 0 ? automatico.indice
                                               : m_linhas.isEmpty()   ? -1
                                                                      : 0);
    }
    const bool asuan = linhaAtual().value(QStringLiteral("fornecedor_esteira_automat")).toString() == u"Asuan";
    setWindowTitle(asuan ? tr("Produção Automática - Asuan")
                         : tr("Produção Automática - Conexão Balança/Leitor Serial"));
    {
        // The day first: the line's grid is then read once, for the day it shows.
        QSignalBlocker bloqueio(ui->cxDateEdit1);
        ui->cxDateEdit1->setDate(DataHoraServidor().date());
    }
    Q_EmpresaAfterScroll();
    ui->edtestacao->setText(NomeEstacao());
    AtualizarBotaoInicio();
    restaurarPainel();

    const QVariant codigoEmpresa = linhaAtual().value(QStringLiteral("codigo_empresa"));
    db::Query& parametros = m_consultas.Q_Parametros();
    parametros.close();
    parametros.paramByName(QStringLiteral("codigo_empresa")).setReal(codigoEmpresa.toDouble());
    parametros.open();
    db::Query& producao = m_consultas.Q_ParametrosProducao();
    producao.close();
    producao.paramByName(QStringLiteral("CODIGO_EMPRESA")).setInteger(codigoEmpresa.toLongLong());
    producao.paramByName(QStringLiteral("NOME_ESTACAO")).setText(ui->edtestacao->text());
    producao.open();
    definirImpressora(producao.isActive() && !producao.eof()
                          ? producao.fieldByName(QStringLiteral("porta_impressora_1")).asString().trimmed()
                          : QString());

    AlterarProgresso(tr("Aguardando iniciar o processo..."));
    m_timerThread.stop();
    m_timerThread.setInterval(intervaloRenovacao());
    btnatualizarClick();
    iniciarAutomaticamente(automatico);
}

// An unattended station (the demo) names the line to start in KORVA_INICIO_AUTOMATICO.
TF_ProducaoAutomatizada::InicioAutomatico TF_ProducaoAutomatizada::inicioAutomatico() const {
    InicioAutomatico inicio;
    inicio.linha = qEnvironmentVariable("KORVA_INICIO_AUTOMATICO").toDouble(&inicio.pedido);
    if (!inicio.pedido) return inicio;
    for (int i = 0; i < m_linhas.size() && inicio.indice < 0; ++i) {
        if (m_linhas[i].value(QStringLiteral("id_linha_producao")).toDouble() == inicio.linha) inicio.indice = i;
    }
    return inicio;
}

void TF_ProducaoAutomatizada::iniciarAutomaticamente(const InicioAutomatico& inicio) {
    if (!inicio.pedido) return;
    if (inicio.indice < 0) {
        ui::warning(tr("Linha de produção %1 não disponível para início automático.").arg(inicio.linha));
        return;
    }
    // The window opened on that line.
    QTimer::singleShot(0, this, [this] {
        ui::guarded([this] {
            if (ui->pnInicio->isEnabled() && !executando()) btnInicioClick();
        });
    });
}

void TF_ProducaoAutomatizada::Q_EmpresaAfterScroll() {
    AtualizarBotaoInicio();
    db::Query& processo = m_consultas.Q_Processo();
    processo.close();
    processo.paramByName(QStringLiteral("id_linha_producao")).setReal(linhaAtual().value(QStringLiteral("id_linha_producao")).toDouble());
    processo.open();
    m_painel->definirLinha(linhaAtual().value(QStringLiteral("id_linha_producao")).toDouble());
    if (m_mostrada) btnatualizarClick();
}

void TF_ProducaoAutomatizada::AtualizarBotaoInicio() {
    const bool pronto = !ui->edtestacao->text().isEmpty() && !ui->DBLookupComboBox1->currentText().isEmpty() &&
                        ui->cxDateEdit1->date().isValid();
    if (pronto) {
        if (m_executando) {
            definirCorPainel(kVermelhoExecutando);
        } else {
            definirCorPainel(kVerde);
            ui->pnInicio->setEnabled(true);
        }
    } else {
        definirCorPainel(kCinza);
        ui->pnInicio->setEnabled(false);
    }
}

void TF_ProducaoAutomatizada::definirCorPainel(const QColor& cor) { pintar(ui->pnInicio, cor); }

void TF_ProducaoAutomatizada::permitirFechar(bool permitir) {
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowCloseButtonHint, permitir);
    flags.setFlag(Qt::WindowSystemMenuHint, permitir);
    if (flags == windowFlags()) return;
    // setWindowFlags() re-creates a shown window, hiding it on the way, and hiding a modal
    // window ends its exec(): a shown window only has its frame's hints changed.
    overrideWindowFlags(flags);
    if (QWindow* janela = windowHandle()) janela->setFlags(flags);
}

TDadosEstacao TF_ProducaoAutomatizada::dadosEstacao() {
    TDadosEstacao dados;
    dados.reconexao = m_reconectando;
    dados.linha = linhaAtual();
    db::Query& processo = m_consultas.Q_Processo();
    if (processo.isActive()) {
        processo.first();
        dados.processo = processo.registro();
    }
    db::Query& parametros = m_consultas.Q_Parametros();
    if (parametros.isActive()) {
        parametros.first();
        dados.parametros = parametros.registro();
    }
    db::Query& producao = m_consultas.Q_ParametrosProducao();
    if (producao.isActive()) {
        producao.first();
        dados.parametrosProducao = producao.registro();
    }
    dados.nomeEstacao = ui->edtestacao->text();
    dados.reiniciaMarcado = ui->cbReiniciaThread->isChecked();
    return dados;
}

void TF_ProducaoAutomatizada::btnInicioClick() {
    // Opening the line's links serves events: a second click, F10 or the renewal meanwhile would
    // start a second thread.
    if (m_iniciando) return;
    if (m_executando) {
        m_estado->vReiniciaThread = false;
        ConfigurarExecucao(0);
        return;
    }
    iniciarThread();
}

void TF_ProducaoAutomatizada::iniciarThread() {
    m_iniciando = true;
    ui->pnInicio->setEnabled(false);
    TThreadLeitura* thread = nullptr;
    try {
        thread = new TThreadLeitura(*this, m_estado, m_consultas, dadosEstacao());
    } catch (...) {
        m_iniciando = false;
        AtualizarBotaoInicio();
        throw;
    }
    m_iniciando = false;
    AtualizarBotaoInicio();
    ThreadLeituraAtual = thread;
    m_threads.append(thread);
    ConfigurarExecucao(1);
}

void TF_ProducaoAutomatizada::ConfigurarExecucao(int modo) {
    if (modo == 1) {
        permitirFechar(false);
        m_estado->vErroThread = false;
        m_estado->vReiniciaThread = ui->cbReiniciaThread->isChecked();
        m_executando = true;
        if (m_sondaBloqueio) m_sondaBloqueio->marcar("inicio");
        AlterarProgresso(tr("Aguardando a pesagem..."));
        ui->btnInicio->setText(tr("Parar"));
        definirCorPainel(kVermelhoExecutando);
        m_timerThread.start(intervaloRenovacao());
        if (TThreadLeitura* t = ThreadLeituraAtual) {
            t->LimparDadosLeitura();
            const QVariant rendimento = ValorConfiguracao(QStringLiteral("utiliza_rendimento"));
            t->utiliza_rendimento = rendimento.isNull() ? QVariant(0) : rendimento;
            t->idioma = 0;
            if (!t->isRunning() && !t->isFinished()) t->start();
        }
    } else {
        AtualizarGradePendente();
        permitirFechar(true);
        m_executando = false;
        if (m_sondaBloqueio) m_sondaBloqueio->marcar("parada");
        AlterarProgresso(tr("Parado"));
        ui->btnInicio->setText(tr("Iniciar"));
        definirCorPainel(kVerde);
        m_timerThread.stop();
        m_timerReconexao.stop();
        m_reconectando = false;
        if (TThreadLeitura* t = ThreadLeituraAtual) {
            if (t->vEsteira == u"Asuan") t->EscreverItemTag(t->TagWrite, 98, QStringLiteral("0"));
            // Frames received before the stop belong to boxes the line no longer takes: each is
            // recorded as not processed and answered while the links are still open, and a start
            // begins afresh.
            t->DescartarQuadrosPendentes();
            if (!t->Terminated()) {
                t->DesconectarThread();
                t->Terminate();
            }
        }
    }
    const bool parado = modo == 0;
    ui->DBLookupComboBox1->setEnabled(parado);
    ui->cxDateEdit1->setEnabled(parado);
}

void TF_ProducaoAutomatizada::ExecutarDepoisThread(TThreadLeitura* thread) {
    m_threads.removeAll(thread);
    // A thread replaced by a newer one leaves the window to its successor.
    if (ThreadLeituraAtual && ThreadLeituraAtual != thread) return;
    // A renewed thread has ended between two boxes: its successor takes the next box. It is made
    // once the ended thread has let go of its links.
    if (thread->RenovacaoSolicitada() && !m_estado->vErroThread && executando()) {
        QPointer<TF_ProducaoAutomatizada> janela(this);
        QTimer::singleShot(0, this, [janela, thread] {
            if (!janela || !janela->executando()) return;
            if (janela->ThreadLeituraAtual && janela->ThreadLeituraAtual != thread) return;
            ui::guarded([janela] {
                try {
                    if (janela->m_reconectando) {
                        janela->reconectar();
                    } else {
                        janela->iniciarThread();
                    }
                } catch (...) {
                    // The line could not be opened again: the window shows it stopped.
                    janela->ConfigurarExecucao(0);
                    throw;
                }
            });
        });
        return;
    }
    // A line ended by a lost link keeps running: it is made again once the link is back.
    if (m_estado->vErroThread && executando() && !thread->LigacaoPerdidaAoTerminar().isEmpty()) {
        m_estado->vErroThread = false;
        LigacaoPerdida(thread->LigacaoPerdidaAoTerminar());
        return;
    }
    AlterarProgresso(tr("Parado"));
    if (m_estado->vErroThread) ConfigurarExecucao(0);
    if (thread->BancoIndisponivel()) {
        const QString texto = tr("Parado: sem conexão com o banco de dados");
        Monitoragem(texto);
        AlterarProgresso(texto);
    }
    if (m_estado->vReiniciaThread) ConfigurarExecucao(1);
}

void TF_ProducaoAutomatizada::LigacaoPerdida(const QString& ligacao) {
    if (!executando()) return;
    const int segundos = (intervaloReconexao() + 999) / 1000;
    const QString texto = tr("Ligação perdida: %1. Nova tentativa em %2 s.").arg(ligacao).arg(segundos);
    Monitoragem(texto);
    AlterarProgresso(texto);
    if (!m_timerReconexao.isActive()) m_timerReconexao.start(intervaloReconexao());
}

void TF_ProducaoAutomatizada::reconectar() {
    {
        AvisosNoMonitor avisos(*this);
        const auto fim = qScopeGuard([this] { m_reconectando = false; });
        iniciarThread();
    }
    TThreadLeitura* t = ThreadLeituraAtual;
    if (!t) return;
    const QString fora = t->LigacaoFora();
    if (fora.isEmpty()) {
        Monitoragem(tr("Ligação restabelecida."));
    } else {
        LigacaoPerdida(fora);
    }
}

// The periodic renewal of the reading thread. The running thread is asked to end after the box
// in hand (stopping it at once would cut a box's weighing, registration or label short); a window
// left running without a live thread (the restart option) is stopped and started again.
void TF_ProducaoAutomatizada::TimerThreadTimer() {
    TThreadLeitura* t = ThreadLeituraAtual;
    if (t && !t->isFinished() && !t->Terminated()) {
        t->SolicitarRenovacao();
        return;
    }
    btnInicioClick();
    btnInicioClick();
}

void TF_ProducaoAutomatizada::FormKeyDown(int tecla) {
    if (tecla == Qt::Key_F10 && ui->pnInicio->isEnabled()) btnInicioClick();
}

void TF_ProducaoAutomatizada::keyPressEvent(QKeyEvent* event) {
    // The station is closed by its window's close button only: Esc does nothing here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_ProducaoAutomatizada::reject() {
    // The window cannot be closed while the station runs or while it is starting.
    if (executando() || m_iniciando) return;
    QDialog::reject();
}

void TF_ProducaoAutomatizada::closeEvent(QCloseEvent* event) {
    if (executando() || m_iniciando) {
        event->ignore();
        ui::warning(tr("Pare a estação antes de fechar."));
        return;
    }
    if (TThreadLeitura* t = ThreadLeituraAtual) {
        if (!t->Terminated()) t->Terminate();
        ThreadLeituraAtual = nullptr;
    }
    QDialog::closeEvent(event);
}

void TF_ProducaoAutomatizada::btnatualizarClick() { AtualizarGrade(false); }

// A line faster than the eye refreshes the grid at most every kIntervaloGradeMs: each refresh
// repaints the grid, and a window repainting per box takes the CPU the boxes need. A refresh put
// off is done at a later box's end, when that box has been answered, so its drawing falls between
// boxes; the timer serves only a line that has gone quiet.
void TF_ProducaoAutomatizada::AtualizarGradeAposCaixa() {
    const qint64 passou = m_relogioGrade.isValid() ? m_relogioGrade.elapsed() : kIntervaloGradeMs;
    if (passou >= kIntervaloGradeMs) {
        atualizarGradeAgora();
    } else {
        m_timerGrade.start(int(kIntervaloGradeMs));
    }
}

void TF_ProducaoAutomatizada::AtualizarGradePendente() {
    if (m_timerGrade.isActive()) atualizarGradeAgora();
}

void TF_ProducaoAutomatizada::atualizarGradeAgora() {
    m_timerGrade.stop();
    m_relogioGrade.start();
    ui::guarded([this] { AtualizarGrade(false); });
}

QList<QVariantMap> TF_ProducaoAutomatizada::lerGrade(double desde, double antes, int limite) {
    db::Query& tabela = m_consultas.MainTable();
    tabela.close();
    // Planned for its values on every run: a prepared copy's generic plan walks the whole day.
    tabela.setPrepared(false);
    tabela.paramByName(QStringLiteral("data_criacao")).setDate(m_diaGrade);
    tabela.paramByName(QStringLiteral("id_linha_producao")).setReal(m_linhaGrade);
    tabela.paramByName(QStringLiteral("desde")).setReal(desde);
    tabela.paramByName(QStringLiteral("antes")).setReal(antes);
    tabela.paramByName(QStringLiteral("limite")).setInteger(limite);
    tabela.open();
    return tabela.registros();
}

QList<QVariantMap> TF_ProducaoAutomatizada::lerRecentes(double desde) {
    // Prepared: its one plan starts from the records numbered after `desde`.
    db::Query& tabela = m_consultas.MainTableRecentes();
    tabela.close();
    tabela.paramByName(QStringLiteral("data_criacao")).setDate(m_diaGrade);
    tabela.paramByName(QStringLiteral("id_linha_producao")).setReal(m_linhaGrade);
    tabela.paramByName(QStringLiteral("desde")).setReal(desde);
    tabela.open();
    return tabela.registros();
}

void TF_ProducaoAutomatizada::AtualizarGrade(bool completa) {
    const QDate dia = ui->cxDateEdit1->date();
    const double linha = linhaAtual().value(QStringLiteral("id_linha_producao")).toDouble();
    const QList<QVariantMap>& atuais = m_grade.registros();
    // After a box only the latest records are read, so a refresh costs the same at the day's first
    // box and at its ten-thousandth. The last numbers are read again: a record numbered before
    // another may be committed after it (another station of the line).
    constexpr double kNumerosRelidos = 50;
    const bool parcial = !completa && dia == m_diaGrade && linha == m_linhaGrade && !atuais.isEmpty();
    const double desde =
        parcial ? qMax(0.0, atuais.first().value(QStringLiteral("id_producao_automatica")).toDouble() - kNumerosRelidos)
                : 0.0;
    if (!parcial) {
        m_diaGrade = dia;
        m_linhaGrade = linha;
    }
    if (parcial) {
        // Only the rows that came or changed are measured for their wrapped messages: measuring
        // lays out every cell's text, the window's main cost at a fast line's pace.
        const QList<QVariantMap> recentes = lerRecentes(desde);
        const QList<double> alterados = m_grade.mesclar(recentes);
        const QList<QVariantMap>& linhas = m_grade.registros();
        // The records read again are the grid's first rows.
        for (int r = 0; r < linhas.size() && r < recentes.size(); ++r) {
            if (alterados.contains(linhas[r].value(QStringLiteral("id_producao_automatica")).toDouble()))
                ui->cxGrid1->resizeRowToContents(r);
        }
        // A grid at its top lets go of what a long day piled up below; scrolling reads it again.
        if (ui->cxGrid1->verticalScrollBar()->value() == 0 && m_grade.rowCount() > 2 * TModeloGradeProducao::kPagina)
            m_grade.aparar(TModeloGradeProducao::kPagina);
    } else {
        // The newest page; one record more tells whether older ones remain.
        QList<QVariantMap> pagina = lerGrade(0, kSemLimite, TModeloGradeProducao::kPagina + 1);
        const bool haMais = pagina.size() > TModeloGradeProducao::kPagina;
        if (haMais) pagina.resize(TModeloGradeProducao::kPagina);
        m_grade.carregar(std::move(pagina), haMais);
        ajustarColunas();
    }
    if (!m_eco) return;
    // Newest first: echo the new records oldest first.
    const QList<QVariantMap>& registros = m_grade.registros();
    for (qsizetype i = registros.size() - 1; i >= 0; --i) {
        const double id = registros[i].value(QStringLiteral("id_producao_automatica")).toDouble();
        if (id <= m_ultimoEcoado) continue;
        m_ultimoEcoado = id;
        QStringList celulas;
        for (int c = 0; c < TModeloGradeProducao::NumeroColunas; ++c) {
            celulas.append(TModeloGradeProducao::textoCelula(registros[i], TModeloGradeProducao::Coluna(c)));
        }
        ecoar(QStringLiteral("grade: ") + celulas.join(QStringLiteral(" | ")));
    }
}

void TF_ProducaoAutomatizada::cbMonitorarClick() {
    if (ui->cbMonitorar->isChecked()) {
        ui->mmMonitorar->clear();
        ui->pnlLog->show();
    } else {
        ui->pnlLog->hide();
    }
}

void TF_ProducaoAutomatizada::Monitoragem(const QString& mensagem) {
    const QString linha = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
                          QStringLiteral(": ") + mensagem;
    ui->mmMonitorar->appendPlainText(linha);
    if (ui->cbMonitorar->isChecked()) ecoar(QStringLiteral("monitor: ") + linha);
}

bool TF_ProducaoAutomatizada::PortIsOpen(int porta, const QString& endereco) {
    QTcpSocket cliente;
    cliente.connectToHost(endereco, quint16(porta));
    const bool aberta = cliente.waitForConnected(200);
    cliente.abort();
    return aberta;
}

void TF_ProducaoAutomatizada::Button2Click() {
    QString endereco = qEnvironmentVariable("KORVA_ENDERECO_DIAGNOSTICO");
    if (endereco.isEmpty()) endereco = QStringLiteral("127.0.0.1");
    ui::information(PortIsOpen(9095, endereco) ? QStringLiteral("OPEN") : QStringLiteral("NOT OPEN"));
}

void TF_ProducaoAutomatizada::LimparMonitoragem() { ui->mmMonitorar->clear(); }

void TF_ProducaoAutomatizada::AlterarProgresso(const QString& texto) {
    ui->edtprogresso->setText(texto);
    ecoar(QStringLiteral("estado: ") + texto);
}

void TF_ProducaoAutomatizada::edtprogressoChange() {
    QPalette p = ui->edtprogresso->palette();
    p.setColor(QPalette::Text, ui->edtprogresso->text() == tr("Parado") ? QColor(Qt::red) : QColor(Qt::black));
    ui->edtprogresso->setPalette(p);
}

void TF_ProducaoAutomatizada::ecoar(const QString& linha) {
    if (!m_eco) return;
    std::fprintf(stdout, "%s\n", linha.toUtf8().constData());
    std::fflush(stdout);
}

bool TF_ProducaoAutomatizada::PararEAguardar(int milissegundos) {
    const MensagensNaParada mensagens;
    if (executando()) {
        m_estado->vReiniciaThread = false;
        ConfigurarExecucao(0);
    }
    for (const auto& t : m_threads) {
        if (t && !t->Terminated()) {
            t->DesconectarThread();
            t->Terminate();
        }
    }
    QElapsedTimer relogio;
    relogio.start();
    // The threads' end handlers run on this thread: keep serving events while waiting.
    const auto vivas = [this] {
        m_threads.removeAll(nullptr);
        for (const auto& t : m_threads) {
            if (t && !t->isFinished()) return true;
        }
        return false;
    };
    while (vivas() && relogio.elapsed() < milissegundos) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    const bool terminaram = !vivas();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return terminaram;
}

void AbrirProducaoAutomatizada(bool modal) {
    auto* janela = new TF_ProducaoAutomatizada();
    F_ProducaoAutomatizada = janela;
    if (!modal) {
        janela->setAttribute(Qt::WA_DeleteOnClose);
        janela->show();
        return;
    }
    std::unique_ptr<TF_ProducaoAutomatizada> dona(janela);
    const QDateTime servidor = DataHoraServidor();
    const QDateTime local = QDateTime::currentDateTime();
    // More than 0.125 day (three hours) apart, either way.
    const qint64 diferenca = local.secsTo(servidor);
    if (diferenca > 3 * 3600 || diferenca < -3 * 3600) {
        ui::showMessage({ui::MessageKind::Warning, QCoreApplication::translate("ProducaoAutomatizada", "Aviso"),
                         QCoreApplication::translate("ProducaoAutomatizada",
                                                     "Data/hora do servidor é muito diferente do computador local."),
                         false, ui::Ok});
        return;
    }
    janela->exec();
    janela->PararEAguardar(30000);
}

bool FecharEstacoes(int milissegundos) {
    const MensagensNaParada mensagens;
    QElapsedTimer relogio;
    relogio.start();
    const auto janelas = janelasAbertas();
    for (const auto& janela : janelas) {
        if (!janela) continue;
        janela->PararEAguardar(int(qMax<qint64>(0, milissegundos - relogio.elapsed())));
        delete janela.data();
    }
    // Threads whose window had already gone are waited for as well.
    while (TThreadLeitura::Vivas() > 0 && relogio.elapsed() < milissegundos) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return TThreadLeitura::Vivas() == 0;
}

void TF_ProducaoAutomatizada::mostrarEtiqueta(int linha) {
    const QVariantMap registro = m_grade.registros().value(linha);
    const QDate dia = registro.value(QStringLiteral("data_criacao")).toDate();
    const QString caixa = registro.value(QStringLiteral("numero_caixa")).toString();
    const QString id = DoubleParaTexto(registro.value(QStringLiteral("id_producao_automatica")).toDouble());
    // A failure record shows its error label; a box's record, the box's label.
    QByteArray etiqueta;
    if (registro.value(QStringLiteral("mensagem")).toString().startsWith(u"ERROR_"))
        etiqueta = etiquetas_impressas::Ler(dia, etiquetas_impressas::NomeEtiquetaErro(id));
    const bool erro = !etiqueta.isEmpty();
    if (!erro) etiqueta = etiquetas_impressas::Ler(dia, caixa);
    const QString dica = erro ? tr("Etiqueta de erro do registro %1").arg(id) : tr("Etiqueta da caixa %1").arg(caixa);
    m_imagemEtiqueta->setToolTip(dica);
    if (!etiqueta.isEmpty() && !etiquetas_impressas::EhZpl(etiqueta)) {
        m_imagemEtiqueta->setWordWrap(true);
        m_imagemEtiqueta->setText(
            tr("Esta etiqueta não é ZPL (layout de registros em texto): não há imagem para mostrar."));
        m_imagemEtiqueta->show();
        return;
    }
    const QImage imagem = etiqueta.isEmpty() ? QImage() : zpl::render(etiqueta, 8).labels.value(0);
    if (imagem.isNull()) {
        m_imagemEtiqueta->clear();
        m_imagemEtiqueta->hide();
        return;
    }
    m_imagemEtiqueta->setPixmap(
        QPixmap::fromImage(imagem).scaledToWidth(m_imagemEtiqueta->width(), Qt::SmoothTransformation));
    m_imagemEtiqueta->show();
}

void TF_ProducaoAutomatizada::definirImpressora(const QString& porta) {
    if (porta == m_portaImpressora && !porta.isEmpty()) return;
    m_portaImpressora = porta;
    ui->lblImpressora->setVisible(PortaDeRede(porta));
    mostrarEstadoImpressora(tr("estado ainda não consultado"), true);
}

void TF_ProducaoAutomatizada::mostrarEstadoImpressora(const QString& texto, bool pronta) {
    const QString linha = tr("Impressora %1: %2").arg(m_portaImpressora, texto);
    if (linha == ui->lblImpressora->text()) return;
    ui->lblImpressora->setText(linha);
    ui->lblImpressora->setStyleSheet(pronta ? QStringLiteral("color: rgb(0, 128, 0);")
                                            : QStringLiteral("color: rgb(204, 0, 0);"));
    m_painel->mostrarImpressora(PortaDeRede(m_portaImpressora)
                                    ? linha
                                    : tr("Impressora %1: estado não consultado (não é de rede)").arg(m_portaImpressora),
                                pronta);
    if (ui->lblImpressora->isVisibleTo(this)) ecoar(QStringLiteral("impressora: ") + linha);
}

namespace {

// The workstation's own choices, under its name: several stations may share a login.
QString chavePainel(const QString& estacao) {
    return QStringLiteral("estacoes/%1/painel_linha").arg(estacao);
}

std::unique_ptr<QSettings> configuracaoEstacao() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("korva"),
                                       QStringLiteral("estacao"));
}

}  // namespace

void TF_ProducaoAutomatizada::restaurarPainel() {
    const bool mostrar = configuracaoEstacao()->value(chavePainel(ui->edtestacao->text()), false).toBool();
    m_opcaoPainel->setChecked(mostrar);
    m_painel->setVisible(mostrar);
}

void TF_ProducaoAutomatizada::mostrarPainel(bool mostrar) {
    m_painel->setVisible(mostrar);
    const auto configuracao = configuracaoEstacao();
    configuracao->setValue(chavePainel(ui->edtestacao->text()), mostrar);
    configuracao->sync();
}
