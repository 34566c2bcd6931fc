// The "FHZ" and "BidCos" pages: the FHZ interface list and its editor, the states
// of the two interface programs and of the BidCoS service stand-in; the entries,
// programs and service are the FHZ part's (parts/FhzPart.h).

#include "config/hardware/HdwInterfacesF.h"
#include "config/hardware/parts/FhzPart.h"
#include "controls/OkCancel.h"

#include "common/DeviceCodes.h"
#include "config/model/ProjectModel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quintor {

namespace {

// Fills the FHZ and BidCoS pages of the hardware dialog and turns clicks there into calls on fhz_,
// which holds the entries and the programs. New or Edit opens the editor group, and its OK packs
// the fields into one TFhzEntry for fhz_->storeEntry. The position of a radio button in
// FHZInterfaceTypeRG is the type number that the address label, the code row and the stored entry
// share. The Show methods pair a panel's text and colour with the Start and Stop buttons allowed
// in that state. The two build methods have to run before the others, because they create the
// widgets these use.
void setPanel(QLabel* panel, const QString& text, const char* colour) {
    panel->setText(text);
    panel->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(colour)));
}

} // namespace

// Stacks three blocks: the list with its buttons, the editor, which starts hidden, and the program
// states. The Start, Stop and connection test buttons get no handler here; wireParts connects them
// straight to fhz_.
void THdwInterfacesF::buildFhzPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("FHZ - Interfaces"), page));
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    FHZInterfLB = new QListWidget(page);
    FHZInterfLB->setObjectName(QStringLiteral("FHZInterfLB"));
    row->addWidget(FHZInterfLB, 1);
    auto* buttons = new QVBoxLayout;
    row->addLayout(buttons);
    // Takes the member pointer by reference, so one call creates the button, stores it in the
    // class and puts it into the given layout.
    auto button = [&](QPushButton*& b, const QString& text, const char* name, QWidget* parent,
                      QBoxLayout* into) {
        b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        into->addWidget(b);
    };
    button(NewFHZBt, QStringLiteral("&Neu"), "NewFHZBt", page, buttons);
    button(EditFHZBt, QStringLiteral("&Bearbeiten"), "EditFHZBt", page, buttons);
    button(DeleteFHZBt, QStringLiteral("&Löschen"), "DeleteFHZBt", page, buttons);
    DeleteFHZBt->setAutoDefault(false); // Return never deletes
    button(TestFHZ2000ConnectiBt, QStringLiteral("FHZ2000 Verbindungsprüfung"), "TestFHZ2000ConnectiBt", page,
           buttons);
    buttons->addStretch();

    InputFHZPn = new QGroupBox(page);
    InputFHZPn->setObjectName(QStringLiteral("InputFHZPn"));
    auto* input = new QGridLayout(InputFHZPn);
    NameFHZIFEd = new QLineEdit(InputFHZPn);
    NameFHZIFEd->setObjectName(QStringLiteral("NameFHZIFEd"));
    AddrKindLb = new QLabel(QStringLiteral("Seriennummer"), InputFHZPn);
    AddrEd = new QLineEdit(InputFHZPn);
    AddrEd->setObjectName(QStringLiteral("AddrEd"));
    input->addWidget(new QLabel(QStringLiteral("Bezeichnung"), InputFHZPn), 0, 0);
    input->addWidget(NameFHZIFEd, 0, 1);
    input->addWidget(AddrKindLb, 1, 0);
    input->addWidget(AddrEd, 1, 1);
    auto* types = new QGroupBox(QStringLiteral("Interface - Typ"), InputFHZPn);
    auto* typeLayout = new QVBoxLayout(types);
    // The order fixes the type numbers 0, 1 and 2. checkedFhzType, FHZTypeChange and the code that
    // locks button 1 all index by position, so a text inserted in front would shift the type
    // handed to storeEntry.
    for (const char* text : {"FHZ2000 (Port 909)", "FHZ1xxxPC", "FHZ1300WLAN (Port991)"}) {
        auto* radio = new QRadioButton(QString::fromUtf8(text), types);
        typeLayout->addWidget(radio);
        FHZInterfaceTypeRG << radio;
        // toggled comes from the button switched off as well as from the one switched on. Reacting
        // only to the second gives one update per change, made when the new button is already
        // checked.
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on) FHZTypeChange();
        });
    }
    input->addWidget(types, 2, 0, 1, 2);
    FHZ1xxxPn = new QWidget(InputFHZPn);
    auto* code = new QHBoxLayout(FHZ1xxxPn);
    code->addWidget(new QLabel(QStringLiteral("FHT-Code"), FHZ1xxxPn));
    FHTCodeSE = new QSpinBox(FHZ1xxxPn);
    FHTCodeSE->setObjectName(QStringLiteral("FHTCodeSE"));
    // The spin box clamps setValue to this range too, so a code of 120 delivered through
    // fhtCodeRead would show as 99.
    FHTCodeSE->setRange(0, 99);
    code->addWidget(FHTCodeSE);
    input->addWidget(FHZ1xxxPn, 3, 0, 1, 2);
    const OkCancelRow inputButtons =
        BuildOkCancelRow(InputFHZPn, {.okFirst = true,
                                      .okName = QStringLiteral("InputFHZOKBt"),
                                      .cancelName = QStringLiteral("InputFHZCancelBt")});
    input->addLayout(inputButtons.layout, 4, 0, 1, 2);
    InputFHZPn->hide();
    layout->addWidget(InputFHZPn);

    FHZIFPn = new QWidget(page);
    auto* programs = new QGridLayout(FHZIFPn);
    programs->addWidget(new QLabel(QStringLiteral("FHZ2000-Software-Interface"), FHZIFPn), 0, 0);
    FHZ2000ServicePn = new QLabel(FHZIFPn);
    FHZ2000ServicePn->setObjectName(QStringLiteral("FHZ2000ServicePn"));
    FHZ2000ServicePn->setAlignment(Qt::AlignCenter);
    // Lets eventFilter see a double click on the panel, which asks for the program's state again.
    FHZ2000ServicePn->installEventFilter(this);
    programs->addWidget(FHZ2000ServicePn, 0, 1);
    StartFHZ2000Bt = new QPushButton(QStringLiteral("&Starten"), FHZIFPn);
    StartFHZ2000Bt->setObjectName(QStringLiteral("StartFHZ2000Bt"));
    StopFHZ2000Bt = new QPushButton(QStringLiteral("Sto&ppen"), FHZIFPn);
    StopFHZ2000Bt->setObjectName(QStringLiteral("StopFHZ2000Bt"));
    programs->addWidget(StartFHZ2000Bt, 0, 2);
    programs->addWidget(StopFHZ2000Bt, 0, 3);
    programs->addWidget(new QLabel(QStringLiteral("FHZ1xxx-Software-Interface"), FHZIFPn), 1, 0);
    FHZ1xxxServicePn = new QLabel(FHZIFPn);
    FHZ1xxxServicePn->setObjectName(QStringLiteral("FHZ1xxxServicePn"));
    FHZ1xxxServicePn->setAlignment(Qt::AlignCenter);
    programs->addWidget(FHZ1xxxServicePn, 1, 1);
    StartFHZ1xxxBt = new QPushButton(QStringLiteral("&Starten"), FHZIFPn);
    StartFHZ1xxxBt->setObjectName(QStringLiteral("StartFHZ1xxxBt"));
    StopFHZ1xxxBt = new QPushButton(QStringLiteral("Sto&ppen"), FHZIFPn);
    StopFHZ1xxxBt->setObjectName(QStringLiteral("StopFHZ1xxxBt"));
    programs->addWidget(StartFHZ1xxxBt, 1, 2);
    programs->addWidget(StopFHZ1xxxBt, 1, 3);
    auto* note = new QLabel(
        QStringLiteral("Die FHZ-Softwareschnittstellen werden automatisch gestartet und beenden, die "
                       "Option der manuellen Bedienung ist nur für spezielle Fälle und "
                       "Testzwecke vorgesehen."),
        FHZIFPn);
    note->setWordWrap(true);
    programs->addWidget(note, 2, 0, 1, 4);
    // Gives the panels a defined look before anything has been asked. The real states arrive later
    // through the signals of fhz_.
    ShowFhzLooking();
    layout->addWidget(FHZIFPn);
    layout->addStretch();

    connect(NewFHZBt, &QPushButton::clicked, this, &THdwInterfacesF::NewFHZBtClick);
    connect(EditFHZBt, &QPushButton::clicked, this, &THdwInterfacesF::EditFHZBtClick);
    // The slot takes no item and reads the current row itself, so a double click and the Edit
    // button follow the same path.
    connect(FHZInterfLB, &QListWidget::itemDoubleClicked, this, &THdwInterfacesF::EditFHZBtClick);
    connect(DeleteFHZBt, &QPushButton::clicked, this, &THdwInterfacesF::DeleteFHZBtClick);
    connect(inputButtons.ok, &QPushButton::clicked, this, &THdwInterfacesF::InputFHZOKBtClick);
    connect(inputButtons.cancel, &QPushButton::clicked, this, &THdwInterfacesF::InputFHZCancelBtClick);
    // editingFinished comes on Return and on loss of focus, not when code calls setText, so the
    // setText inside AddrEdExit does not start it again.
    connect(AddrEd, &QLineEdit::editingFinished, this, &THdwInterfacesF::AddrEdExit);
}

