// The "Gateways" page: the gateway list and its editor, the Hue key panel; the
// entries, tests and registration are the gateway part's (parts/GatewayPart.h).

#include "config/hardware/AddressValidator.h"
#include "config/hardware/HdwInterfacesF.h"
#include "config/hardware/parts/GatewayPart.h"
#include "controls/OkCancel.h"

#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

// Builds the gateway page and moves values between its editor and gateways_, which holds the
// entries. NewBtClick and EditBtClick open the editor and lock the list; EditOkBtClick and
// EditCancelBtClick unlock it. The type text drives the rest: InterfTypCBChange looks up its port
// and shows the panel that fits. OK packs the fields into a TGatewayEntry, and the result of
// storeEntry decides whether the editor closes. The Hue key has its own small panel whose OK
// passes the text to gateways_ separately.
void THdwInterfacesF::buildGatewayPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        new QLabel(QStringLiteral("Externe Zentrale und weitere Schnittstellen (z.B. CCUs)"), page));
    layout->addWidget(new QLabel(
        QStringLiteral("Keine einzelnen LAN-Interfaces, diese werden in der Zentrale definiert."), page));
    auto* row = new QHBoxLayout;
    layout->addLayout(row, 1);
    InterfLB = new QListWidget(page);
    InterfLB->setObjectName(QStringLiteral("InterfLB"));
    row->addWidget(InterfLB, 1);
    auto* buttons = new QVBoxLayout;
    row->addLayout(buttons);
    auto button = [&](QPushButton*& b, const QString& text, const char* name) {
        b = new QPushButton(text, page);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
    };
    button(NewBt, QStringLiteral("&Neu"), "NewBt");
    button(EditBt, QStringLiteral("&Bearbeiten"), "EditBt");
    button(DeleteBt, QStringLiteral("&Löschen"), "DeleteBt");
    DeleteBt->setAutoDefault(false); // Return never deletes
    button(TestConnectBt, QStringLiteral("&Verbindung testen"), "TestConnectBt");
    button(btEnoConfig, QStringLiteral("EnOcean Anlernmodus"), "btEnoConfig");
    // Stays hidden until a list entry is clicked for which chosenIsEnOcean is true; the handler in
    // wireParts shows it and hides it again for other entries.
    btEnoConfig->hide();
    buttons->addStretch();

    EditPn = new QGroupBox(page);
    EditPn->setObjectName(QStringLiteral("EditPn"));
    auto* edit = new QGridLayout(EditPn);
    InterfNameEd = new QLineEdit(EditPn);
    InterfNameEd->setObjectName(QStringLiteral("InterfNameEd"));
    InterfDescrEd = new QLineEdit(EditPn);
    InterfDescrEd->setObjectName(QStringLiteral("InterfDescrEd"));
    InterfIPAdrEd = new QLineEdit(EditPn);
    InterfIPAdrEd->setObjectName(QStringLiteral("InterfIPAdrEd"));
    // The field is the validator's parent and deletes it. With a validator set, editingFinished is
    // held back while the text is not acceptable, so the NormalizeIP handler below is not run on
    // half an address.
    InterfIPAdrEd->setValidator(new AddressValidator(true, InterfIPAdrEd));
    InterfTypCB = new QComboBox(EditPn);
    InterfTypCB->setObjectName(QStringLiteral("InterfTypCB"));
    edit->addWidget(new QLabel(QStringLiteral("Name"), EditPn), 0, 0);
    edit->addWidget(InterfNameEd, 0, 1);
    edit->addWidget(new QLabel(QStringLiteral("Beschreibung"), EditPn), 1, 0);
    edit->addWidget(InterfDescrEd, 1, 1);
    edit->addWidget(new QLabel(QStringLiteral("IP-Adresse"), EditPn), 2, 0);
    edit->addWidget(InterfIPAdrEd, 2, 1);
    edit->addWidget(new QLabel(QStringLiteral("Typ"), EditPn), 3, 0);
    edit->addWidget(InterfTypCB, 3, 1);
    pnGatewayCCU = new QWidget(EditPn);
    // A double click on this panel reaches eventFilter, which switches the port field on or off.
    pnGatewayCCU->installEventFilter(this);
    auto* ccu = new QHBoxLayout(pnGatewayCCU);
    ccu->addWidget(new QLabel(QStringLiteral("Port"), pnGatewayCCU));
    InterfPortEd = new QLineEdit(pnGatewayCCU);
    InterfPortEd->setObjectName(QStringLiteral("InterfPortEd"));
    ccu->addWidget(InterfPortEd);
    edit->addWidget(pnGatewayCCU, 4, 0, 1, 2);
    pnGatewayPH = new QWidget(EditPn);
    auto* hue = new QVBoxLayout(pnGatewayPH);
    lbHueHints = new QLabel(pnGatewayPH);
    lbHueHints->setObjectName(QStringLiteral("lbHueHints"));
    lbHueHints->setWordWrap(true);
    // A double click on the hint is the way to the key panel: eventFilter answers it with
    // showApiPanel.
    lbHueHints->installEventFilter(this);
    hue->addWidget(lbHueHints);
    PHGetUserkey = new QPushButton(QStringLiteral("Anmelden"), pnGatewayPH);
    PHGetUserkey->setObjectName(QStringLiteral("PHGetUserkey"));
    hue->addWidget(PHGetUserkey);
    pnAPI = new QWidget(pnGatewayPH);
    pnAPI->setObjectName(QStringLiteral("pnAPI"));
    auto* api = new QHBoxLayout(pnAPI);
    api->addWidget(new QLabel(QStringLiteral("Philips Hue Userkey"), pnAPI));
    edAPIKey = new QLineEdit(pnAPI);
    edAPIKey->setObjectName(QStringLiteral("edAPIKey"));
    // Shows the characters only while they are typed, so a key that showApiPanel loads into the
    // field appears masked.
    edAPIKey->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    api->addWidget(edAPIKey);
    auto* apiOk = new QPushButton(QStringLiteral("OK"), pnAPI);
    apiOk->setObjectName(QStringLiteral("btOKAPI"));
    auto* apiCancel = new QPushButton(QStringLiteral("Abbruch"), pnAPI);
    apiCancel->setObjectName(QStringLiteral("btCancelAPI"));
    api->addWidget(apiOk);
    api->addWidget(apiCancel);
    pnAPI->hide();
    hue->addWidget(pnAPI);
    edit->addWidget(pnGatewayPH, 5, 0, 1, 2);
    const OkCancelRow editButtons = BuildOkCancelRow(EditPn, {.okFirst = true,
                                                              .okName = QStringLiteral("EditOkBt"),
                                                              .cancelName = QStringLiteral("EditCanceBt"),
                                                              .cancelText = QStringLiteral("&Abbruch")});
    edit->addLayout(editButtons.layout, 6, 0, 1, 2);
    EditPn->hide();
    layout->addWidget(EditPn);

    connect(NewBt, &QPushButton::clicked, this, &THdwInterfacesF::NewBtClick);
    connect(EditBt, &QPushButton::clicked, this, &THdwInterfacesF::EditBtClick);
    connect(InterfLB, &QListWidget::itemDoubleClicked, this, &THdwInterfacesF::EditBtClick);
    connect(editButtons.ok, &QPushButton::clicked, this, &THdwInterfacesF::EditOkBtClick);
    connect(editButtons.cancel, &QPushButton::clicked, this, &THdwInterfacesF::EditCancelBtClick);
    // activated comes only from the user's choice, not from setCurrentIndex or addItems. Code that
    // sets the type therefore has to call InterfTypCBChange itself, as New, Edit and showEvent do.
    connect(InterfTypCB, &QComboBox::activated, this, &THdwInterfacesF::InterfTypCBChange);
    connect(InterfIPAdrEd, &QLineEdit::editingFinished, this,
            [this] { InterfIPAdrEd->setText(NormalizeIP(InterfIPAdrEd->text(), model_.prompts())); });
    connect(apiOk, &QPushButton::clicked, this, [this] {
        gateways_->setHueKey(edAPIKey->text());
        pnAPI->hide();
    });
    // Only hides the panel. The abandoned text is replaced by the part's key when showApiPanel
    // opens it again.
    connect(apiCancel, &QPushButton::clicked, pnAPI, &QWidget::hide);
}

