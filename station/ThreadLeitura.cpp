/*
 * Sets up the equipment of one production line, watches its links, and runs and winds down its
 * reading thread. The constructor copies the queries and opens the devices or tags that vEsteira
 * calls for, before run begins. Device signals put what they receive into the shared m_estado, and
 * frames it turns away go to quadroNaoProcessado. Terminate and SolicitarRenovacao set a flag and
 * wake the waits. When Execute ends, normally or by an error, run has the window thread close the
 * devices and call the end handler, and waits for both.
 */
#include "ThreadLeitura.h"

#include <QCoreApplication>

#include "CaixasNaoGravadas.h"
#include "ConsultasEstacao.h"
#include "database/U_Estacao.h"
#include "platform/Exception.h"
#include "platform/db/DbError.h"
#include "platform/ui/Messages.h"

// Steps go through the application object, which outlives every window; a step whose window has
// closed meanwhile is dropped on the window thread.
void TThreadLeitura::naJanela(std::function<void(IJanelaEstacao&)> passo) {
    // The queued lambda takes copies instead of this, because it may run after the thread object
    // is gone.
    IJanelaEstacao* janela = m_janela;
    QPointer<QObject> vivo = m_objetoJanela;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [vivo, janela, passo = std::move(passo)] {
            // Tested when the step runs, not when it is queued: the window may have been destroyed
            // in between, and janela alone would not show it.
            if (vivo) ui::guarded([&] { passo(*janela); });
        },
        Qt::QueuedConnection);
}

// Runs on the creating thread, before run, so a device that cannot be set up fails the start by an
// exception. The devices made here belong to that thread, and run hands their closing back to it.
TThreadLeitura::TThreadLeitura(IJanelaEstacao& janela, std::shared_ptr<TEstadoEstacao> estado,
                               const TConsultasEstacao& consultas, TDadosEstacao dados)
    : m_janela(&janela), m_objetoJanela(janela.objetoJanela()), m_estado(std::move(estado)), m_dados(std::move(dados)) {
    // The thread object frees itself once its body has ended.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    FRetorno.clear();
    vEsteira = m_dados.linha.value(QStringLiteral("fornecedor_esteira_automat")).toString();
    vImprimiEtiquetaErro = m_dados.linha.value(QStringLiteral("imprime_etiqueta_erro")).toInt();
    // The queries and the traffic recorder must exist before the set-up below:
    // VerificarPerifericos looks its queries up by name and copies m_trafego into the devices it
    // creates.
    CriarConsultas(consultas);
    m_trafego = traffic::Recorder::forLine(m_dados.linha.value(QStringLiteral("id_linha_producao")).toLongLong());
    if (vEsteira != u"Asuan") {
        VerificarPerifericos();
        return;
    }
    try {
        ConstruirAsuan(consultas);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the tag connection has to be
        // released here.
        desconectarTags();
        throw;
    }
}

// Does nothing more when run has already disconnected the tags; it matters for an object destroyed
// without having run.
TThreadLeitura::~TThreadLeitura() {
    desconectarTags();
}

// Copies only the database name and the SQL text. Parameter values and open rows do not come
// along, so each user of a copy binds and opens it again.
void TThreadLeitura::CriarConsultas(const TConsultasEstacao& consultas) {
    QStringList nomes = TConsultasEstacao::NomesCopiados();
    // The thread reopens the company parameters itself, on a copy of its own.
    nomes << QStringLiteral("Q_Balanca") << QStringLiteral("Q_ListaBalanca") << QStringLiteral("Q_Parametros");
    for (const QString& nome : nomes) {
        // A name the station does not have is skipped here without a word; the error comes later,
        // when consulta is asked for it.
        if (!consultas.possui(nome)) continue;
        const db::Query& original = consultas.consulta(nome);
        auto copia = std::make_unique<db::Query>(original.databaseName());
        copia->setSql(original.sql());
        m_consultas[nome] = std::move(copia);
    }
}

// Destroys the copies, so references obtained from consulta must not be used afterwards.
void TThreadLeitura::LiberarConsultas() {
    m_consultas.clear();
}