// Connects only the check box. Start, Stop and the configuration button are tied to fhz_ in
// wireParts.
void THdwInterfacesF::buildBidCosPage(QWidget* page) {
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("BidCoS-Service"), page), 0, 0);
    BicCosServicePn = new QLabel(page);
    BicCosServicePn->setObjectName(QStringLiteral("BicCosServicePn"));
    BicCosServicePn->setAlignment(Qt::AlignCenter);
    layout->addWidget(BicCosServicePn, 0, 1);
    StartBidCosBt = new QPushButton(QStringLiteral("&Starten"), page);
    StartBidCosBt->setObjectName(QStringLiteral("StartBidCosBt"));
    StopBidCosBt = new QPushButton(QStringLiteral("Sto&ppen"), page);
    StopBidCosBt->setObjectName(QStringLiteral("StopBidCosBt"));
    layout->addWidget(StartBidCosBt, 0, 2);
    layout->addWidget(StopBidCosBt, 0, 3);
    BidCosCfgBt = new QPushButton(QStringLiteral("BidCoS-Interfaces konfigurieren"), page);
    BidCosCfgBt->setObjectName(QStringLiteral("BidCosCfgBt"));
    layout->addWidget(BidCosCfgBt, 1, 0, 1, 2);
    DeactivateBidCosCB = new QCheckBox(QStringLiteral("BidCoS auf PC nicht benutzen"), page);
    DeactivateBidCosCB->setObjectName(QStringLiteral("DeactivateBidCosCB"));
    layout->addWidget(DeactivateBidCosCB, 2, 0, 1, 4);
    auto* note = new QLabel(
        QStringLiteral("Der BidCos-Service wird nur für HomeMatic-Interfaces (LAN und USB) benutzt, "
                       "nicht für andere Schnittstellen. FHZ-Schnittstellen müssen im Reiter FHZ "
                       "eingetragen werden."),
        page);
    note->setWordWrap(true);
    layout->addWidget(note, 3, 0, 1, 4);
    layout->setRowStretch(4, 1);
    // clicked stays silent when showEvent or CentTypeCBChange sets the box from code, so this
    // handler writes the model only for the user's own click.
    connect(DeactivateBidCosCB, &QCheckBox::clicked, this,
            [this] { model_.EinstData.DeactivateBidCos = DeactivateBidCosCB->isChecked(); });
}

