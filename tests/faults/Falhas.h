#pragma once

// What the fault tests share: the demo plant and the real host (LinhaDemoTest), raw peers that
// put exact bytes on a link, and waits on the production records.
#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "LinhaDemo.h"

namespace {

/// A serial device end (the far side of a pseudo-terminal) written byte for byte.
class PontaSerial {
public:
    explicit PontaSerial(const QString& caminho) {
        m_fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    ~PontaSerial() {
        if (m_fd >= 0) ::close(m_fd);
    }
    PontaSerial(const PontaSerial&) = delete;
    PontaSerial& operator=(const PontaSerial&) = delete;
    bool aberta() const { return m_fd >= 0; }
    bool escrever(const QByteArray& dados) {
        qsizetype feito = 0;
        while (feito < dados.size()) {
            const ssize_t n = ::write(m_fd, dados.constData() + feito, size_t(dados.size() - feito));
            if (n <= 0) return false;
            feito += n;
        }
        return true;
    }

private:
    int m_fd = -1;
};

/// A raw TCP peer that the station connects to (the Aplipack server, a network scale).
class ServidorBruto {
public:
    ServidorBruto() { m_servidor.listen(QHostAddress::LocalHost); }
    quint16 porta() const { return m_servidor.serverPort(); }
    bool esperarCliente(int ms = kLimiteMs) {
        if (m_cliente) return true;
        if (!m_servidor.waitForNewConnection(ms)) return false;
        m_cliente = m_servidor.nextPendingConnection();
        m_cliente->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return true;
    }
    /// One write, pushed out at once: one segment on loopback when it fits.
    bool enviar(const QByteArray& dados) {
        if (!m_cliente) return false;
        m_cliente->write(dados);
        while (m_cliente->bytesToWrite() > 0)
            if (!m_cliente->waitForBytesWritten(5000)) return false;
        return true;
    }

private:
    QTcpServer m_servidor;
    QTcpSocket* m_cliente = nullptr;
};

/// A raw Torfresma peer: connects to the station's server socket and keeps what it answers.
class ClienteBruto {
public:
    bool conectar(quint16 porta, int ms = kLimiteMs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            m_socket.connectToHost(QHostAddress::LocalHost, porta);
            if (m_socket.waitForConnected(1000)) {
                m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
                return true;
            }
            m_socket.abort();
            QThread::msleep(100);
        }
        return false;
    }
    bool enviar(const QByteArray& dados) {
        m_socket.write(dados);
        while (m_socket.bytesToWrite() > 0)
            if (!m_socket.waitForBytesWritten(5000)) return false;
        return true;
    }
    /// Everything the station answered so far.
    QString respostas(int ms = 0) {
        if (ms > 0) m_socket.waitForReadyRead(ms);
        m_respostas += QString::fromLatin1(m_socket.readAll());
        return m_respostas;
    }

private:
    QTcpSocket m_socket;
    QString m_respostas;
};

class FalhasTest : public LinhaDemoTest {
protected:
    /// The highest production record so far (0 with none).
    qint64 ultimoRegistro() {
        return plant->scalar("select coalesce(max(id_producao_automatica), 0) from korva_pcp.producao_automatica")
            .toLongLong();
    }

    /// The records after `desde`: message | pre-label, oldest first.
    QStringList registrosApos(qint64 desde) {
        return plant->column(QStringLiteral("select mensagem_erro || '|' || coalesce(id_pre_etiqueta::text, '') "
                                            "from korva_pcp.producao_automatica where id_producao_automatica > %1 "
                                            "order by id_producao_automatica")
                                 .arg(desde));
    }

    /// Waits until a record after `desde` for the pre-label says "Gerado Lote Entrada".
    bool esperarRegistrada(qint64 desde, const QString& preEtiqueta, int ms = kLimiteMs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (registrosApos(desde).contains("Gerado Lote Entrada|" + preEtiqueta)) return true;
            QThread::msleep(100);
        }
        return false;
    }

    /// Waits until at least `minimo` records came after `desde` and then no new one for a while:
    /// the station has dealt with what it was sent.
    bool esperarCalma(qint64 desde, int minimo, int quietoMs = 1500, int ms = kLimiteMs) {
        QElapsedTimer t;
        t.start();
        QElapsedTimer quieto;
        quieto.start();
        qsizetype antes = -1;
        while (t.elapsed() < ms) {
            const qsizetype agora = registrosApos(desde).size();
            if (agora != antes) {
                antes = agora;
                quieto.restart();
            } else if (agora >= minimo && quieto.elapsed() >= quietoMs) {
                return true;
            }
            QThread::msleep(100);
        }
        return false;
    }

    /// Each box's pre-label is registered at most once, and no registered box has a failure of
    /// its own other than the label's.
    void semCaixaDuplicada() {
        EXPECT_EQ(plant->column("select id_pre_etiqueta::text from korva_pcp.producao_automatica "
                                "where id_lote_entrada is not null and mensagem_erro = 'Gerado Lote Entrada' "
                                "group by id_pre_etiqueta having count(*) > 1"),
                  QStringList{});
        EXPECT_EQ(plant->scalar("select count(*) from korva_pcp.lote_entrada").toInt(),
                  plant->scalar("select count(*) from korva_pcp.producao_automatica "
                                "where mensagem_erro = 'Gerado Lote Entrada'")
                      .toInt());
    }

    /// A pseudo-terminal pair: the station's end at `caminho`, the device's at `caminho`-sim.
    std::unique_ptr<Programa> parPty(const QString& caminho) {
        auto socat = std::make_unique<Programa>(
            "socat", QStringList{"pty,raw,echo=0,link=" + caminho, "pty,raw,echo=0,link=" + caminho + "-sim"});
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(caminho + "-sim") && t.elapsed() < 10000) QThread::msleep(20);
        return socat;
    }

    /// Labels go to a file of the label folder: these cases look at the records.
    void etiquetasEmArquivo() {
        plant->exec(QStringLiteral("update korva_pcp.parametro_balanca set porta_impressora_1 = '%1'")
                        .arg(m_pastaEtiquetas.filePath("etiquetas.zpl")));
        qputenv("KORVA_PASTA_ETIQUETAS", QFile::encodeName(m_pastaEtiquetas.path()));
    }

    QTemporaryDir m_pastaEtiquetas;

    /// The host with a short label pause, as the benches run it.
    Programa* hostRapido(int linha) {
        QProcessEnvironment env;
        env.insert("KORVA_PAUSA_ETIQUETA_MS", "50");
        return host(linha, false, env);
    }
};

}  // namespace