// Hands out the one shared copy, with its current rows: Q_Balanca, opened in VerificarPerifericos,
// is read again by SetarConfiguracaoBalanca without being reopened. Closing or rebinding it in
// between would change what that method sees.
db::Query& TThreadLeitura::consulta(const QString& nome) {
    auto it = m_consultas.find(nome);
    if (it == m_consultas.end())
        throw db::Error(QStringLiteral("Consulta %1 não existe na thread de leitura").arg(nome));
    return *it->second;
}

// Opens what the line type needs: "Aplipack" a client socket, "Torfresma" a listening socket, any
// other type a serial reader and a scale. The first two return early, so objBalanca, the reader
// and the scale links stay null on those lines, and code shared between types has to test for
// that.
void TThreadLeitura::VerificarPerifericos() {
    const int empresa = m_dados.linha.value(QStringLiteral("codigo_empresa")).toInt();
    db::Query& linha = consulta(QStringLiteral("Q_LinhaProducao"));
    linha.close();
    linha.paramByName(QStringLiteral("id_linha_producao"))
        .setReal(m_dados.linha.value(QStringLiteral("id_linha_producao")).toDouble());
    linha.open();
    vHabilitado_UE = m_dados.parametros.value(QStringLiteral("habilitado_ue")).toInt() == 1;

    if (vEsteira == u"Aplipack") {
        ssClientAutomatizacao = std::make_unique<TClientSocket>();
        ssClientAutomatizacao->trafego = {m_trafego, QStringLiteral("aplipack")};
        // The socket is its own context object, so the connection ends with it. The frames that
        // the read returns are the ones the full queue did not take; each is recorded instead of
        // being lost.
        connect(ssClientAutomatizacao.get(), &TClientSocket::lido, ssClientAutomatizacao.get(),
                [this](const QByteArray& d) {
                    for (const QString& q : m_estado->ssClientAutomatizacaoRead(d))
                        quadroNaoProcessado(q, causaFilaCheia());
                });
        m_janela->LimparMonitoragem();
        m_janela->Monitoragem(QStringLiteral("Inicio Periferico "));
        if (!ssClientAutomatizacao->Active()) {
            m_janela->Monitoragem(QStringLiteral("Client False"));
            ssClientAutomatizacao->Close();
            AguardarProcessando(250);
            ssClientAutomatizacao->Host = linha.fieldByName(QStringLiteral("host_automatizacao")).asString();
            ssClientAutomatizacao->Port = quint16(linha.fieldByName(QStringLiteral("port_automatizacao")).asInteger());
            ssClientAutomatizacao->Open();
        }
        ConfirmaConexao(*ssClientAutomatizacao);
        // Connected only after the set-up, so the Close above and a failed first attempt are not
        // reported as lost links.
        vigiarLigacoes();
        return;
    }
    if (vEsteira == u"Torfresma") {
        ssServerAutomatizacao = std::make_unique<TServerSocket>();
        ssServerAutomatizacao->trafego = {m_trafego, QStringLiteral("torfresma")};
        connect(ssServerAutomatizacao.get(), &TServerSocket::clienteLeu, ssServerAutomatizacao.get(),
                [this](const QByteArray& d) {
                    for (const QString& q : m_estado->ssServerAutomatizacaoClientRead(d))
                        quadroNaoProcessado(q, causaFilaCheia());
                });
        // The line's equipment connects to the station: when the line names it, no other peer.
        const QString equipamento = linha.fieldByName(QStringLiteral("host_automatizacao")).asString().trimmed();
        ssServerAutomatizacao->PermitirSomente(equipamento);
        connect(ssServerAutomatizacao.get(), &TServerSocket::conexaoRecusada, ssServerAutomatizacao.get(),
                [this, equipamento](const QString& endereco) {
                    const QString texto =
                        tr("Conexão de %1 recusada: o equipamento da linha é %2").arg(endereco, equipamento);
                    qWarning().noquote() << texto;
                    // Signals can still arrive after the window has closed, and m_janela is a
                    // plain pointer, so it is used only behind this test.
                    if (m_objetoJanela) m_janela->Monitoragem(texto);
                });
        // The equipment's connection comes and goes: the monitor log shows it, the station listens on.
        connect(ssServerAutomatizacao.get(), &TServerSocket::conexaoAceita, ssServerAutomatizacao.get(),
                [this](const QString& endereco) {
                    if (m_objetoJanela) m_janela->Monitoragem(tr("Equipamento %1 conectado").arg(endereco));
                });
        connect(ssServerAutomatizacao.get(), &TServerSocket::conexaoEncerrada, ssServerAutomatizacao.get(),
                [this](const QString& endereco) {
                    if (m_objetoJanela) m_janela->Monitoragem(tr("Equipamento %1 desconectado").arg(endereco));
                });
        if (!ssServerAutomatizacao->Active()) {
            ssServerAutomatizacao->Close();
            AguardarProcessando(250);
            ssServerAutomatizacao->Port = quint16(linha.fieldByName(QStringLiteral("port_automatizacao")).asInteger());
            ssServerAutomatizacao->Open();
        }
        AguardarProcessando(300);
        AguardarProcessando(300);
        // A port that did not open does not stop the start: the operator is warned, and
        // LigacaoFora names the port for as long as it is closed.
        if (!ssServerAutomatizacao->Active()) ui::warning(tr("Não foi possível abrir a porta de comunicação \""));
        return;
    }

    ComPortLeitor = std::make_unique<TComPort>();
    ComPortLeitor->trafego = {m_trafego, QStringLiteral("leitor")};
    DataPacketLeitor = std::make_unique<TComDataPacket>();
    connect(DataPacketLeitor.get(), &TComDataPacket::Packet, DataPacketLeitor.get(), [this](const QString& p) {
        // An empty result means that no earlier reading or code had to be given up; anything else
        // is recorded as not processed.
        const QString descartado = m_estado->DataPacketLeitorPacket(p);
        if (!descartado.isEmpty()) quadroNaoProcessado(descartado, causaFilaCheia());
    });

    db::Query& balanca = consulta(QStringLiteral("Q_Balanca"));
    balanca.close();
    balanca.paramByName(QStringLiteral("NOME_ESTACAO")).setText(NomeEstacao());
    balanca.paramByName(QStringLiteral("CODIGO_EMPRESA")).setInteger(empresa);
    balanca.open();
    if (balanca.eof()) {
        ui::showMessage({ui::MessageKind::Warning, tr("Aviso"),
                         tr("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."), false, ui::Ok});
        // The message above has already told the operator, so the exception that stops the start
        // carries no text.
        throw ui::SilentAbort();
    }

    objBalanca = std::make_unique<TBalanca>();
    ComPortBalancaCriada = std::make_unique<TComPort>();
    // A borrowed pointer: it starts at the port owned by ComPortBalancaCriada, and
    // SetarConfiguracaoBalanca moves it to one owned by FListaDeBalanca. It must not be deleted
    // through this name.
    ComPortBalanca = ComPortBalancaCriada.get();
    DataPacketBalanca = std::make_unique<TComDataPacket>();
    // Captures the shared state by value rather than this, so the state lives at least as long as
    // the handler that fills it.
    connect(DataPacketBalanca.get(), &TComDataPacket::Packet, DataPacketBalanca.get(),
            [estado = m_estado](const QString& p) { estado->DataPacketBalancaPacket(p); });
    ssClientBalanca = std::make_unique<TClientSocket>();
    ssClientBalanca->trafego = {m_trafego, QStringLiteral("balanca-rede")};
    ssClientBalanca->suprimirErros = false;
    connect(ssClientBalanca.get(), &TClientSocket::lido, ssClientBalanca.get(),
            [estado = m_estado](const QByteArray& d) { estado->ssClientBalancaRead(d); });
    connect(ssClientBalanca.get(), &TClientSocket::erro, ssClientBalanca.get(),
            [this](const QString& mensagem) { ssClientBalancaError(mensagem); });

    parametrizado = true;
    CarregaParametrizacaoPeriferico(empresa, NomeEstacao(),
                                    int(balanca.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asInteger()),
                                    parametroPeriferico);
    // Checked before the reader or a scale is opened, so a refused station leaves no port in use.
    if (parametroPeriferico.TerminalSemPortaSerial != 0) {
        ui::showMessage({ui::MessageKind::Warning, tr("Aviso"),
                         tr("ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique."), false, ui::Ok});
        throw ui::SilentAbort();
    }
    // The list comes first because SetarConfiguracaoBalanca picks the station's port from it by
    // index.
    CriaListaBalanca();
    SetarConfiguracaoLeitor();
    if (parametroPeriferico.TipoRotinaBalanca == u"G") SetarConfiguracaoBalancaGenerica();
    pesagemAtiva = false;
    SetarConfiguracaoBalanca();
    // Must follow SetarConfiguracaoBalanca: on a serial scale that call changes ComPortBalanca,
    // and watching earlier would attach to the port that is no longer used.
    vigiarLigacoes();
}

