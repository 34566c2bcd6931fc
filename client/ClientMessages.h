// The client's message boxes, run through the modal-dialog service.
#pragma once

#include <QString>

class QWidget;

namespace lumara {

void ShowErrorMessage(QWidget* parent, const QString& text);
void ShowWarningMessage(QWidget* parent, const QString& text);
void ShowInfoMessage(QWidget* parent, const QString& text);

// The engine has no client slot left (or none the client accepts).
QString TooManyClientsText();
// The engine checked none of the tries made for one password (it is busy
// refusing guesses): no wrong password, the person may try again.
QString NotCheckedText();

} // namespace lumara
