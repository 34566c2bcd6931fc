// Which button Return presses in a dialog: the one the dialog names (its OK), or
// none, wherever the focus is; a control that takes Return itself (a memo, an open
// list) keeps it. No other push button becomes the default when it gets the focus,
// so Return in a field next to an action button never runs that action.
#pragma once

class QDialog;
class QPushButton;

// Call once the dialog's buttons are made; button null: Return presses nothing.
void SetReturnButton(QDialog& dialog, QPushButton* button);
