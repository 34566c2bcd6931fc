// What the device editors share around their channel fields, built once: the
// module's name in bold, its type, its picture and the module-name field
// ("Modul - Bezeichnung"), the bound object's name, description, location and
// note fields, and the status text with the Help and OK buttons at the bottom.
#pragma once

#include <QString>

class TExtInpEdt;
class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quintor {

struct ModuleHead {
    QLabel* BezLb;     // the module's name, bold
    QLabel* ModTypLb;  // the module's type
    QLabel* Image1;    // the module's picture, 120 x 90
    QLineEdit* ModNamEdt;
    QLabel* modNamLb;  // "Modul - Bezeichnung"
    QGridLayout* layout; // name and type on the left, the picture on the right, the name field below
};
// The module's head; its layout is created when addLayout() of the window's layout takes it.
ModuleHead BuildModuleHead(QWidget* owner);

struct ObjectFields {
    TExtInpEdt* ObjNamEdt; // at most 32 characters of the given character mode, reported to owner
    QLineEdit* ObjDescrEdt;
    QLineEdit* LocationEd;
    QPlainTextEdit* Memo1; // three lines high
};
ObjectFields BuildObjectFields(QWidget* owner, int nameMode);

struct EditorFoot {
    QLabel* status;    // the status text, framed
    QPushButton* HelpBtn;
    QPushButton* OKBtn;
};
EditorFoot BuildEditorFoot(QWidget* owner);
// The owner's layout: the head, the body, then the status text with the buttons.
void StackEditor(QWidget* owner, QLayout* head, QLayout* body, const EditorFoot& foot);

} // namespace quintor
