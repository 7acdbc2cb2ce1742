/*
 * Decodes a Zebra printer's status answer and remembers, by address, which printers answer at all.
 * LerEstadoHostZebra cuts the received bytes into framed lines and turns single fields into flags,
 * which descricao puts into words. MonitorImpressoras is one shared object whose mutex guards the
 * map of modes, and it passes news on by signals emitted with the mutex released.
 */
#include "EstadoImpressora.h"

#include <QCoreApplication>
#include <QDebug>
#include <QList>
#include <QStringList>

namespace {

/// The fields of one STX…ETX line.
QList<QByteArray> campos(const QByteArray& linha) {
    return linha.split(',');
}

// Counts fields from 1; one beyond the end reads as empty and therefore as off. In "030,1,0" field
// 2 is on and field 3 is off.
bool ligado(const QList<QByteArray>& linha, int campo) {
    return linha.value(campo - 1).trimmed() == "1";
}

}  // namespace

QString EstadoHostZebra::descricao() const {
    QStringList falhas;
    if (semPapel) falhas << QCoreApplication::translate("EstadoImpressora", "sem papel");
    if (semRibbon) falhas << QCoreApplication::translate("EstadoImpressora", "sem ribbon");
    if (cabecaAberta) falhas << QCoreApplication::translate("EstadoImpressora", "cabeça de impressão aberta");
    if (pausada) falhas << QCoreApplication::translate("EstadoImpressora", "em pausa");
    if (bufferCheio) falhas << QCoreApplication::translate("EstadoImpressora", "buffer de recepção cheio");
    return falhas.join(QStringLiteral(", "));
}

std::optional<EstadoHostZebra> LerEstadoHostZebra(const QByteArray& resposta) {
    QList<QByteArray> linhas;
    qsizetype inicio = 0;
    // Bytes between an ETX and the next STX, such as line ends, are skipped. A partial answer
    // gives nothing, so a caller can read more and try again with the longer buffer.
    while (linhas.size() < 3) {
        const qsizetype stx = resposta.indexOf('\x02', inicio);
        if (stx < 0) return std::nullopt;
        const qsizetype etx = resposta.indexOf('\x03', stx + 1);
        if (etx < 0) return std::nullopt;
        linhas << resposta.mid(stx + 1, etx - stx - 1);
        inicio = etx + 1;
    }
    const QList<QByteArray> primeira = campos(linhas[0]);
    const QList<QByteArray> segunda = campos(linhas[1]);
    // Line 1 has 12 fields and line 2 has 11; fewer is not a ~HS answer.
    if (primeira.size() < 6 || segunda.size() < 4) return std::nullopt;
    // The third line only proves that the answer is complete; its fields are not used.
    EstadoHostZebra e;
    e.semPapel = ligado(primeira, 2);
    e.pausada = ligado(primeira, 3);
    e.bufferCheio = ligado(primeira, 6);
    e.cabecaAberta = ligado(segunda, 3);
    e.semRibbon = ligado(segunda, 4);
    return e;
}

MonitorImpressoras& MonitorImpressoras::instancia() {
    // Built on the first call, and as a QObject it belongs to the thread that makes that call.
    static MonitorImpressoras monitor;
    return monitor;
}

MonitorImpressoras::Modo MonitorImpressoras::modo(const QString& porta) const {
    const std::lock_guard trava(m_mutex);
    return m_modos.value(porta, Modo::Desconhecido);
}

void MonitorImpressoras::registrarResposta(const QString& porta) {
    const std::lock_guard trava(m_mutex);
    // Also replaces SemEstado, so a printer that answers late is asked from then on.
    m_modos.insert(porta, Modo::ComEstado);
}

void MonitorImpressoras::registrarSemEstado(const QString& porta) {
    {
        const std::lock_guard trava(m_mutex);
        // Checking and inserting under one lock makes the notice go out once even when two threads
        // report the same printer, and keeps a printer that has answered from being demoted.
        if (m_modos.value(porta, Modo::Desconhecido) != Modo::Desconhecido) return;
        m_modos.insert(porta, Modo::SemEstado);
    }
    const QString texto = tr("Impressora %1 não responde ao pedido de estado (~HS): as etiquetas seguem para ela "
                             "sem verificar se tem papel, ribbon ou cabeça fechada.")
                              .arg(porta);
    // Also where no station window shows it.
    qInfo().noquote() << texto;
    // Emitted outside the lock: a directly connected slot that calls modo() would otherwise block
    // on the same mutex.
    emit observacao(porta, texto);
}

void MonitorImpressoras::informar(const QString& porta, const QString& texto, bool pronta) {
    // Only passes the state on; nothing is stored, so a listener connected later does not get it.
    emit estadoAlterado(porta, texto, pronta);
}

void MonitorImpressoras::esquecer() {
    const std::lock_guard trava(m_mutex);
    m_modos.clear();
}
