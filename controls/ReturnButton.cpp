/*
 * Takes the default role from the push buttons in the dialog's own window before giving it to the
 * chosen one; buttons in child windows keep theirs.
 */
#include "controls/ReturnButton.h"

#include <QDialog>
#include <QPushButton>

void SetReturnButton(QDialog& dialog, QPushButton* button) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        if (b->window() != &dialog) continue;
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    if (button) button->setDefault(true);
}