// Attaches ligacaoPerdida to whichever links this line type created. The context is the thread
// object, which lives on the thread that made it, so the handlers run there and not inside run.
// The "Torfresma" server is left out, since its equipment may come and go.
void TThreadLeitura::vigiarLigacoes() {
    if (ssClientAutomatizacao) {
        connect(ssClientAutomatizacao.get(), &TClientSocket::desconectado, this,
                [this] { ligacaoPerdida(nomeServidorAplipack()); });
    }
    if (ComPortLeitor) {
        connect(ComPortLeitor.get(), &TComPort::perdida, this, [this](const QString& motivo) {
            ligacaoPerdida(tr("leitor %1 (%2)").arg(ComPortLeitor->Port, motivo));
        });
    }
    if (ComPortBalanca) {
        connect(ComPortBalanca, &TComPort::perdida, this, [this](const QString& motivo) {
            ligacaoPerdida(tr("balança %1 (%2)").arg(ComPortBalanca->Port, motivo));
        });
    }
    if (ssClientBalanca) {
        connect(ssClientBalanca.get(), &TClientSocket::desconectado, this,
                [this] { ligacaoPerdida(nomeBalancaRede()); });
    }
}

// Needs ssClientAutomatizacao to exist; the callers here test the pointer or are called by its own
// signal. nomeBalancaRede has the same need for ssClientBalanca.
QString TThreadLeitura::nomeServidorAplipack() const {
    return tr("servidor Aplipack %1:%2").arg(ssClientAutomatizacao->Host).arg(ssClientAutomatizacao->Port);
}