// Rebuilds the list in the order of FHZInterfList, so a list row is also the index of its entry,
// which EditFHZBtClick relies on when it reads the name. The selection falls back to row 0; an
// empty list has no current row and currentRow then gives -1.
void THdwInterfacesF::fillFHZInterfLB() {
    FHZInterfLB->clear();
    FHZInterfLB->addItems(model_.FHZInterfList.texts());
    if (FHZInterfLB->count() > 0) FHZInterfLB->setCurrentRow(0);
    // Runs with each entriesChanged signal, so the New button follows every change the part
    // reports.
    NewFHZBt->setEnabled(fhz_->canAdd());
}

// The look between asking for the programs and getting the answer. All four buttons are off, so
// nothing can be started or stopped on a state not yet known; ShowFHZ2000State and
// ShowFHZ1xxxState then enable one button of each pair.
void THdwInterfacesF::ShowFhzLooking() {
    for (QLabel* panel : {FHZ2000ServicePn, FHZ1xxxServicePn})
        setPanel(panel, QStringLiteral("wird geprüft …"), "silver");
    for (QPushButton* button : {StartFHZ2000Bt, StopFHZ2000Bt, StartFHZ1xxxBt, StopFHZ1xxxBt})
        button->setEnabled(false);
}

// A running program without interfaces is a case of its own: runs with 0 gives yellow, runs with 2
// gives "verbunden (2)" in lime. When runs is false the count is ignored. Start and Stop are set
// as opposites, so one of them can be pressed in each state.
void THdwInterfacesF::ShowFHZ2000State(bool runs, int interfaces) {
    if (!runs)
        setPanel(FHZ2000ServicePn, QStringLiteral("nicht aktiv"), "red");
    else if (interfaces <= 0)
        setPanel(FHZ2000ServicePn, QStringLiteral("aktiv"), "yellow");
    else
        setPanel(FHZ2000ServicePn, QStringLiteral("verbunden (%1)").arg(interfaces), "lime");
    StartFHZ2000Bt->setEnabled(!runs);
    StopFHZ2000Bt->setEnabled(runs);
}

