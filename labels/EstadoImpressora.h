#pragma once

#include <mutex>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

/// What a Zebra printer's answer to ~HS says about the next label.
struct EstadoHostZebra {
    bool semPapel = false;
    bool pausada = false;
    bool bufferCheio = false;
    bool cabecaAberta = false;
    bool semRibbon = false;

    bool falha() const { return semPapel || pausada || bufferCheio || cabecaAberta || semRibbon; }
    /// The faults as the operator reads them, joined by commas; empty when there is none.
    QString descricao() const;
};

/// Reads the answer to ~HS: three lines, each STX, comma-separated fields, ETX. Answers nothing
/// while the third line has not arrived yet or when the fields are not those of ~HS.
std::optional<EstadoHostZebra> LerEstadoHostZebra(const QByteArray& resposta);

/// What the process has learnt of each network printer's status answers, by its address, and the
/// state each one last reported. Any thread; the signals reach the window thread queued.
class MonitorImpressoras : public QObject {
    Q_OBJECT
public:
    enum class Modo {
        Desconhecido,  ///< not asked yet
        ComEstado,     ///< answered ~HS at least once: silence is a fault
        SemEstado,     ///< never answered: a plain TCP sink, printed to without asking
    };

    static MonitorImpressoras& instancia();

    Modo modo(const QString& porta) const;
    /// The printer answered ~HS: from now on it must always answer.
    void registrarResposta(const QString& porta);
    /// The printer never answered ~HS: it is printed to without asking from now on. Announces it
    /// once, through `observacao`.
    void registrarSemEstado(const QString& porta);
    /// The state the printer reported (or its silence), for whoever shows it.
    void informar(const QString& porta, const QString& texto, bool pronta);

    /// Forgets every printer; for tests that reuse an address.
    void esquecer();

signals:
    void estadoAlterado(const QString& porta, const QString& texto, bool pronta);
    void observacao(const QString& porta, const QString& texto);

private:
    mutable std::mutex m_mutex;
    QHash<QString, Modo> m_modos;
};
