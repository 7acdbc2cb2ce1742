#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

/// Upper bound for anything these tests wait for; reaching it means the test failed, not that it was slow.
constexpr int kGuardaMs = 30000;

/// Makes a child process get `sinal` when the test process ends, whatever way it ends.
void morrerComOPai(QProcess& processo, int sinal);

/// The virtual network label printer as a real process, storing labels in a folder of its own.
class ImpressoraVirtual {
public:
    /// Listens on a free loopback port; `opcoes` adds --recusar, --derrubar, --parada,
    /// --manter-conexao MS or --arquivo PATH (which replaces the TCP port). The labels go to
    /// `pasta`, or to a folder of its own when that is empty.
    explicit ImpressoraVirtual(const QStringList& opcoes = {}, const QString& pasta = {});
    ~ImpressoraVirtual();
    ImpressoraVirtual(const ImpressoraVirtual&) = delete;
    ImpressoraVirtual& operator=(const ImpressoraVirtual&) = delete;

    /// Empty when the printer is ready; otherwise what went wrong.
    QString erro() const { return m_erro; }
    int porta() const { return m_porta; }
    /// "127.0.0.1:N"
    QString endereco() const;

    /// The next `quantidade` labels not yet taken, in the order they were stored; fewer when the
    /// printer stopped or the guard ran out.
    QList<QByteArray> etiquetas(int quantidade);
    /// The labels stored so far and not yet taken.
    QList<QByteArray> etiquetasJaGravadas();
    /// Log lines that start with `prefixo`.
    QStringList linhas(const QString& prefixo);
    /// Sends a control line ("estado sem-papel", "estado-apos-etiqueta pronta") and waits until the
    /// printer has logged `confirmacao` once more; false when it did not.
    bool comandar(const QString& linha, const QString& confirmacao);
    /// Puts the printer into the state at once ("pronta", "sem-papel", ...).
    bool mudarEstado(const QString& estado) {
        return comandar(QStringLiteral("estado ") + estado, QStringLiteral("ESTADO ") + estado);
    }
    /// Stops the printer as Ctrl+C does; false when it did not end.
    bool parar();

private:
    void coletar();

    QTemporaryDir m_pasta;
    QProcess m_processo;
    QStringList m_linhas;
    QByteArray m_parcial;
    int m_tomadas = 0;
    int m_porta = 0;
    QString m_erro;
};
