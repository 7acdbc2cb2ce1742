#include "BloqueioJanela.h"

#include <QFile>

TBloqueioJanela* TBloqueioJanela::criarSeAtiva(QObject* dono) {
    const QString caminho = qEnvironmentVariable("KORVA_BLOQUEIO_JANELA");
    if (caminho.isEmpty()) return nullptr;
    return new TBloqueioJanela(caminho, dono);
}

TBloqueioJanela::TBloqueioJanela(const QString& caminho, QObject* dono) : QObject(dono) {
    m_arquivo = std::fopen(QFile::encodeName(caminho).constData(), "a");
    if (!m_arquivo) return;
    // Whole seconds of samples per write: the probe itself should not block the thread it measures.
    std::setvbuf(m_arquivo, nullptr, _IOFBF, 1 << 16);
    m_relogio.start();
    // A precise timer: a coarse one may fire up to 5% of its interval early or late by design.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kIntervaloMs);
    connect(&m_timer, &QTimer::timeout, this, &TBloqueioJanela::disparou);
    // Lateness counts from the thread's first turn of its event loop: until then it is building and
    // opening the window (marked "servindo", the opening's length), not holding back events.
    QTimer::singleShot(0, this, [this] {
        marcar("servindo");
        m_ultimoNs = m_relogio.nsecsElapsed();
        m_timer.start();
    });
}

TBloqueioJanela::~TBloqueioJanela() {
    if (!m_arquivo) return;
    marcar("fim");
    std::fclose(m_arquivo);
}

void TBloqueioJanela::marcar(const char* nome) {
    if (!m_arquivo) return;
    std::fprintf(m_arquivo, "%lld;#%s\n", static_cast<long long>(m_relogio.elapsed()), nome);
    std::fflush(m_arquivo);
    m_gravadoNs = m_relogio.nsecsElapsed();
}

void TBloqueioJanela::disparou() {
    const qint64 agora = m_relogio.nsecsElapsed();
    const qint64 atrasoUs = qMax<qint64>(0, (agora - m_ultimoNs) / 1000 - kIntervaloMs * 1000);
    m_ultimoNs = agora;
    std::fprintf(m_arquivo, "%lld;%lld\n", static_cast<long long>(agora / 1000000), static_cast<long long>(atrasoUs));
    if (agora - m_gravadoNs >= 1000000000) {
        std::fflush(m_arquivo);
        m_gravadoNs = agora;
    }
}
