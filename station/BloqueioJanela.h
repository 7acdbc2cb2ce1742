#pragma once

#include <cstdio>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

/// How long the window thread goes without serving its events, for the benchmarks: with
/// KORVA_BLOQUEIO_JANELA naming a file, a timer on the window thread fires every 5 ms and each
/// firing appends a line to it:
///   t_ms;atraso_us
/// t_ms counts from the probe's start (the window's construction); atraso_us is how much later than
/// its interval the timer was served (the thread was busy or not scheduled). The timer starts at the
/// thread's first turn of its event loop, marked "servindo". Marks such as the line's start are
/// written as "t_ms;#name". Lines are buffered and written out every second and at the end. Without the
/// variable there is no probe.
class TBloqueioJanela : public QObject {
public:
    static constexpr int kIntervaloMs = 5;

    /// A probe owned by `dono` when KORVA_BLOQUEIO_JANELA names a file; otherwise none.
    static TBloqueioJanela* criarSeAtiva(QObject* dono);

    TBloqueioJanela(const QString& caminho, QObject* dono);
    ~TBloqueioJanela() override;

    void marcar(const char* nome);

private:
    void disparou();

    std::FILE* m_arquivo = nullptr;
    QTimer m_timer;
    QElapsedTimer m_relogio;
    qint64 m_ultimoNs = 0;
    qint64 m_gravadoNs = 0;
};
