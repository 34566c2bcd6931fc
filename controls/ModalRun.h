// Every modal dialog of the window programs runs through ExecModal, so that a
// headless test can answer it instead of the user.
#pragma once

#include <functional>

class QDialog;

// The dialog's result: QDialog::exec(), or the answer of the installed hook.
int ExecModal(QDialog& dialog);

// The hook answers every modal dialog instead of exec(); empty restores exec().
using ModalHook = std::function<int(QDialog&)>;
void SetModalHook(ModalHook hook);