QString TThreadLeitura::nomeBalancaRede() const {
    return tr("balança de rede %1:%2").arg(ssClientBalanca->Host).arg(ssClientBalanca->Port);
}

// Also ignored while a renewal is under way, since the closing of the links is then expected.
void TThreadLeitura::ligacaoPerdida(const QString& ligacao) {
    // A line that is stopping closes its links itself.
    if (Terminated() || m_renovar) return;
    qWarning().noquote() << "link lost:" << ligacao;
    if (m_objetoJanela) m_janela->LigacaoPerdida(ligacao);
}

// Names the first link found down, or returns an empty text when none is. A reader and a scale
// that are both down therefore show as the reader only. "Asuan" lines have no live test here: they
// report what ConectarServidorTags noted in m_tagsFora.
QString TThreadLeitura::LigacaoFora() const {
    if (vEsteira == u"Aplipack") return ssClientAutomatizacao && !ssClientAutomatizacao->Active() ? nomeServidorAplipack() : QString();
    if (vEsteira == u"Torfresma") {
        if (ssServerAutomatizacao && !ssServerAutomatizacao->Active())
            return tr("porta %1 da estação").arg(ssServerAutomatizacao->Port);
        return {};
    }
    if (vEsteira == u"Asuan") return m_tagsFora;
    if (ComPortLeitor && !ComPortLeitor->Connected()) return tr("leitor %1").arg(ComPortLeitor->Port);
    // The serial and the network scale objects both exist on such a line, but only the one named
    // by balancaComunicacao is meant to be open, so only that one is tested.
    if (parametroPeriferico.balancaComunicacao == u"S" && ComPortBalanca && !ComPortBalanca->Connected())
        return tr("balança %1").arg(ComPortBalanca->Port);
    if (parametroPeriferico.balancaComunicacao == u"I" && ssClientBalanca && !ssClientBalanca->Active())
        return nomeBalancaRede();
    return {};
}

