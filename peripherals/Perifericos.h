#pragma once

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include "Trafego.h"

// The station's peripheral components: a serial port with its packet splitter, and the client
// and server sockets of the automation links and the network scale. They live on the window
// thread and deliver their events there.

enum class TStopBits { sbOne, sbOneAndHalf, sbTwo };
enum class TParidade { prNone, prEven, prOdd, prMark, prSpace };
enum class TFluxo { fcNone, fcHardware, fcSoftware };

/// A serial port: its settings are kept here and applied when it opens.
class TComPort : public QObject {
    Q_OBJECT
public:
    explicit TComPort(QObject* parent = nullptr);
    ~TComPort() override;

    QString Port;
    int BaudRate = 9600;
    int DataBits = 8;
    TStopBits StopBits = TStopBits::sbOne;
    TParidade Parity = TParidade::prNone;
    TFluxo FlowControl = TFluxo::fcNone;

    /// Opens the device; false with errorString() when it cannot.
    bool Open();
    void Close();
    bool Connected() const;
    void ClearBuffer(bool entrada, bool saida);
    /// Up to `maximo` characters already received, without waiting. A port with a listener (its
    /// packet splitter) hands every character to it, unless the port is held for reading.
    QByteArray ReadStr(int maximo);
    /// Waits up to `milissegundos` for characters to arrive.
    void AguardarDados(int milissegundos);
    /// While held, received characters stay in the port for ReadStr instead of going to the
    /// listener: a probe of the port sees what the device sends. Kept across Close and Open.
    void ReterParaLeitura(bool reter);
    bool RetidaParaLeitura() const { return m_retida; }
    /// PORT.INI: the settings in an INI file of our own layout.
    void StoreSettings(const QString& arquivo) const;
    void LoadSettings(const QString& arquivo);
    QString errorString() const { return m_erro; }

    /// The device path of a port name: "COMn" is the machine's n-th serial port (/dev/ttyS<n-1>,
    /// or KORVA_PORTAS_COM<n-1> when that setting names another prefix); a name holding "/" is a
    /// path already; any other name lives under /dev.
    static QString CaminhoDispositivo(const QString& nome);

    /// Where the bytes received are recorded (recording off: nowhere).
    traffic::Tap trafego;

signals:
    void dadosRecebidos(const QByteArray& dados);
    /// The open device went away (unplugged, its driver gone): the port is closed.
    void perdida(const QString& motivo);

private:
    void entregar();
    /// The open device has hung up: it is no longer there.
    bool desligada() const;

    std::unique_ptr<QSerialPort> m_porta;
    QString m_erro;
    bool m_retida = false;
};

/// Cuts a port's character stream into packets between a start and a stop string (neither kept),
/// holding at most 1,024 characters.
class TComDataPacket : public QObject {
    Q_OBJECT
public:
    explicit TComDataPacket(QObject* parent = nullptr);

    void setComPort(TComPort* porta);
    TComPort* ComPort() const { return m_porta; }
    QString StartString;
    QString StopString;
    static constexpr int MaxBufferSize = 1024;

    /// Feeds received characters; emits a packet for each complete one.
    void receber(const QString& texto);
    /// Characters held for a packet not yet complete; never more than MaxBufferSize.
    qsizetype Retidos() const { return m_buffer.size(); }

signals:
    void Packet(const QString& pacote);

private:
    QPointer<TComPort> m_porta;
    QMetaObject::Connection m_conexao;
    QString m_buffer;
};

/// A non-blocking TCP client: the Aplipack link and the network scale.
class TClientSocket : public QObject {
    Q_OBJECT
public:
    explicit TClientSocket(QObject* parent = nullptr);

    QString Host;
    quint16 Port = 0;
    bool Active() const;
    /// Starts connecting; Active() turns true once connected.
    void Open();
    void Close();
    /// Errors of the link are swallowed when set (the automation links); otherwise they are
    /// reported through erro().
    bool suprimirErros = true;
    traffic::Tap trafego;

signals:
    void lido(const QByteArray& dados);
    void erro(const QString& mensagem);
    /// The peer ended a connection that was up; never for Close().
    void desconectado();

private:
    QTcpSocket m_socket;
    bool m_fechando = false;
};

/// A non-blocking TCP server: the Torfresma link. Replies go to its first accepted connection.
/// It keeps one connection at a time (a new one replaces the old), and when it knows the
/// equipment's address it accepts no other.
class TServerSocket : public QObject {
    Q_OBJECT
public:
    explicit TServerSocket(QObject* parent = nullptr);

    quint16 Port = 0;
    /// The only peers accepted: the addresses of this host name or address; empty, any peer.
    void PermitirSomente(const QString& equipamento);
    bool Active() const { return m_servidor.isListening(); }
    bool Open();
    void Close();
    int ActiveConnections() const;
    /// Sends 8-bit text on the first accepted connection; false when none is connected.
    bool EnviarPrimeiraConexao(const QString& texto);
    traffic::Tap trafego;

signals:
    void clienteLeu(const QByteArray& dados);
    /// A peer that is not the equipment was closed.
    void conexaoRecusada(const QString& endereco);
    /// The equipment connected, or its connection ended (it hung up or was replaced).
    void conexaoAceita(const QString& endereco);
    void conexaoEncerrada(const QString& endereco);

private:
    bool permitido(const QHostAddress& endereco) const;

    QTcpServer m_servidor;
    QList<QPointer<QTcpSocket>> m_conexoes;
    QString m_equipamento;
    QList<QHostAddress> m_permitidos;
};
