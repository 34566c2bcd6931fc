// Message boxes of the client's dialogs, run through the modal-dialog service.
#pragma once

#include <QString>

class QWidget;

namespace lumara {

void DialogError(QWidget* parent, const QString& text);
void DialogInfo(QWidget* parent, const QString& text);
// A warning with OK and Cancel; true for OK.
bool DialogConfirm(QWidget* parent, const QString& text);

} // namespace lumara