// Knows no interface count, so there is no yellow state between running and stopped as for the
// other program.
void THdwInterfacesF::ShowFHZ1xxxState(bool running) {
    setPanel(FHZ1xxxServicePn, running ? QStringLiteral("aktiv") : QStringLiteral("nicht aktiv"),
             running ? "lime" : "red");
    StartFHZ1xxxBt->setEnabled(!running);
    StopFHZ1xxxBt->setEnabled(running);
}

// Called by the bidCosState signal and also directly from showEvent. Stop must be enabled exactly
// while the service runs, because its enabled state is read back elsewhere as the running flag.
void THdwInterfacesF::ShowBidCosServiceState(bool running) {
    setPanel(BicCosServicePn, running ? QStringLiteral("aktiv") : QStringLiteral("nicht aktiv"),
             running ? "lime" : "red");
    StartBidCosBt->setEnabled(!running);
    StopBidCosBt->setEnabled(running);
}

// Gives the position of the checked radio button, or 0 when none is checked, so callers get a
// usable type number in either case.
int THdwInterfacesF::checkedFhzType() const {
    int checked = 0;
    for (int i = 0; i < FHZInterfaceTypeRG.size(); ++i)
        if (FHZInterfaceTypeRG[i]->isChecked()) checked = i;
    return checked;
}

// Runs from the radio buttons and as a plain call from New and Edit. In the second case sender()
// is no radio button, the cast gives null and indexOf gives -1; the loop then replaces this by the
// button that is really checked.
void THdwInterfacesF::FHZTypeChange() {
    const int type = static_cast<int>(FHZInterfaceTypeRG.indexOf(qobject_cast<QRadioButton*>(sender())));
    int checked = type;
    for (int i = 0; i < FHZInterfaceTypeRG.size(); ++i)
        if (FHZInterfaceTypeRG[i]->isChecked()) checked = i;
    static const char* const kinds[] = {"Seriennummer", "COM-Port (z.B. COM9)", "IP-Adresse"};
    // The bound keeps the index inside the three texts. If no button is checked, -1 becomes 0 and
    // the serial number label appears.
    AddrKindLb->setText(QString::fromUtf8(kinds[qBound(0, checked, 2)]));
    // Type 0 has no FHT code row; types 1 and 2 show it.
    FHZ1xxxPn->setVisible(checked > 0);
}

// Has FhzAddressTyped bring the typed address into its stored form. Only type 1, the COM port,
// passes 1; the serial number and the IP address both pass 0.
void THdwInterfacesF::AddrEdExit() {
    AddrEd->setText(FhzAddressTyped(AddrEd->text(), checkedFhzType() == 1 ? 1 : 0));
}

