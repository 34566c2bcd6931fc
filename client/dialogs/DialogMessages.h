// Message boxes of the client's dialogs, run through the modal-dialog service.
#pragma once

#include <QString>

class QWidget;

namespace lumara {

void DialogError(QWidget* parent, const QString& text);
void DialogInfo(QWidget* parent, const QString& text);
// A warning with OK and Cancel; true for OK.
bool DialogConfirm(QWidget* parent, const QString& text);

// What the user confirmed in a dialog did not reach the engine, and why.
enum class NotSent {
    ConnectionEnded, // the connection ended while the dialog was open (its views closed)
    NoAnswer,        // the engine did not answer the call (or it could not start)
    Refused,         // the engine refused it
};
QString NotSentText(NotSent why);

} // namespace lumara
