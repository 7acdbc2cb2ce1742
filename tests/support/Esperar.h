#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

/// Waits until `pred` holds, serving this thread's events meanwhile (windows, sockets and the
/// steps other threads queue to it). False when `ms` pass first.
template <typename Pred>
bool esperar(Pred pred, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}