// Builds the scale list once; later calls return at once, which keeps the indexes and the pointers
// taken from it valid. Entries that are neither "S" nor "I" are not added and take up no index.
void TThreadLeitura::CriaListaBalanca() {
    if (m_listaCriada) return;
    m_listaCriada = true;
    const int empresa = m_dados.linha.value(QStringLiteral("codigo_empresa")).toInt();
    db::Query& lista = consulta(QStringLiteral("Q_ListaBalanca"));
    lista.close();
    lista.paramByName(QStringLiteral("CODIGO_EMPRESA")).setInteger(empresa);
    lista.paramByName(QStringLiteral("NOME_ESTACAO")).setText(NomeEstacao());
    lista.open();
    for (; !lista.eof(); lista.next()) {
        TParametrizacaoPeriferico copia;
        CarregaParametrizacaoPeriferico(empresa, NomeEstacao(),
                                        int(lista.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asInteger()),
                                        copia);
        if (copia.balancaComunicacao == u"S") {
            auto porta = std::make_unique<TComPort>();
            // The station's scales in the list's order: "balanca", "balanca2", ...
            const int serie = int(FListaDeBalanca.size()) + 1;
            // The number counts network scales too: in a list of "S", "I", "S" the first port is
            // recorded as "balanca" and the last, with two entries before it, as "balanca3".
            porta->trafego = {m_trafego,
                              serie == 1 ? QStringLiteral("balanca") : QStringLiteral("balanca%1").arg(serie)};
            FListaDeBalanca.push_back(std::move(porta));
        } else if (copia.balancaComunicacao == u"I") {
            // Keeps the scale's place in the indexes; the station's own network scale talks
            // through ssClientBalanca, not through this entry.
            FListaDeBalanca.push_back(std::make_unique<TClientSocket>());
        }
    }
}

// Returns a pointer the list still owns. The negative test has to come first, as -1 cast to size_t
// would become a huge number.
QObject* TThreadLeitura::BalancaDaLista(int indice) const {
    if (indice < 0 || size_t(indice) >= FListaDeBalanca.size()) {
        throw KorvaException(QStringLiteral("Índice da lista de balanças fora dos limites (%1)").arg(indice));
    }
    return FListaDeBalanca[size_t(indice)].get();
}

// Copies the loaded parameters into objBalanca, so both must exist before the call. Most numbers
// are narrowed to 16 bits on the way.
void TThreadLeitura::SetarConfiguracaoBalancaGenerica() {
    const TParametrizacaoPeriferico& p = parametroPeriferico;
    objBalanca->setPosicaoCaracterEstabilizacao(qint16(p.PosicoesInicioEstab));
    objBalanca->setCaracterPesoEstavel(p.CaracterEstab);
    objBalanca->setPosicaoInicioPeso(qint16(p.PosicoesInicioPeso));
    objBalanca->setTamanhoPeso(qint16(p.TamanhoString));
    objBalanca->setCasasDecimaisPeso(qint16(p.NumeroDecimais));
    objBalanca->setUtilizaEstabilizacaoBalanca(qint16(p.UtilizaEstabilizacaoBalanca));
    objBalanca->setQuantidadeVerificacoesPeso(qint16(p.QuantidadeVerificacaoPeso));
    objBalanca->setUtilizaProtocoloPrt1(p.protocoloBalancaPrix == 1);
    objBalanca->setTamanhoBuffer(qint16(p.TamanhoBuffer));
    objBalanca->setCaracterInicioString(p.CaracterInicio);
}

void TThreadLeitura::SetarConfiguracaoLeitor() {
    AbreLeitor(*ComPortLeitor, *DataPacketLeitor, parametroPeriferico);
}

