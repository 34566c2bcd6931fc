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

} // namespace lumara