// The part decides whether another entry may be added. After a refusal New stays off until
// fillFHZInterfLB, showPage or a deletion asks canAdd again.
void THdwInterfacesF::NewFHZBtClick() {
    if (!fhz_->beginNew()) {
        NewFHZBt->setEnabled(false);
        return;
    }
    InputFHZPn->show();
    NameFHZIFEd->clear();
    AddrEd->clear();
    FHZInterfaceTypeRG[0]->setChecked(true);
    // setChecked raises toggled only if the button was not checked before. The direct call keeps
    // label and code row right when type 0 was still selected from the last time.
    FHZTypeChange();
    // Type 1 is offered only if no other entry has it. A new entry has no row yet, so -1 leaves
    // none out of the check.
    FHZInterfaceTypeRG[1]->setEnabled(!fhz_->has1xxxBesides(-1));
    NameFHZIFEd->setFocus();
}

void THdwInterfacesF::EditFHZBtClick() {
    const int row = FHZInterfLB->currentRow();
    const THdwInterface* entry = fhz_->beginEdit(row);
    // Null means the part has nothing to edit for this row, for example -1 in an empty list; the
    // editor then stays as it is.
    if (!entry) return;
    NameFHZIFEd->setText(model_.FHZInterfList.text(row));
    // An index outside 0 to 2 is clamped before it selects a radio button, so -1 becomes 0 and the
    // list is not read out of range.
    const int type = qBound(0, fhzInterfaceIndex(entry->IType), 2);
    FHZInterfaceTypeRG[type]->setChecked(true);
    FHZTypeChange();
    AddrEd->setText(entry->HdwAddr);
    InputFHZPn->show();
    // The entry's own row is left out of the check, so an entry of type 1 can keep its type while
    // it is edited.
    FHZInterfaceTypeRG[1]->setEnabled(!fhz_->has1xxxBesides(row));
    NameFHZIFEd->setFocus();
    // The dialog's OK is locked while an existing entry is open. InputFHZOKBtClick, once the entry
    // is accepted, and InputFHZCancelBtClick release it.
    OKBt->setEnabled(false);
    // Set before the question goes out: otherwise the code of the entry edited before would stay
    // on show, and an answer already delivered through fhtCodeRead would be overwritten with 0.
    FHTCodeSE->setValue(0);
    fhz_->askFhtCode(row);
}

// The typed name and address stay in the hidden fields; New clears them and Edit overwrites them
// the next time.
void THdwInterfacesF::InputFHZCancelBtClick() {
    InputFHZPn->hide();
    OKBt->setEnabled(true);
    fhz_->endEdit();
}

// Also called by OKBtClick while the editor is open. The address is brought into form first,
// because the entry below copies the field's text.
void THdwInterfacesF::InputFHZOKBtClick() {
    AddrEdExit();
    // Filled by position: name, address, type, FHT code, list row. A change in the order of
    // TFhzEntry's fields has to be followed here.
    const TFhzEntry entry{NameFHZIFEd->text(), AddrEd->text(), checkedFhzType(), FHTCodeSE->value(),
                          FHZInterfLB->currentRow()};
    if (!fhz_->storeEntry(entry)) return; // the editor stays open on a refused name
    if (!entry.name.trimmed().isEmpty()) {
        NameFHZIFEd->clear();
        AddrEd->clear();
    }
    InputFHZPn->hide();
    OKBt->setEnabled(true);
}

void THdwInterfacesF::DeleteFHZBtClick() {
    const int row = FHZInterfLB->currentRow();
    // A refused deletion leaves list, selection and buttons untouched.
    if (!fhz_->deleteEntry(row)) return;
    // Selects the entry that moved up into the freed row, or the new last one: after deleting row
    // 2 of three, two remain and row 1 is chosen. An emptied list gives -1, which selects nothing.
    FHZInterfLB->setCurrentRow(qMin(row, FHZInterfLB->count() - 1));
    if (fhz_->canAdd()) NewFHZBt->setEnabled(true);
}

} // namespace quintor