// Opens the scale by its communication kind: "S" the serial port that INDICE points to, "I" the
// network socket. Any other value opens nothing. Each branch closes the other kind first, so only
// one of the two feeds the weighing.
void TThreadLeitura::SetarConfiguracaoBalanca() {
    const QString comunicacao = parametroPeriferico.balancaComunicacao;
    if (comunicacao == u"S") {
        FechaPeriferico(ssClientBalanca.get());
        db::Query& balanca = consulta(QStringLiteral("Q_Balanca"));
        auto* porta =
            qobject_cast<TComPort*>(BalancaDaLista(int(balanca.fieldByName(QStringLiteral("INDICE")).asInteger())));
        // The list mixes serial ports and sockets, so the cast gives null when INDICE points to a
        // network scale.
        if (!porta) throw KorvaException(QStringLiteral("A balança padrão da estação não é uma porta serial."));
        ComPortBalanca = porta;
        DataPacketBalanca->setComPort(porta);
        // Code 0 means no start character and must give an empty text, not a text holding one NUL.
        // Code 2, for example, gives the single character U+0002. The stop character below is
        // handled alike.
        DataPacketBalanca->StartString =
            parametroPeriferico.CaracterInicio == 0 ? QString() : QString(QChar(parametroPeriferico.CaracterInicio));
        DataPacketBalanca->StopString =
            parametroPeriferico.CaracterFim == 0 ? QString() : QString(QChar(parametroPeriferico.CaracterFim));
        // An open port is closed first, so that it is opened again with the parameters just
        // loaded.
        if (porta->Connected()) porta->Close();
        AbreBalanca(porta, parametroPeriferico);
        parametroPeriferico.id_parametro_balanca_item =
            balanca.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asFloat();
        DetectaPortaBalanca(parametroPeriferico, *porta);
    } else if (comunicacao == u"I") {
        // A network link that is already up is kept as it is, without closing or reconfirming it.
        if (ssClientBalanca->Active()) return;
        FechaPeriferico(ComPortBalanca);
        AbreBalanca(ssClientBalanca.get(), parametroPeriferico);
        m_balancaRedeConectada = ConfirmaConexao(*ssClientBalanca);
    }
}

void TThreadLeitura::FecharPerifericos() {
    pesagemAtiva = false;
    // Cleared before the closing, so an error raised by it goes to the monitor log and opens no
    // warning.
    m_balancaRedeConectada = false;
    FechaPeriferico(ComPortLeitor.get());
    FechaPeriferico(ComPortBalanca);
    FechaPeriferico(ssClientBalanca.get());
    FechaPeriferico(ssClientAutomatizacao.get());
    FechaPeriferico(ssServerAutomatizacao.get());
}

// Only asks for the stop and returns; the thread ends later. The flag goes up before the waking,
// as a waiter woken first would find nothing changed and sleep on.
void TThreadLeitura::Terminate() {
    requestInterruption();
    acordar();
}

void TThreadLeitura::SolicitarRenovacao() {
    m_renovar = true;
    acordar();
}

// Wakes both places where the thread may be waiting: the signal of the shared state and the timed
// wait of esperarParada.
void TThreadLeitura::acordar() {
    m_estado->sinal.notificar();
    // The flags change outside this mutex, so the lock is what prevents a missed wake-up: a waiter
    // that has just found no stop request holds it until it is really asleep, and only then can
    // the notification be sent.
    std::lock_guard lock(m_paradaMutex);
    m_parada.notify_all();
}

// Returns true as soon as a stop or renewal is asked for, also when that was so on entry, and
// false once the time has run out. Spurious wake-ups are absorbed by the condition.
bool TThreadLeitura::esperarParada(int milissegundos) {
    std::unique_lock lock(m_paradaMutex);
    return m_parada.wait_for(lock, std::chrono::milliseconds(milissegundos), [this] { return deveParar(); });
}

// The network scale's link carries no handler that hides its errors: a refused or dropped scale
// is told on the monitor log, and to the operator once the link had been up (a link that never
// came up is already told by the connection check).
void TThreadLeitura::ssClientBalancaError(const QString& mensagem) {
    const QString endereco = QStringLiteral("%1:%2").arg(ssClientBalanca->Host).arg(ssClientBalanca->Port);
    const QString texto = tr("Balança de rede \"%1\": %2").arg(endereco, mensagem);
    qWarning().noquote() << texto;
    if (m_objetoJanela) m_janela->Monitoragem(texto);
    if (!m_balancaRedeConectada) return;
    // Cleared before the warning is shown, so further errors from the same broken link reach only
    // the log.
    m_balancaRedeConectada = false;
    ui::warning(tr("Não foi possível abrir a porta de comunicação \"") + endereco + u'\r' + mensagem);
}

void TThreadLeitura::DesconectarThread() {
    if (vEsteira == u"Asuan") {
        desconectarTags();
    } else {
        FecharPerifericos();
    }
}

