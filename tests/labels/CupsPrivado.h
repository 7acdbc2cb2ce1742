#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

/// A private CUPS scheduler for one test program: its own folders, reached only through its own
/// socket, with one raw queue "zpl" that sends to `dispositivo` (socket://HOST:PORT) and is the
/// default destination. The program's CUPS clients and the tools it runs talk to it while it lives.
class CupsPrivado {
public:
    explicit CupsPrivado(const QString& dispositivo);
    ~CupsPrivado();
    CupsPrivado(const CupsPrivado&) = delete;
    CupsPrivado& operator=(const CupsPrivado&) = delete;

    /// Empty when the scheduler is up with its queue; otherwise what went wrong.
    QString erro() const { return m_erro; }
    QString socket() const { return m_pasta.filePath(QStringLiteral("cups.sock")); }
    /// Waits until the queue has no job left to do; false when one stays there.
    bool filaEsvazia() const;

private:
    bool iniciar(const QString& dispositivo);
    bool executar(const QString& programa, const QStringList& args);

    QTemporaryDir m_pasta;
    QProcess m_cupsd;
    QString m_erro;
    QByteArray m_servidorAnterior;
};