// Keeps the row number across the rebuild, not the entry: after a deletion above it, the same row
// holds the next entry. A row beyond the new end is not restored, for example row 3 when three
// entries remain.
void THdwInterfacesF::fillInterfLB() {
    const int row = InterfLB->currentRow();
    InterfLB->clear();
    InterfLB->addItems(model_.HdwInterfList.texts());
    if (row >= 0 && row < InterfLB->count()) InterfLB->setCurrentRow(row);
}

// Both panels are hidden first, so changing from one type to another cannot leave the former
// type's fields open.
void THdwInterfacesF::InterfTypCBChange() {
    pnGatewayCCU->hide();
    pnGatewayPH->hide();
    const QString text = InterfTypCB->currentText();
    const QString port = GatewayTypePort(text);
    // With no port text for the type the method ends here: the port field keeps its content and
    // neither panel opens. An empty type box ends up here too if GatewayTypePort has nothing for
    // an empty text.
    if (port.isEmpty()) return;
    InterfPortEd->setText(port);
    if (GatewayTypeIsCcu(text)) pnGatewayCCU->show();
    if (GatewayTypeIsHue(text)) pnGatewayPH->show();
}

// Opens the editor on the first type with name, description and address empty. The port is not
// cleared here; InterfTypCBChange fills it from the type when that type has one.
void THdwInterfacesF::NewBtClick() {
    InterfNameEd->clear();
    InterfDescrEd->clear();
    InterfIPAdrEd->clear();
    pnGatewayCCU->hide();
    pnGatewayPH->hide();
    InterfTypCB->setCurrentIndex(0);
    gateways_->beginNew();
    EditPn->show();
    lbHueHints->setText(gateways_->hueHint());
    InterfTypCBChange();
    InterfNameEd->setFocus();
    // Locked so that the row reported by the setPick callback stays the same while the editor is
    // open.
    InterfLB->setEnabled(false);
}

