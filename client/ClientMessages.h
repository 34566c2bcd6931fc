// The client's message boxes, run through the modal-dialog service.
#pragma once

#include "client/model/EngineReplies.h" // the texts of the engine's refusals

#include <QString>

class QWidget;

namespace lumara {

void ShowErrorMessage(QWidget* parent, const QString& text);
void ShowWarningMessage(QWidget* parent, const QString& text);
void ShowInfoMessage(QWidget* parent, const QString& text);
// A question with "Ja" and "Nein", "Nein" focused: true for "Ja".
bool AskYesNo(QWidget* parent, const QString& text);

} // namespace lumara
