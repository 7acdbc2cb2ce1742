/*
 * Carries messages for the operator to one sink and turns escaped exceptions into such messages. A
 * request from a worker thread is handed to the application's thread and waited for;
 * handleException() ends in the same path unless a handler is installed. Sink and handler share
 * one state under a mutex, which is released before either is called.
 */
#include "Messages.h"

#include <cstdio>
#include <mutex>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include "platform/Text.h"

Q_LOGGING_CATEGORY(lcMessages, "korva.messages")

namespace ui {

namespace {

// Function-local: the module's load-time start-up may run before this file's globals exist.
struct State {
    ConsoleMessageSink console;
    std::mutex mutex;
    MessageSink* sink = nullptr;
    ExceptionHandler handler;
};

State& state() {
    static State s;
    return s;
}

QString kindName(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information: return QStringLiteral("informação");
        case MessageKind::Warning: return QStringLiteral("advertência");
        case MessageKind::Error: return QStringLiteral("erro");
        case MessageKind::Confirmation: return QStringLiteral("confirmação");
        case MessageKind::Standard: return QStringLiteral("mensagem");
    }
    return {};
}

}  // namespace

void installMessageSink(MessageSink* sink) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = sink;
}

// The pointer is used after the lock is gone, so an installed sink must outlive any message still
// being shown through it.
MessageSink* messageSink() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.sink ? s.sink : &s.console;
}

// The application's own thread calls the sink directly, since a blocking queued call to itself
// would never return. A worker must not hold a lock that thread needs, or both would wait forever.
Button showMessage(const MessageRequest& request) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return messageSink()->showMessage(request);
    // Stays the answer if the call cannot be delivered. The lambda may capture locals by reference
    // because this thread waits for it to finish.
    Button answer = request.defaultButton;
    QMetaObject::invokeMethod(
        app, [&] { answer = messageSink()->showMessage(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

void warning(const QString& text) {
    showMessage(
        {MessageKind::Warning, QCoreApplication::translate("Mensagens", ".:: Advertência ::."), text, false, Ok});
}

void error(const QString& text, const QString& caption) {
    showMessage({MessageKind::Error, caption.isEmpty() ? QCoreApplication::translate("Mensagens", "Erro") : caption,
                 text, false, Ok});
}

void information(const QString& text, const QString& caption) {
    showMessage({MessageKind::Information,
                 caption.isEmpty() ? QCoreApplication::translate("Mensagens", "Informação") : caption, text, false,
                 Ok});
}

Button ConsoleMessageSink::showMessage(const MessageRequest& request) {
    // All markers are filled in one pass, so a "%3" inside the caption stays as text.
    const QByteArray line =
        QStringLiteral("[%1] %2: %3\n").arg(kindName(request.kind), request.caption, request.text).toUtf8();
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
    return request.defaultButton;
}

void setExceptionHandler(ExceptionHandler handler) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.handler = std::move(handler);
}

// Needs a non-null exception pointer. SilentAbort derives from std::exception, so its catch must
// stand first.
void handleException(std::exception_ptr error) noexcept {
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const SilentAbort&) {
        return;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QCoreApplication::translate("Mensagens", "Erro desconhecido");
    }
    try {
        ExceptionHandler handler;
        {
            State& s = state();
            std::lock_guard lock(s.mutex);
            // Copied so that it runs unlocked: the mutex is not recursive, and a handler that
            // shows a message locks it again in messageSink().
            handler = s.handler;
        }
        if (handler) {
            handler(message);
        } else {
            ui::error(message);
        }
    } catch (...) {
        // The handler itself failed: say so on the console rather than lose the error.
        qCCritical(lcMessages) << "unhandled error:" << message;
    }
}

}  // namespace ui

void ExibeMensagemPadrao(const QString& texto, int tamanhoFonte, bool somErro) {
    ui::MessageRequest request;
    request.kind = ui::MessageKind::Standard;
    request.caption = QCoreApplication::translate("Mensagens", "Mensagem");
    request.text = AparaControle(texto);
    request.fontSize = tamanhoFonte;
    request.errorSound = somErro;
    ui::showMessage(request);
}