// No row is passed: the part gets the list position through the callback that wireParts sets with
// setPick. Null means there is nothing to edit, and the page stays unchanged.
void THdwInterfacesF::EditBtClick() {
    const THdwInterface* entry = gateways_->beginEdit();
    if (!entry) return;
    // An entry with an empty Name takes the text of its list row, so the field does not open
    // blank.
    InterfNameEd->setText(entry->Name.isEmpty() ? InterfLB->currentItem()->text() : entry->Name);
    InterfDescrEd->setText(entry->Descr);
    InterfIPAdrEd->setText(entry->IPAdr);
    InterfPortEd->setText(QString::number(entry->IPPort));
    // One stored type can have several texts. The first one found in the box wins; if none is
    // there, index stays -1 and the box shows no choice.
    int index = -1;
    for (const QString& type : GatewayTypeNamesOf(entry->IType))
        if (index < 0) index = InterfTypCB->findText(type);
    InterfTypCB->setCurrentIndex(index);
    InterfLB->setEnabled(false);
    EditPn->show();
    InterfNameEd->setFocus();
    // Has to follow setCurrentIndex, because it reads the box's current text to choose the panel.
    InterfTypCBChange();
    lbHueHints->setText(gateways_->hueHint());
}

// Also called by OKBtClick when the editor is open. Stored closes the editor; BadPort leaves it
// open with the cursor in the port field; Refused leaves it open as it is.
void THdwInterfacesF::EditOkBtClick() {
    InterfLB->setEnabled(true);
    // Filled by position: name, description, address, type, port. With no type chosen, index -1,
    // the type is an empty text. The port goes over as typed, and the part judges it.
    const TGatewayEntry entry{InterfNameEd->text(), InterfDescrEd->text(), InterfIPAdrEd->text(),
                              InterfTypCB->currentIndex() >= 0 ? InterfTypCB->currentText() : QString(),
                              InterfPortEd->text()};
    switch (gateways_->storeEntry(entry)) {
    case THdwGatewayPart::Stored::Refused:
        break;
    case THdwGatewayPart::Stored::Stored:
        EditPn->hide();
        break;
    case THdwGatewayPart::Stored::BadPort:
        InterfPortEd->setFocus();
        break;
    }
}

// The typed texts stay in the hidden fields; the next New or Edit sets name, description and
// address afresh.
void THdwInterfacesF::EditCancelBtClick() {
    InterfLB->setEnabled(true);
    EditPn->hide();
}

// The key needs an entry it can belong to: a new one in the editor or one selected in the list.
// Without either the panel stays closed.
void THdwInterfacesF::showApiPanel() {
    if (!gateways_->editingNew() && !gateways_->selected()) return;
    edAPIKey->setText(gateways_->hueKey());
    pnAPI->show();
}

} // namespace quintor
