// The client's message boxes, run through the modal-dialog service.
#pragma once

#include <QString>

class QWidget;

void ShowErrorMessage(QWidget* parent, const QString& text);
void ShowWarningMessage(QWidget* parent, const QString& text);
void ShowInfoMessage(QWidget* parent, const QString& text);
