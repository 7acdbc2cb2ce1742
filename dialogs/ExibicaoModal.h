#pragma once

#include <functional>

#include "platform/ui/Messages.h"

class QDialog;

namespace dialogs {

/// Shows a dialog modally and returns its result. Tests install one that looks at the dialog and
/// closes it instead of waiting for an operator.
using ModalRunner = std::function<int(QDialog& dialog)>;

/// Replaces how the module's modal windows are shown; an empty runner restores QDialog::exec().
void setModalRunner(ModalRunner runner);

/// True when the operator's messages go to real windows (not the console, not a test's recorder).
bool showsRealWindows();

/// Shows the dialog modally through the installed runner. Window thread.
int execModal(QDialog& dialog);

/// As execModal, for windows that exist for the operator only: while the operator's messages do
/// not go to real windows (the console sink of a screenless run, a test's recorder) the dialog is
/// not shown, the stand-in message goes to that sink instead, and the result is QDialog::Rejected.
/// An installed runner always gets the dialog.
int execModal(QDialog& dialog, const ui::MessageRequest& standIn);

}  // namespace dialogs
