/*
 * Connects the station to its equipment over serial ports and TCP and passes on what arrives as
 * signals. The serial port delivers raw bytes to whoever listens, and the packet splitter
 * subscribes to it and cuts the stream at start and stop strings. The client socket opens a
 * connection to equipment, while the server socket accepts one at a time, optionally from one
 * named machine. Received bytes are recorded in each object's traffic record before they are
 * passed on. Results of connecting and losses arrive later through the event loop, so callers must
 * not expect them on return.
 */
#include "Perifericos.h"

#include <poll.h>

#include <QCoreApplication>
#include <QHostInfo>
#include <QMetaMethod>
#include <QSettings>

namespace {

// The return after the switch covers a number outside the enumeration, and the overloads below do
// the same with their own neutral setting.
QSerialPort::StopBits paraQt(TStopBits s) {
    switch (s) {
        case TStopBits::sbOne: return QSerialPort::OneStop;
        case TStopBits::sbOneAndHalf: return QSerialPort::OneAndHalfStop;
        case TStopBits::sbTwo: return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

QSerialPort::Parity paraQt(TParidade p) {
    switch (p) {
        case TParidade::prNone: return QSerialPort::NoParity;
        case TParidade::prEven: return QSerialPort::EvenParity;
        case TParidade::prOdd: return QSerialPort::OddParity;
        case TParidade::prMark: return QSerialPort::MarkParity;
        case TParidade::prSpace: return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::FlowControl paraQt(TFluxo f) {
    switch (f) {
        case TFluxo::fcNone: return QSerialPort::NoFlowControl;
        case TFluxo::fcHardware: return QSerialPort::HardwareControl;
        case TFluxo::fcSoftware: return QSerialPort::SoftwareControl;
    }
    return QSerialPort::NoFlowControl;
}

}  // namespace

TComPort::TComPort(QObject* parent) : QObject(parent) {}

TComPort::~TComPort() { Close(); }

// "COM3" becomes number 3 - 1, hence /dev/ttyS2 with the default prefix. "ttyUSB0" becomes
// /dev/ttyUSB0, and a name containing a slash is used as it stands. "COM0" is no valid number and
// falls through to /dev/COM0.
QString TComPort::CaminhoDispositivo(const QString& nome) {
    const QString n = nome.trimmed();
    if (n.contains(u'/')) return n;
    if (n.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int numero = n.mid(3).toInt(&ok);
        if (ok && numero >= 1) {
            QString prefixo = qEnvironmentVariable("KORVA_PORTAS_COM");
            if (prefixo.isEmpty()) prefixo = QStringLiteral("/dev/ttyS");
            return prefixo + QString::number(numero - 1);
        }
    }
    return QStringLiteral("/dev/") + n;
}

// Starts from a new port object on each call, so calling it on an open port reopens it with the
// current fields. On failure the reason stays in m_erro and no port object remains.
bool TComPort::Open() {
    Close();
    m_erro.clear();
    m_porta = std::make_unique<QSerialPort>();
    m_porta->setPortName(CaminhoDispositivo(Port));
    if (!m_porta->open(QIODevice::ReadWrite)) {
        m_erro = m_porta->errorString();
        m_porta.reset();
        return false;
    }
    // Settings a device refuses (a pseudo-terminal has no parity) leave it as it is.
    m_porta->setBaudRate(BaudRate);
    m_porta->setDataBits(QSerialPort::DataBits(DataBits));
    m_porta->setStopBits(paraQt(StopBits));
    m_porta->setParity(paraQt(Parity));
    m_porta->setFlowControl(paraQt(FlowControl));
    // Clears the error a refused setting leaves. The handlers are connected only afterwards, so
    // such a refusal is not taken for a lost device.
    m_porta->clearError();
    connect(m_porta.get(), &QSerialPort::readyRead, this, &TComPort::entregar);
    connect(m_porta.get(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError erro) {
        // A device that is gone keeps failing: closed here, reopened by the line's renewal. An
        // unplugged device hangs its terminal up, and reads then end without data (a read error).
        if (erro != QSerialPort::ResourceError && erro != QSerialPort::ReadError) return;
        if (!desligada()) {
            // A read error while the terminal is still up needs no action, so the port stays open.
            if (erro == QSerialPort::ReadError) return;
            // A resource error is also what a read that finds nothing gives (EAGAIN), as when the
            // input was cleared between the port becoming readable and the read. The device is
            // still there, but the port may have stopped watching it: opened again at once.
            QMetaObject::invokeMethod(this, [this, porta = m_porta.get()] {
                // Queued because Open destroys the very port whose signal is running. The captured
                // pointer is compared, not dereferenced, so a port closed meanwhile is left alone.
                if (!porta || m_porta.get() != porta) return;
                if (!Open()) emit perdida(m_erro);
            }, Qt::QueuedConnection);
            return;
        }
        // The text is taken now, because the port object is gone once the queued call has closed
        // it.
        const QString motivo = erro == QSerialPort::ReadError
                                   ? QCoreApplication::translate("Perifericos", "dispositivo desligado")
                                   : m_porta->errorString();
        QMetaObject::invokeMethod(this, [this, porta = m_porta.get(), motivo] {
            if (!porta || m_porta.get() != porta) return;  // closed or reopened meanwhile
            Close();
            emit perdida(motivo);
        }, Qt::QueuedConnection);
    });
    return true;
}

// Bytes stay in the port while it is held or nobody listens to dadosRecebidos, so ReadStr can
// still fetch them.
void TComPort::entregar() {
    if (m_porta && !m_retida && m_porta->bytesAvailable() > 0 &&
        isSignalConnected(QMetaMethod::fromSignal(&TComPort::dadosRecebidos))) {
        const QByteArray dados = m_porta->readAll();
        trafego.received(dados);
        emit dadosRecebidos(dados);
    }
}

void TComPort::ReterParaLeitura(bool reter) {
    m_retida = reter;
    // What arrived while held goes to the listener now rather than with the next characters.
    if (!reter) entregar();
}

// A zero timeout makes poll return at once. Hang-up, error and invalid handle are reported without
// being asked for.
bool TComPort::desligada() const {
    if (!m_porta || !m_porta->isOpen()) return false;
    pollfd p{int(m_porta->handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// The handlers are disconnected first, so closing on purpose cannot trigger the lost-device path.
void TComPort::Close() {
    if (!m_porta) return;
    m_porta->disconnect(this);
    m_porta->close();
    m_porta.reset();
}

bool TComPort::Connected() const { return m_porta && m_porta->isOpen(); }

void TComPort::ClearBuffer(bool entrada, bool saida) {
    if (!m_porta) return;
    QSerialPort::Directions d;
    if (entrada) d |= QSerialPort::Input;
    if (saida) d |= QSerialPort::Output;
    m_porta->clear(d);
    if (entrada) m_porta->readAll();
}

// Takes up to maximo of the bytes already buffered and does not wait; call AguardarDados first to
// give them time to arrive.
QByteArray TComPort::ReadStr(int maximo) {
    if (!m_porta) return {};
    const QByteArray dados = m_porta->read(maximo);
    trafego.received(dados);
    return dados;
}

// Waiting is skipped when bytes are already buffered, since waitForReadyRead waits for new ones.
// It emits readyRead, so entregar would hand the bytes to a listener unless ReterParaLeitura(true)
// was called before.
void TComPort::AguardarDados(int milissegundos) {
    if (m_porta && m_porta->bytesAvailable() == 0) m_porta->waitForReadyRead(milissegundos);
}

// The enumerations are saved as their numbers, so reordering their members would change the
// meaning of existing files.
void TComPort::StoreSettings(const QString& arquivo) const {
    QSettings ini(arquivo, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("ComPort"));
    ini.setValue(QStringLiteral("Port"), Port);
    ini.setValue(QStringLiteral("BaudRate"), BaudRate);
    ini.setValue(QStringLiteral("DataBits"), DataBits);
    ini.setValue(QStringLiteral("StopBits"), int(StopBits));
    ini.setValue(QStringLiteral("Parity"), int(Parity));
    ini.setValue(QStringLiteral("FlowControl"), int(FlowControl));
    ini.endGroup();
    ini.sync();
}

// A missing key keeps the field's present value, and enumeration numbers are clamped: StopBits=7
// loads as 2, Parity=-1 as 0. An open port takes the new values at its next Open.
void TComPort::LoadSettings(const QString& arquivo) {
    QSettings ini(arquivo, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("ComPort"));
    Port = ini.value(QStringLiteral("Port"), Port).toString();
    BaudRate = ini.value(QStringLiteral("BaudRate"), BaudRate).toInt();
    DataBits = ini.value(QStringLiteral("DataBits"), DataBits).toInt();
    StopBits = TStopBits(qBound(0, ini.value(QStringLiteral("StopBits"), int(StopBits)).toInt(), 2));
    Parity = TParidade(qBound(0, ini.value(QStringLiteral("Parity"), int(Parity)).toInt(), 4));
    FlowControl = TFluxo(qBound(0, ini.value(QStringLiteral("FlowControl"), int(FlowControl)).toInt(), 2));
    ini.endGroup();
}

TComDataPacket::TComDataPacket(QObject* parent) : QObject(parent) {}

// The buffer is emptied so that half a packet from the old port is not joined to data from the new
// one. A null port just detaches.
void TComDataPacket::setComPort(TComPort* porta) {
    if (m_conexao) disconnect(m_conexao);
    m_porta = porta;
    m_buffer.clear();
    if (porta) {
        // Latin-1 maps each byte to one character, so positions in the buffer count bytes.
        m_conexao = connect(porta, &TComPort::dadosRecebidos, this,
                            [this](const QByteArray& dados) { receber(QString::fromLatin1(dados)); });
    }
}

// Packets may span several arrivals, and one arrival may hold several. With "<" and ">" as the
// strings, "x<12>y<3" emits "12" and leaves "<3" waiting for its end.
void TComDataPacket::receber(const QString& texto) {
    m_buffer += texto;
    for (;;) {
        if (!StartString.isEmpty()) {
            const qsizetype inicio = m_buffer.indexOf(StartString);
            if (inicio < 0) {
                // Nothing before a start string is ever a packet; keep only what may begin one.
                m_buffer = m_buffer.right(StartString.size() - 1);
                break;
            }
            m_buffer.remove(0, inicio);
        }
        const qsizetype corpo = StartString.size();
        if (!StopString.isEmpty()) {
            const qsizetype fim = m_buffer.indexOf(StopString, corpo);
            if (fim < 0) break;
            const QString pacote = m_buffer.mid(corpo, fim - corpo);
            // Cut from the buffer before the signal, so a listener that changes the buffer does
            // not meet the same packet again.
            m_buffer.remove(0, fim + StopString.size());
            emit Packet(pacote);
            continue;
        }
        if (!StartString.isEmpty()) {
            // Without a stop string a packet ends where the next one starts.
            const qsizetype proximo = m_buffer.indexOf(StartString, corpo);
            // With "#" alone, "#A#B" emits "A" and keeps "#B" until another "#" arrives, so the
            // last packet waits for its successor.
            if (proximo < 0) break;
            const QString pacote = m_buffer.mid(corpo, proximo - corpo);
            m_buffer.remove(0, proximo);
            emit Packet(pacote);
            continue;
        }
        // With neither string set, whatever has arrived is one packet.
        const QString pacote = m_buffer;
        m_buffer.clear();
        if (!pacote.isEmpty()) emit Packet(pacote);
        break;
    }
    // Limits an unfinished packet by dropping its oldest characters.
    if (m_buffer.size() > MaxBufferSize) m_buffer = m_buffer.right(MaxBufferSize);
}

TClientSocket::TClientSocket(QObject* parent) : QObject(parent) {
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray dados = m_socket.readAll();
        trafego.received(dados);
        emit lido(dados);
    });
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (!suprimirErros) emit erro(m_socket.errorString());
    });
    // Reports disconnections that Close did not cause; m_fechando is set while Close runs.
    connect(&m_socket, &QAbstractSocket::disconnected, this, [this] {
        if (!m_fechando) emit desconectado();
    });
}

bool TClientSocket::Active() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

// Drops an earlier connection or attempt and returns before the new one is made; Active turns true
// later, or the erro signal tells of a failure.
void TClientSocket::Open() {
    m_socket.abort();
    m_socket.connectToHost(Host, Port);
}

// The flag spans both calls because disconnected may be emitted from within either. The abort ends
// a connection that is still closing.
void TClientSocket::Close() {
    m_fechando = true;
    m_socket.disconnectFromHost();
    m_socket.abort();
    m_fechando = false;
}

TServerSocket::TServerSocket(QObject* parent) : QObject(parent) {
    connect(&m_servidor, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* conexao = m_servidor.nextPendingConnection()) {
            if (!permitido(conexao->peerAddress())) {
                // Read before the abort, which clears the peer address.
                const QString endereco = conexao->peerAddress().toString();
                conexao->abort();
                conexao->deleteLater();
                emit conexaoRecusada(endereco);
                continue;
            }
            // The equipment keeps one connection: a new one (it reconnected) replaces the old.
            for (const auto& antiga : std::as_const(m_conexoes)) {
                // Aborting a live connection emits its conexaoEncerrada here, ahead of
                // conexaoAceita for the new one.
                if (antiga) antiga->abort();
            }
            m_conexoes = {conexao};
            connect(conexao, &QTcpSocket::readyRead, this, [this, conexao] {
                const QByteArray dados = conexao->readAll();
                trafego.received(dados);
                emit clienteLeu(dados);
            });
            const QString endereco = conexao->peerAddress().toString();
            connect(conexao, &QTcpSocket::disconnected, this, [this, endereco] { emit conexaoEncerrada(endereco); });
            // The socket frees itself once disconnected, by deleteLater so that its running signal
            // can finish first.
            connect(conexao, &QTcpSocket::disconnected, conexao, &QObject::deleteLater);
            emit conexaoAceita(endereco);
        }
    });
}

// An empty text lifts the restriction. A host name is looked up now, blocking the caller, and its
// addresses stay fixed until the next call; if none is found, connections are refused.
void TServerSocket::PermitirSomente(const QString& equipamento) {
    m_equipamento = equipamento.trimmed();
    m_permitidos.clear();
    if (m_equipamento.isEmpty()) return;
    const QHostAddress endereco(m_equipamento);
    if (!endereco.isNull()) {
        m_permitidos.append(endereco);
    } else {
        m_permitidos = QHostInfo::fromName(m_equipamento).addresses();
    }
}

bool TServerSocket::permitido(const QHostAddress& endereco) const {
    if (m_equipamento.isEmpty()) return true;
    for (const QHostAddress& a : m_permitidos) {
        // A listener on both protocols may see an IPv4 client as a mapped IPv6 address, so the
        // comparison converts it first.
        if (a.isEqual(endereco, QHostAddress::ConvertV4MappedToIPv4)) return true;
    }
    return false;
}

// Returns false when the port cannot be listened on, for example because it is taken.
bool TServerSocket::Open() {
    Close();
    return m_servidor.listen(QHostAddress::Any, Port);
}

// The restriction from PermitirSomente is kept for the next Open.
void TServerSocket::Close() {
    for (const auto& c : m_conexoes) {
        if (c) c->abort();
    }
    m_conexoes.clear();
    m_servidor.close();
}

int TServerSocket::ActiveConnections() const {
    int n = 0;
    for (const auto& c : m_conexoes) n += (c && c->state() == QAbstractSocket::ConnectedState) ? 1 : 0;
    return n;
}

// Returning true means the text was handed to a connected socket, not that the equipment got it;
// false means nobody is connected and the text is dropped.
bool TServerSocket::EnviarPrimeiraConexao(const QString& texto) {
    for (const auto& c : m_conexoes) {
        if (c && c->state() == QAbstractSocket::ConnectedState) {
            const QByteArray dados = texto.toLatin1();
            c->write(dados);
            c->flush();
            trafego.sent(dados);
            return true;
        }
    }
    return false;
}