// Tells the outside that the next box may come: "Asuan" lines raise the ready tag through the
// window thread, the others change the status text. The tag write is queued, and ObterRetornoAsuan
// reads nothing until it has been carried out.
void TThreadLeitura::Aguardando() {
    // A line that is stopping awaits no box: the status stays "Parado" and the controller's ready
    // tag down.
    if (Terminated()) return;
    const QString esteira = vEsteira;
    if (esteira == u"Asuan") {
        escreverProntoNaJanela(QStringLiteral("1"));
        return;
    }
    const QString texto = esteira == u"Aplipack" ? tr("ERP Disponível - Aguardando Retorno Server Aplipack...")
                                                 : tr("ERP Disponível - Aguardando...");
    naJanela([texto](IJanelaEstacao& j) { j.AlterarProgresso(texto); });
}

void TThreadLeitura::guardarCaixaNaoGravada(const QString& causa) {
    // Before a frame has been formed FRetorno is empty, and the raw reading in hand is kept
    // instead.
    const QString quadro = FRetorno.isEmpty() ? m_leituraEmMaos : FRetorno;
    const QString arquivo = caixas_nao_gravadas::guardar(vLinhaProducao, quadro, vERRO, causa);
    // An empty file name means the local file failed too; the log and monitor line then carry the
    // frame itself.
    const QString texto = arquivo.isEmpty()
                              ? tr("Caixa não gravada no banco de dados nem no arquivo local: %1").arg(quadro)
                              : tr("Caixa não gravada no banco de dados; guardada em %1: %2").arg(arquivo, quadro);
    qWarning().noquote() << texto;
    naJanela([texto](IJanelaEstacao& j) { j.Monitoragem(texto); });
}

// Thread body. The window thread must not block waiting for it to end: run itself waits for that
// thread twice, and both would stand still for good.
void TThreadLeitura::run() {
    ++s_vivas;
    try {
        Execute();
    } catch (...) {
        // An error inside a pass ends the line: one record of the box as it stood, the window
        // stopped. A failure while writing that record is not caught again.
        m_estado->vErroThread = true;
        m_estado->vReiniciaThread = m_dados.reiniciaMarcado;
        QString texto;
        try {
            // Thrown again only to sort it by type; an exception not derived from std::exception
            // leaves texto empty, and the line is stopped all the same.
            std::rethrow_exception(std::current_exception());
        } catch (const std::exception& e) {
            texto = QString::fromUtf8(e.what());
        } catch (...) {
        }
        qWarning().noquote() << "reading thread stopped by an error:" << texto;
        naJanela([texto](IJanelaEstacao& j) { j.Monitoragem(QStringLiteral("Erro: ") + texto); });
        try {
            gravarProducaoAutomatica(vERRO, false, FNumeroCaixa.isEmpty());
        } catch (const std::exception& e) {
            qWarning().noquote() << "the error record was not written:" << e.what();
            m_bancoIndisponivel = true;
            // The box in hand is kept where the operator can find it.
            if (!FRetorno.isEmpty() || !m_leituraEmMaos.isEmpty()) guardarCaixaNaoGravada(texto + QStringLiteral(" / ") + QString::fromUtf8(e.what()));
        }
        ExecutaBotaoAtualizar();
    }
    pesagemAtiva = false;
    // The peripherals live on the window thread: close them there, waiting.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
            FecharPerifericos();
            // A line that ends by itself tells its controller too that no box is awaited.
            if (vEsteira == u"Asuan" && !m_tagsDesligadas) EscreverItemTag(TagWrite, 98, QStringLiteral("0"));
            // Comes last, because the tag write above needs the connection that this call closes.
            desconectarTags();
        },
        Qt::BlockingQueuedConnection);
    LiberarConsultas();
    // From here a line that ended by itself counts as stopped, just like one ended through
    // Terminate.
    requestInterruption();
    // The end handler runs on the window thread while this thread waits for it.
    QPointer<QObject> vivo = m_objetoJanela;
    IJanelaEstacao* janela = m_janela;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [vivo, janela, this] {
            // The handler may use the thread object freely: run has not returned yet, so finished
            // and the deletion tied to it are still to come.
            if (vivo) ui::guarded([&] { janela->ExecutarDepoisThread(this); });
        },
        Qt::BlockingQueuedConnection);
    // Lowered only after the end handler, so during that handler this thread still counts as
    // alive.
    --s_vivas;
}
