/*
 * Sends modal dialogs through one replaceable runner, or QDialog::exec() when none is set, and can
 * post a message instead where no window would be seen.
 */
#include "ExibicaoModal.h"

#include <QDialog>

#include "MensagensOperador.h"

namespace dialogs {

namespace {

ModalRunner& runner() {
    // Built on first use, so it can be set during static initialisation.
    static ModalRunner r;
    return r;
}

}  // namespace

void setModalRunner(ModalRunner r) { runner() = std::move(r); }

bool showsRealWindows() { return dynamic_cast<ui::WidgetMessageSink*>(ui::messageSink()) != nullptr; }

int execModal(QDialog& dialog) {
    if (runner()) return runner()(dialog);
    return dialog.exec();
}

int execModal(QDialog& dialog, const ui::MessageRequest& standIn) {
    if (runner()) return runner()(dialog);
    // A modal window nobody can see would never be closed.
    if (!showsRealWindows()) {
        ui::showMessage(standIn);
        return QDialog::Rejected;
    }
    return dialog.exec();
}

}  // namespace dialogs
