#pragma once

#include <exception>
#include <functional>

#include <QString>

namespace ui {

/// Standard is the large always-on-top message of worker threads (font size and error sound).
enum class MessageKind { Information, Warning, Error, Confirmation, Standard };

/// Answers, numbered as the original message boxes numbered them.
enum Button { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct MessageRequest {
    MessageKind kind = MessageKind::Information;
    QString caption;
    QString text;
    bool yesNo = false;       ///< Yes/No instead of a single OK
    Button defaultButton = Ok;
    int fontSize = 0;         ///< Standard messages: the text's size in points
    bool errorSound = false;  ///< Standard messages: play the error sound
};

/// Where the operator's messages go: real dialogs, the console, or a test's recorder.
/// Always called on the window thread.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual Button showMessage(const MessageRequest& request) = 0;
};

/// Installs the sink (not owned); nullptr restores the console sink.
void installMessageSink(MessageSink* sink);
MessageSink* messageSink();

/// Shows a message from any thread: a worker waits until the window thread has shown it.
Button showMessage(const MessageRequest& request);

/// ".:: Advertência ::." box with OK, as the peripheral routines show.
void warning(const QString& text);
/// An empty caption reads "Erro" in the active language.
void error(const QString& text, const QString& caption = QString());
/// An empty caption reads "Informação" in the active language.
void information(const QString& text, const QString& caption = QString());

/// Writes each message to standard error and answers with its default button.
class ConsoleMessageSink : public MessageSink {
public:
    Button showMessage(const MessageRequest& request) override;
};

/// Raised to leave a handler without any message (the platform's silent abort).
struct SilentAbort : std::exception {
    const char* what() const noexcept override { return "abort"; }
};

/// Receives the message of every error that escapes an event handler.
using ExceptionHandler = std::function<void(const QString& message)>;

/// Installs the module's handler; an empty one restores the plain error box.
void setExceptionHandler(ExceptionHandler handler);

/// Hands an escaping error to the module's handler; never throws. SilentAbort is dropped.
void handleException(std::exception_ptr error) noexcept;

/// Runs f, routing anything it throws to handleException: no exception reaches Qt's event loop.
template <typename F>
void guarded(F&& f) noexcept {
    try {
        f();
    } catch (...) {
        handleException(std::current_exception());
    }
}

}  // namespace ui

/// The large always-on-top message of worker threads, with a font size and the error sound; any
/// thread, waiting until the operator has closed it.
void ExibeMensagemPadrao(const QString& texto, int tamanhoFonte, bool somErro);
