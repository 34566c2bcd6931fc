// What the device editors share around their channel fields, built once: the
// module's name in bold, its type, its picture and the module-name field
// ("Modul - Bezeichnung"), the bound object's name, description, location and
// note fields, a HomeMatic channel's gateway and address fields,
// a row of buttons, and the status text with the Help and OK buttons at the bottom.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

class TExtInpEdt;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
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
// A picture widget of the editor's own stands in place of Image1 (then nullptr).
ModuleHead BuildModuleHead(QWidget* owner, QWidget* picture = nullptr);

struct ObjectFields {
    TExtInpEdt* ObjNamEdt; // at most 32 characters of the given character mode, reported to owner
    QLineEdit* ObjDescrEdt;
    QLineEdit* LocationEd;
    QPlainTextEdit* Memo1; // three lines high
};
// withNote false: no Memo1 (nullptr); BuildNoteField makes it where the editor has it.
ObjectFields BuildObjectFields(QWidget* owner, int nameMode, bool withNote = true);
QPlainTextEdit* BuildNoteField(QWidget* owner);

// A HomeMatic channel's gateway choice, the given gateways in it; it reports to owner's event filter.
QComboBox* BuildGatewayChoice(QWidget* owner, const QStringList& gateways);
struct AddressFields {
    QLineEdit* AdressEd;        // at most 32 characters, reported to owner's event filter
    QPushButton* ChangeAddrBt; // "Adresse ä&ndern"
    QHBoxLayout* row;          // the field with the button behind it, for the row "Adresse"
};
AddressFields BuildAddressFields(QWidget* owner);
// The buttons side by side (as the macro and visualisation page buttons), a stretch after them with stretchAfter.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons, bool stretchAfter = false);

struct EditorFoot {
    QLabel* status;    // the status text, framed
    QPushButton* HelpBtn;
    QPushButton* OKBtn;
};
// helpFirst: Help comes before OK in the focus chain.
EditorFoot BuildEditorFoot(QWidget* owner, bool helpFirst = false);
// The owner's layout: the head, the body, then the status text with the buttons
// (and a last button of the editor's own).
void StackEditor(QWidget* owner, QLayout* head, QLayout* body, const EditorFoot& foot, QWidget* lastButton = nullptr);

} // namespace quintor
