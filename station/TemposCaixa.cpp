/*
 * Measures how long a box took and, when KORVA_TEMPOS_CAIXA named a file that could be opened,
 * appends a line for it. iniciar notes the running statement counters and concluir writes the
 * differences, so concluir needs an iniciar before it. All instances share one file, whose mutex
 * keeps their lines whole.
 */
#include "TemposCaixa.h"

#include <cstdio>
#include <mutex>

#include <QByteArray>

#include "platform/db/Database.h"

namespace {

struct Arquivo {
    std::mutex mutex;
    std::FILE* f = nullptr;
};

Arquivo& arquivo() {
    static Arquivo a;
    static std::once_flag aberto;
    std::call_once(aberto, [] {
        const QByteArray caminho = qgetenv("KORVA_TEMPOS_CAIXA");
        if (!caminho.isEmpty()) a.f = std::fopen(caminho.constData(), "a");
    });
    return a;
}

}  // namespace

bool TemposCaixa::ativo() {
    return arquivo().f != nullptr;
}

void TemposCaixa::iniciar() {
    m_relogio.start();
    if (!ativo()) return;
    m_pausaUs = 0;
    m_impressoraUs = 0;
    m_comandosInicio = db::statementsOffWindowThread();
    m_bancoInicioNs = db::statementTimeOffWindowThreadNs();
}

qint64 TemposCaixa::concluir(const QString& esteira, bool ok) {
    if (!m_relogio.isValid()) return -1;
    const qint64 totalUs = m_relogio.nsecsElapsed() / 1000;
    // Stopping the clock makes a second concluir return -1 instead of writing the box twice.
    m_relogio.invalidate();
    if (!ativo()) return totalUs;
    const quint64 comandos = db::statementsOffWindowThread() - m_comandosInicio;
    const quint64 bancoUs = (db::statementTimeOffWindowThreadNs() - m_bancoInicioNs) / 1000;
    Arquivo& a = arquivo();
    std::lock_guard lock(a.mutex);
    std::fprintf(a.f, "%s;%s;%lld;%lld;%llu;%lld;%llu\n", esteira.toUtf8().constData(), ok ? "ok" : "erro",
                 static_cast<long long>(totalUs), static_cast<long long>(m_pausaUs),
                 static_cast<unsigned long long>(comandos), static_cast<long long>(m_impressoraUs),
                 static_cast<unsigned long long>(bancoUs));
    // Flushed per box, so finished lines survive a process that ends abruptly.
    std::fflush(a.f);
    return totalUs;
}
