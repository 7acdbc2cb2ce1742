/*
 * Shows a message request as a modal Qt box and maps the button pressed back to the caller's
 * answer; standard messages go to a window of their own.
 */
#include "MensagensOperador.h"

#include <QGuiApplication>
#include <QMessageBox>

#include "U_MensagemPadrao.h"

namespace ui {

Button WidgetMessageSink::showMessage(const MessageRequest& request) {
    if (request.kind == MessageKind::Standard) return showStandardMessageWindow(request);
    QMessageBox box;
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    switch (request.kind) {
        case MessageKind::Information: box.setIcon(QMessageBox::Information); break;
        case MessageKind::Warning: box.setIcon(QMessageBox::Warning); break;
        case MessageKind::Error: box.setIcon(QMessageBox::Critical); break;
        case MessageKind::Confirmation: box.setIcon(QMessageBox::Question); break;
        case MessageKind::Standard: break;
    }
    if (request.yesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // A default other than No falls to Yes.
        box.setDefaultButton(request.defaultButton == No ? QMessageBox::No : QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int answer = box.exec();
    if (answer == QMessageBox::Yes) return Yes;
    if (answer == QMessageBox::No) return No;
    // Ok covers the plain box, whose single button is also what closing it reports.
    return Ok;
}

void installDefaultMessageSink() {
    // Static, because installMessageSink is handed a bare pointer, which must stay valid after
    // this function returns.
    static WidgetMessageSink widgets;
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal") {
        installMessageSink(nullptr);
    } else {
        installMessageSink(&widgets);
    }
}

}  // namespace ui
