/*
 * Creates the widgets the device editors have in common and arranges them in layouts. The Build
 * functions return plain structs of pointers, while owner, as Qt parent, deletes the widgets. An
 * editor places the returned pieces in its own layouts and calls StackEditor last, which installs
 * the outer layout on owner and takes the head and body layouts into it. Object names are set so
 * that a widget can be found through its owner.
 */
#include "config/devedit/EditorHead.h"

#include "controls/ExtInpEdt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

ModuleHead BuildModuleHead(QWidget* owner, QWidget* picture) {
    ModuleHead head{};
    head.BezLb = new QLabel(owner);
    QFont bold = head.BezLb->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    head.BezLb->setFont(bold);
    head.ModTypLb = new QLabel(owner);
    // Without a picture from the caller, the parameter is redirected to the new label, so the grid
    // below places one or the other with the same line. Otherwise Image1 stays nullptr from the
    // value initialisation.
    if (!picture) {
        head.Image1 = new QLabel(owner);
        head.Image1->setFixedSize(120, 90);
        picture = head.Image1;
    }
    head.ModNamEdt = new QLineEdit(owner);
    head.ModNamEdt->setObjectName(u"ModNamEdt"_s);
    head.modNamLb = new QLabel(u"Modul - Bezeichnung"_s, owner);
    head.layout = new QGridLayout;
    head.layout->addWidget(head.BezLb, 0, 0, 1, 2);
    head.layout->addWidget(head.ModTypLb, 1, 0, 1, 2);
    // Row 0, column 2, three rows high: the picture stands beside the name, the type and the name
    // field.
    head.layout->addWidget(picture, 0, 2, 3, 1);
    head.layout->addWidget(head.modNamLb, 2, 0);
    head.layout->addWidget(head.ModNamEdt, 2, 1);
    return head;
}

ObjectFields BuildObjectFields(QWidget* owner, int nameMode, bool withNote) {
    // The braces null every pointer, which is what makes Memo1 nullptr when withNote is false.
    ObjectFields fields{};
    fields.ObjNamEdt = new TExtInpEdt(owner);
    fields.ObjNamEdt->setObjectName(u"ObjNamEdt"_s);
    fields.ObjNamEdt->Init(1, 32, nameMode, 1);
    fields.ObjDescrEdt = new QLineEdit(owner);
    fields.ObjDescrEdt->setObjectName(u"ObjDescrEdt"_s);
    fields.LocationEd = new QLineEdit(owner);
    fields.LocationEd->setObjectName(u"LocationEd"_s);
    if (withNote) fields.Memo1 = BuildNoteField(owner);
    return fields;
}

QPlainTextEdit* BuildNoteField(QWidget* owner) {
    auto* note = new QPlainTextEdit(owner);
    note->setObjectName(u"Memo1"_s);
    note->setMaximumHeight(60);
    return note;
}

QComboBox* BuildGatewayChoice(QWidget* owner, const QStringList& gateways) {
    auto* choice = new QComboBox(owner);
    choice->setObjectName(u"InterfCB"_s);
    // The owner's eventFilter sees the events of the box before the box does, so owner must handle
    // or pass on what it receives there.
    choice->installEventFilter(owner);
    choice->addItems(gateways);
    return choice;
}

AddressFields BuildAddressFields(QWidget* owner) {
    AddressFields fields{};
    fields.AdressEd = new QLineEdit(owner);
    fields.AdressEd->setObjectName(u"AdressEd"_s);
    fields.AdressEd->setMaxLength(32);
    fields.AdressEd->installEventFilter(owner);
    fields.ChangeAddrBt = new QPushButton(u"Adresse ä&ndern"_s, owner);
    fields.ChangeAddrBt->setObjectName(u"ChangeAddrBt"_s);
    fields.row = ButtonRow({fields.AdressEd, fields.ChangeAddrBt});
    return fields;
}

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons, bool stretchAfter) {
    auto* row = new QHBoxLayout;
    for (QWidget* button : buttons)
        row->addWidget(button);
    if (stretchAfter) row->addStretch();
    return row;
}

// Qt's default tab order follows the order in which sibling widgets are created, so the place
// where HelpBtn is constructed decides the focus chain. On screen StackEditor puts Help before OK
// either way.
EditorFoot BuildEditorFoot(QWidget* owner, bool helpFirst) {
    EditorFoot foot{};
    if (helpFirst) foot.HelpBtn = new QPushButton(u"Hilfe"_s, owner);
    foot.OKBtn = new QPushButton(u"&OK"_s, owner);
    foot.OKBtn->setObjectName(u"OKBtn"_s);
    if (!helpFirst) foot.HelpBtn = new QPushButton(u"Hilfe"_s, owner);
    foot.status = new QLabel(owner);
    foot.status->setObjectName(u"StatusBar"_s);
    foot.status->setFrameShape(QFrame::StyledPanel);
    return foot;
}

void StackEditor(QWidget* owner, QLayout* head, QLayout* body, const EditorFoot& foot, QWidget* lastButton) {
    auto* bottom = new QHBoxLayout;
    // Stretch factor 1 gives the status text the spare width and keeps the buttons at the right
    // edge.
    bottom->addWidget(foot.status, 1);
    bottom->addWidget(foot.HelpBtn);
    bottom->addWidget(foot.OKBtn);
    if (lastButton) bottom->addWidget(lastButton);
    // Constructing the layout with owner installs it there; a widget holds one top-level layout,
    // so this runs once per editor.
    auto* layout = new QVBoxLayout(owner);
    layout->addLayout(head);
    layout->addLayout(body);
    layout->addLayout(bottom);
}

} // namespace quintor
