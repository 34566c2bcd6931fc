// The window: its pages and the wiring of the parts below it; the central and
// own-address pages.

#include "config/hardware/HdwInterfacesF.h"
#include "config/hardware/AddressValidator.h"
#include "config/hardware/parts/FhzPart.h"
#include "config/hardware/parts/GatewayPart.h"

#include "common/qt/QtNumbers.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "config/peers/InterfacePrograms.h"
#include "config/peers/PeerService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <tuple>

namespace quintor {

namespace {

// Builds the dialog, connects its widgets with the parts behind them and moves the central's
// settings between the fields and model_.EinstData. The constructor creates the pages once,
// showEvent loads the fields, and closing stores them through FormClose. Work on peers and
// programs runs through calls_, fhz_ and gateways_, whose signals wireParts turns into panel
// states, list refills and messages. The type text "PC" decides which panels, pages and paths
// apply. settingUp_ marks changes of the type box made by code, so that they are not handled like
// the user's.
void setPanel(QLabel* panel, const QString& text, const char* colour) {
    panel->setText(text);
    panel->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(colour)));
}

// One central type: its text in the type box, the folder put into both path fields, and whether
// the user may change it. The name must match the box text exactly, because applyCentralTypePaths
// compares the two.
struct CentralType {
    const char* name;
    const char* path;
    bool editable;
};
// "PC" takes the data folder; an unknown type falls back to "CCU2".
constexpr CentralType kCentralTypes[] = {
    {"Zeph-Box", "/var/datadisk/", false}, {"Orvendel", "/media/pi/", true},
    {"CCU1", "/var/datadisk/", false},     {"CCU2", "/media/sd-mmcblk0/", true},
    {"CCU3/RM", "/media/usb0/", true},
};

// Sets value to 0 when the text is no number and returns false. A caller that wants to keep an old
// setting must test the result before using value.
bool toInt(const QString& text, int& value) {
    const auto v = ParseIntText(text);
    value = v.value_or(0);
    return v.has_value();
}

} // namespace

// The parts get the dialog as parent and are deleted with it. fhz_ and gateways_ are handed
// *calls_, so calls_ must be initialised before them; what counts for this is the order of
// declaration in the class, not the order written here.
THdwInterfacesF::THdwInterfacesF(ProjectModel& model, ProgramSettings& settings, TPeerService& peers,
                                 TInterfacePrograms& programs, QWidget* parent)
    : QDialog(parent), model_(model), settings_(settings), peers_(peers), programs_(programs),
      calls_(new THdwCalls(peers, this)), fhz_(new THdwFhzPart(model, settings, programs, *calls_, this)),
      gateways_(new THdwGatewayPart(model, *calls_, this)) {
    setObjectName(QStringLiteral("HdwInterfacesF"));
    setWindowTitle(QStringLiteral("Hardware   -   Zentrale und Gateways"));
    setWindowFlags(Qt::Window);
    auto* outer = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_, 1);
    // Created without a parent; addWidget below gives the pages to the stack, which owns them from
    // then on.
    CentPg = new QWidget;
    BidCosPg = new QWidget;
    FHZPg = new QWidget;
    InterfacePg = new QWidget;
    OwnIPPg = new QWidget;
    // The caption is the key of a page: object name, button text and the argument of showPage. The
    // order fixes the indexes too, so pageButtons_[1] is "BidCos", the button hidden when the
    // engine runs in the central.
    const std::pair<QWidget*, QString> pages[] = {{CentPg, QStringLiteral("Zentrale")},
                                                  {BidCosPg, QStringLiteral("BidCos")},
                                                  {FHZPg, QStringLiteral("FHZ")},
                                                  {InterfacePg, QStringLiteral("Gateways")},
                                                  {OwnIPPg, QStringLiteral("eigene IP")}};
    for (const auto& [page, caption] : pages) {
        page->setObjectName(caption);
        pages_->addWidget(page);
        auto* button = new QPushButton(caption, this);
        button->setFlat(true);
        button->setCheckable(true);
        // Checking one button releases its siblings, so showPage only has to check the new one.
        button->setAutoExclusive(true);
        button->setObjectName(QStringLiteral("Page_") + caption);
        connect(button, &QPushButton::clicked, this, [this, caption] { showPage(caption); });
        buttons->addWidget(button);
        pageButtons_ << button;
    }
    buttons->addStretch();
    // These calls create the widgets that the type box set-up, showPage and wireParts below use,
    // so they have to come first.
    buildCentralPage(CentPg);
    buildBidCosPage(BidCosPg);
    buildFhzPage(FHZPg);
    buildGatewayPage(InterfacePg);
    buildOwnIPPage(OwnIPPg);

    Panel1 = new QWidget(this);
    // A double click on the free area of the bottom bar reaches eventFilter, which shows or hides
    // the thermostat group.
    Panel1->installEventFilter(this);
    auto* bottom = new QHBoxLayout(Panel1);
    WaitLb = new QLabel(QStringLiteral("Bitte warten ..."), Panel1);
    WaitLb->setObjectName(QStringLiteral("WaitLb"));
    WaitLb->hide();
    bottom->addWidget(WaitLb);
    WaitCancelBt = new QPushButton(QStringLiteral("Abbruch"), Panel1);
    WaitCancelBt->setObjectName(QStringLiteral("WaitCancelBt"));
    WaitCancelBt->hide();
    bottom->addWidget(WaitCancelBt);
    bottom->addStretch();
    OKBt = new QPushButton(QStringLiteral("&OK"), Panel1);
    OKBt->setObjectName(QStringLiteral("OKBt"));
    bottom->addWidget(OKBt);
    outer->addWidget(Panel1);
    connect(OKBt, &QPushButton::clicked, this, &THdwInterfacesF::OKBtClick);

    // The form brings four types; the two further ones go in front.
    CentTypeCB->addItems(
        {QStringLiteral("CCU1"), QStringLiteral("CCU2"), QStringLiteral("CCU3/RM"), QStringLiteral("PC")});
    // Counted before the two inserts below, so the model receives 4 while the box ends with 6
    // entries. centralTypeCount gives the full number.
    model_.EinstData.CentTypeCount = CentTypeCB->count();
    CentTypeCB->insertItem(0, QStringLiteral("Zeph-Box"));
    CentTypeCB->insertItem(1, QStringLiteral("Orvendel"));
    OrvdPn->setVisible(true);
    // Starts from the state the service knows already; later changes arrive through
    // pcEngineActiveChanged.
    showPCUlmoActive({}, peers_.pcEngineActive());
    showPage(QStringLiteral("Zentrale"));
    setMinimumSize(720, 660);

    // Follows the build calls, because connect needs the finished widgets and not pointers still
    // to be set.
    wireParts();
    if (const QString error = calls_->libraryError(); !error.isEmpty()) {
        model_.prompts().showMessage(MessageKind::Error, error);
        hide();
    }
}

// The engine target callback refers to this dialog but is kept by programs_, which the dialog does
// not own. It has to be withdrawn here, or a later call would reach a destroyed object.
THdwInterfacesF::~THdwInterfacesF() {
    calls_->cancel(true);
    programs_.setEngineTarget({});
}

void THdwInterfacesF::wireParts() {
    // What the service and the parts report, shown here.
    const auto show = [this](MessageKind kind, const QString& text) {
        model_.prompts().showMessage(kind, text);
    };
    // peers_ belongs to the caller and can go on sending after the dialog is gone. With this as
    // context, Qt ends the connection together with the dialog.
    connect(&peers_, &TPeerService::message, this, show);
    connect(fhz_, &THdwFhzPart::message, this, show);
    connect(gateways_, &THdwGatewayPart::message, this, show);
    connect(&peers_, &TPeerService::pcEngineActiveChanged, this, &THdwInterfacesF::showPCUlmoActive);
    // Gives programs_ a function and not a copy, so it gets the address shown at the moment it
    // asks. Being no signal connection, it does not end by itself; the destructor clears it.
    programs_.setEngineTarget([this] { return engineTargetShown(); });

    // The peer calls: their commands' buttons, the waiting and its "Abbruch".
    connect(calls_, &THdwCalls::commandBusy, this, [this](THdwCommand command, bool busy) {
        // A command without a button gives null and is passed over.
        if (QPushButton* button = commandButton(command)) button->setEnabled(!busy);
    });
    connect(calls_, &THdwCalls::waitingChanged, this, &THdwInterfacesF::showWaiting);
    connect(WaitCancelBt, &QPushButton::clicked, calls_, [this] { calls_->cancel(false); });

    // FHZ and BidCoS
    connect(fhz_, &THdwFhzPart::fhz2000State, this, &THdwInterfacesF::ShowFHZ2000State);
    connect(fhz_, &THdwFhzPart::fhz1xxxState, this, &THdwInterfacesF::ShowFHZ1xxxState);
    connect(fhz_, &THdwFhzPart::bidCosState, this, &THdwInterfacesF::ShowBidCosServiceState);
    connect(fhz_, &THdwFhzPart::fhtCodeRead, FHTCodeSE, &QSpinBox::setValue);
    connect(fhz_, &THdwFhzPart::entriesChanged, this, &THdwInterfacesF::fillFHZInterfLB);
    connect(TestFHZ2000ConnectiBt, &QPushButton::clicked, fhz_, &THdwFhzPart::testFhz2000);
    connect(StartFHZ2000Bt, &QPushButton::clicked, fhz_, [this] { fhz_->start(TFhzProgram::Fhz2000); });
    connect(StartFHZ1xxxBt, &QPushButton::clicked, fhz_, [this] { fhz_->start(TFhzProgram::Fhz1xxx); });
    connect(StopFHZ2000Bt, &QPushButton::clicked, fhz_, [this] { fhz_->stop(TFhzProgram::Fhz2000); });
    connect(StopFHZ1xxxBt, &QPushButton::clicked, fhz_, [this] { fhz_->stop(TFhzProgram::Fhz1xxx); });
    connect(StartBidCosBt, &QPushButton::clicked, fhz_, &THdwFhzPart::startBidCos);
    connect(StopBidCosBt, &QPushButton::clicked, fhz_, &THdwFhzPart::stopBidCos);
    // The enabled state of Stop serves as the running flag, as ShowBidCosServiceState last set it.
    connect(BidCosCfgBt, &QPushButton::clicked, fhz_,
            [this] { fhz_->openBidCosConfig(StopBidCosBt->isEnabled()); });

    // Gateways
    gateways_->setPick([this] {
        const int row = InterfLB->currentRow();
        const QListWidgetItem* item = InterfLB->item(row);
        return TListPick{row, item && item->isSelected()};
    });
    connect(gateways_, &THdwGatewayPart::entriesChanged, this, &THdwInterfacesF::fillInterfLB);
    // The row must exist in the list, since its item is used directly. The part therefore has to
    // send entriesChanged for a new entry before it chooses its row.
    connect(gateways_, &THdwGatewayPart::chooseRow, this, [this](int row) {
        InterfLB->setCurrentRow(row);
        InterfLB->item(row)->setSelected(true);
    });
    connect(InterfLB, &QListWidget::itemClicked, this,
            [this] { btEnoConfig->setVisible(gateways_->chosenIsEnOcean()); });
    // The result can be dropped, because the list follows through entriesChanged.
    connect(DeleteBt, &QPushButton::clicked, gateways_, [this] { std::ignore = gateways_->deleteEntry(); });
    connect(TestConnectBt, &QPushButton::clicked, gateways_, &THdwGatewayPart::testGateway);
    connect(btEnoConfig, &QPushButton::clicked, gateways_, &THdwGatewayPart::learnEnOcean);
    connect(PHGetUserkey, &QPushButton::clicked, gateways_,
            [this] { gateways_->registerHue(InterfIPAdrEd->text().trimmed()); });
    // Tests the address as it stands in the field, before OK has stored it.
    connect(TestCentConnectBt, &QPushButton::clicked, gateways_,
            [this] { gateways_->testCentral(CentIPEd->text()); });
}

// Gives the button that starts a command, so that it can be locked while the call runs. FhtCode
// belongs to Edit, because opening an entry asks for its code. The switch has no default, so the
// compiler can warn about a new command without a case.
QPushButton* THdwInterfacesF::commandButton(THdwCommand command) const {
    switch (command) {
    case THdwCommand::TestCentral:
        return TestCentConnectBt;
    case THdwCommand::TestGateway:
        return TestConnectBt;
    case THdwCommand::HueKey:
        return PHGetUserkey;
    case THdwCommand::EnoLearn:
        return btEnoConfig;
    case THdwCommand::TestFhz2000:
        return TestFHZ2000ConnectiBt;
    case THdwCommand::FhtCode:
        return EditFHZBt;
    case THdwCommand::None:
        break;
    }
    return nullptr;
}

bool THdwInterfacesF::waitingForPeer() const {
    return calls_->waiting();
}

// Takes everything from calls_ on each signal, so label, cancel button and cursor agree however
// many calls begin or end.
void THdwInterfacesF::showWaiting() {
    const bool waiting = calls_->waiting();
    WaitLb->setText(calls_->waitText());
    WaitLb->setVisible(waiting);
    WaitCancelBt->setVisible(waiting);
    if (waiting)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// The engine's address and port as the central page shows them (the settings take
// them over only at OK), for the interface programs' argument.
QString THdwInterfacesF::engineTargetShown() const {
    const TEinstData& e = model_.EinstData;
    QString address = CentIPEd->text().trimmed();
    // An empty field falls back to the stored engine address, then to this PC's own address. If
    // all three are empty, the result is only a colon and the port.
    if (address.isEmpty()) address = e.IPDravx.trimmed();
    if (address.isEmpty()) address = e.IPAdrOwn.trimmed();
    bool ok = false;
    int port = CentPortEd->text().trimmed().toInt(&ok);
    // Only 1 to 65535 is taken from the field; "0", "70000" or "abc" give the stored port instead.
    if (!ok || port < 1 || port > 65535) port = e.PortDravx;
    return address + u':' + QString::number(port);
}

// CentPn and PCPn both lie on this page but belong to opposite cases: showEvent and
// CentTypeCBChange show the first for a central and the second for "PC".
void THdwInterfacesF::buildCentralPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* form = new QGridLayout;
    layout->addLayout(form);
    CentIPEd = new QLineEdit(page);
    CentIPEd->setObjectName(QStringLiteral("CentIPEd"));
    CentIPEd->setValidator(new AddressValidator(true, CentIPEd));
    CentIPEd->installEventFilter(this);
    PortCentLb = new QLabel(QStringLiteral("Port der Zentrale"), page);
    PortCentLb->installEventFilter(this);
    CentPortEd = new QLineEdit(page);
    CentPortEd->setObjectName(QStringLiteral("CentPortEd"));
    // Locked until the type is "PC" or the port label is double-clicked.
    CentPortEd->setEnabled(false);
    CentTypeCB = new QComboBox(page);
    CentTypeCB->setObjectName(QStringLiteral("CentTypeCB"));
    IPDravxLb = new QLabel(QStringLiteral("IP Ulmo für Test"), page);
    IPDravxEd = new QLineEdit(page);
    IPDravxEd->setObjectName(QStringLiteral("IPDravxEd"));
    IPDravxEd->setValidator(new AddressValidator(true, IPDravxEd));
    // A double click on CentIPEd shows or hides this pair. While the field is shown and differs
    // from CentIPEd, its text becomes IPDravx, so the engine can have another address than the
    // central.
    IPDravxLb->hide();
    IPDravxEd->hide();
    form->addWidget(new QLabel(QStringLiteral("IP-Adresse der Zentrale"), page), 0, 0);
    form->addWidget(CentIPEd, 0, 1);
    form->addWidget(PortCentLb, 1, 0);
    form->addWidget(CentPortEd, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Zentralentyp"), page), 2, 0);
    form->addWidget(CentTypeCB, 2, 1);
    form->addWidget(IPDravxLb, 3, 0);
    form->addWidget(IPDravxEd, 3, 1);

    pnFile = new QWidget(page);
    auto* files = new QGridLayout(pnFile);
    edPathHistory = new QLineEdit(pnFile);
    edPathHistory->setObjectName(QStringLiteral("edPathHistory"));
    edPathWritefile = new QLineEdit(pnFile);
    edPathWritefile->setObjectName(QStringLiteral("edPathWritefile"));
    files->addWidget(new QLabel(QStringLiteral("Pfad für History und Systemlog auf der Zentrale"), pnFile), 0,
                     0);
    files->addWidget(edPathHistory, 0, 1);
    files->addWidget(new QLabel(QStringLiteral("Pfad für eigene Dateien auf der Zentrale"), pnFile), 1, 0);
    files->addWidget(edPathWritefile, 1, 1);
    layout->addWidget(pnFile);
    // Lets eventFilter notice when either path field gets the focus.
    for (QLineEdit* path : {edPathHistory, edPathWritefile})
        path->installEventFilter(this);

    CentPn = new QWidget(page);
    auto* cent = new QVBoxLayout(CentPn);
    auto* centButtons = new QHBoxLayout;
    TestCentConnectBt = new QPushButton(QStringLiteral("&Verbindungstest Zentrale"), CentPn);
    TestCentConnectBt->setObjectName(QStringLiteral("TestCentConnectBt"));
    CtlDravixBt = new QPushButton(QStringLiteral("&Kontrollprogramm für Zentrale"), CentPn);
    CtlDravixBt->setObjectName(QStringLiteral("CtlDravixBt"));
    centButtons->addWidget(TestCentConnectBt);
    centButtons->addWidget(CtlDravixBt);
    cent->addLayout(centButtons);
    OrvdPn = new QGroupBox(QStringLiteral("manuelle Einstellungen am Raumthermostat"), CentPn);
    auto* orvd = new QGridLayout(OrvdPn);
    OrvdMaxTempEd = new QLineEdit(OrvdPn);
    OrvdMaxTempEd->setObjectName(QStringLiteral("OrvdMaxTempEd"));
    OrvdMinTempEd = new QLineEdit(OrvdPn);
    OrvdMinTempEd->setObjectName(QStringLiteral("OrvdMinTempEd"));
    OrvdManTempDurationEd = new QLineEdit(OrvdPn);
    orvd->addWidget(new QLabel(QStringLiteral("maximale Temperatur"), OrvdPn), 0, 0);
    orvd->addWidget(OrvdMaxTempEd, 0, 1);
    orvd->addWidget(new QLabel(QStringLiteral("minimale Temperatur"), OrvdPn), 1, 0);
    orvd->addWidget(OrvdMinTempEd, 1, 1);
    orvd->addWidget(new QLabel(QStringLiteral("max. Dauer manuelle Temp."), OrvdPn), 2, 0);
    orvd->addWidget(OrvdManTempDurationEd, 2, 1);
    orvd->addWidget(new QLabel(QStringLiteral("Minuten"), OrvdPn), 2, 2);
    cent->addWidget(OrvdPn);
    layout->addWidget(CentPn);

    PCPn = new QWidget(page);
    auto* pc = new QGridLayout(PCPn);
    pc->addWidget(new QLabel(QStringLiteral("Dravix"), PCPn), 0, 0);
    PCUlmoVersionLb = new QLabel(PCPn);
    PCUlmoVersionLb->setObjectName(QStringLiteral("PCUlmoVersionLb"));
    pc->addWidget(PCUlmoVersionLb, 0, 1);
    PCDravixActivePn = new QLabel(PCPn);
    PCDravixActivePn->setObjectName(QStringLiteral("PCDravixActivePn"));
    PCDravixActivePn->setAlignment(Qt::AlignCenter);
    pc->addWidget(PCDravixActivePn, 1, 0, 1, 2);
    DisableHardwareCB = new QCheckBox(QStringLiteral("Hardwareverbindung &deaktivieren"), PCPn);
    DisableHardwareCB->setObjectName(QStringLiteral("DisableHardwareCB"));
    pc->addWidget(DisableHardwareCB, 2, 0, 1, 2);
    layout->addWidget(PCPn);
    layout->addStretch();

    // currentIndexChanged also fires when code sets the index, so code that only displays a type
    // must set settingUp_ around its change.
    connect(CentTypeCB, &QComboBox::currentIndexChanged, this, [this] {
        if (!settingUp_) CentTypeCBChange();
    });
    connect(CentIPEd, &QLineEdit::editingFinished, this, &THdwInterfacesF::centIPEditingFinished);
    connect(DisableHardwareCB, &QCheckBox::clicked, this, &THdwInterfacesF::DisableHardwareCBClick);
    // The control program starts only when both ports are numbers; for a bad one
    // StoreCentralSettings has already shown the message and the field.
    connect(CtlDravixBt, &QPushButton::clicked, this, [this] {
        if (StoreCentralSettings()) StartDravixWin();
    });
}

void THdwInterfacesF::buildOwnIPPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        new QLabel(QStringLiteral("Netzwerk-Parameter für die Verbindung zu einer externen Zentrale"), page));
    IPAddrPCLb = new QLabel(QStringLiteral("IP-Adresse dieses PCs"), page);
    // A double click on this label opens NewIPPn, where an address can be added by hand. The port
    // label below unlocks its field in the same way.
    IPAddrPCLb->installEventFilter(this);
    layout->addWidget(IPAddrPCLb);
    HostIPs = new QListWidget(page);
    HostIPs->setObjectName(QStringLiteral("HostIPs"));
    layout->addWidget(HostIPs);
    IPPortOwnLb = new QLabel(QStringLiteral("Port dieses PCs"), page);
    IPPortOwnLb->installEventFilter(this);
    layout->addWidget(IPPortOwnLb);
    IPPortOwnEd = new QLineEdit(page);
    IPPortOwnEd->setObjectName(QStringLiteral("IPPortOwnEd"));
    IPPortOwnEd->setEnabled(false);
    layout->addWidget(IPPortOwnEd);
    NewIPPn = new QWidget(page);
    auto* add = new QHBoxLayout(NewIPPn);
    NewIPAdrEd = new QLineEdit(NewIPPn);
    NewIPAdrEd->setObjectName(QStringLiteral("NewIPAdrEd"));
    NewIPAdrEd->setValidator(new AddressValidator(false, NewIPAdrEd));
    auto* addButton = new QPushButton(QStringLiteral("Neue IP-Adresse"), NewIPPn);
    addButton->setObjectName(QStringLiteral("NewIPAdrBt"));
    add->addWidget(NewIPAdrEd);
    add->addWidget(addButton);
    NewIPPn->hide();
    layout->addWidget(NewIPPn);
    layout->addStretch();
    connect(HostIPs, &QListWidget::itemChanged, this, &THdwInterfacesF::HostIPsItemChanged);
    connect(addButton, &QPushButton::clicked, this, &THdwInterfacesF::NewIPAdrBtClick);
}

void THdwInterfacesF::showPage(const QString& caption) {
    // Leaving the FHZ page takes over its list (the model list is edited in place).
    for (int i = 0; i < pages_->count(); ++i) {
        // Pages are found by caption; an unknown caption leaves the present page in front.
        if (pages_->widget(i)->objectName() != caption) continue;
        pages_->setCurrentIndex(i);
        pageButtons_[i]->setChecked(true);
        // Entries may have changed while another page was in front, so the right to add is asked
        // for again on entry.
        if (pages_->widget(i) == FHZPg) NewFHZBt->setEnabled(fhz_->canAdd());
        return;
    }
}

// isHidden tells whether the button itself was hidden. isVisible would be false for each button
// while the window is closed, and the list would come out empty.
QStringList THdwInterfacesF::visiblePages() const {
    QStringList out;
    for (int i = 0; i < pageButtons_.size(); ++i)
        if (!pageButtons_[i]->isHidden()) out << pageButtons_[i]->text();
    return out;
}

void THdwInterfacesF::StartDravixWin() {
    TEinstData& e = model_.EinstData;
    e.IPCentr = CentIPEd->text();
    // The separate engine address counts only if its field is open and differs; in the other cases
    // both settings get the central's address.
    e.IPDravx = !IPDravxEd->isHidden() && IPDravxEd->text() != CentIPEd->text() ? IPDravxEd->text()
                                                                                : CentIPEd->text();
    // Saved before the start, so the new addresses are stored by the time the program runs.
    SaveConnectionSettings(model_);
    const QString path = settings_.ProgramDir + QStringLiteral("/DravixWin");
    // A missing executable and a failed start end in the same message. startDetached lets the
    // program run on after this one has ended.
    if (!QFileInfo(path).isExecutable() || !QProcess::startDetached(path, {}, settings_.ProgramDir))
        model_.prompts().showMessage(MessageKind::Error,
                                     QStringLiteral("Programm %1 nicht gefunden").arg(path));
}

int THdwInterfacesF::centralTypeCount() const {
    return CentTypeCB->count();
}

// While the engine runs, the hardware switch is locked. An empty version leaves the last one on
// show, so a caller that does not know it can pass an empty text.
void THdwInterfacesF::showPCUlmoActive(const QString& version, bool active) {
    if (active) {
        setPanel(PCDravixActivePn, QStringLiteral("aktiv"), "lime");
        if (!version.isEmpty()) PCUlmoVersionLb->setText(version);
        DisableHardwareCB->setEnabled(false);
    } else {
        setPanel(PCDravixActivePn, QStringLiteral("nicht aktiv"), "red");
        DisableHardwareCB->setEnabled(true);
    }
}

// Loads the fields from the model when the window is shown. The type box comes first, because
// DravxInCent and the visible panels are derived from its text further down.
void THdwInterfacesF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    TEinstData& e = model_.EinstData;
    // Keeps the type box from calling CentTypeCBChange during loading, which would mark the
    // project as changed, exchange addresses and start programs.
    settingUp_ = true;
    bool changed = false;
    const int type = CentTypeCB->findText(e.CentTypeName);
    // A stored type the box does not contain is shown as "CCU2". The model keeps its old name
    // until FormClose copies the box text.
    if (type < 0) {
        CentTypeCB->setCurrentIndex(CentTypeCB->findText(QStringLiteral("CCU2")));
        edPathHistory->setText(QStringLiteral("/media/sd-mmcblk0/"));
        edPathWritefile->setText(QStringLiteral("/media/sd-mmcblk0/"));
    } else {
        CentTypeCB->setCurrentIndex(type);
    }
    fhz_->endEdit();
    fillFHZInterfLB();
    // A port of 0 counts as not set and becomes 3101; changed has it saved further down.
    if (e.PortOwn == 0) {
        e.PortOwn = 3101;
        changed = true;
    }
    // Without this, each added or checked row would run HostIPsItemChanged while the list is still
    // incomplete, and that writes IPAdrOwn.
    HostIPs->blockSignals(true);
    HostIPs->clear();
    bool checked = false;
    for (const QString& address : TPeerService::localAddresses()) {
        auto* item = new QListWidgetItem(address, HostIPs);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool own = !e.IPAdrOwn.trimmed().isEmpty() && address == e.IPAdrOwn;
        item->setCheckState(own ? Qt::Checked : Qt::Unchecked);
        if (own) {
            item->setSelected(true);
            checked = true;
        }
    }
    IPPortOwnEd->setText(QString::number(e.PortOwn));
    fillInterfLB();
    CentIPEd->setText(e.IPDravx);
    CentPortEd->setText(QString::number(e.PortDravx));
    // Derived from the type on each showing: only "PC" means the engine runs on this computer. The
    // visibility calls below depend on it.
    e.DravxInCent = CentTypeCB->currentText() != QLatin1String("PC");
    DisableHardwareCB->setChecked(e.HardwareDisabled);
    DeactivateBidCosCB->setChecked(e.DeactivateBidCos);
    OrvdMaxTempEd->setText(QString::number(e.OrvdMaxTemp, 'f', 1));
    OrvdMinTempEd->setText(QString::number(e.OrvdMinTemp, 'f', 1));
    OrvdManTempDurationEd->setText(QString::number(e.OrvdmaxManTempDuration));
    // A stored address this PC no longer has is added as a checked row, so that closing the window
    // does not lose it. With nothing stored, a single local address is taken and saved; with
    // several, none is checked and the choice is the user's.
    if (!checked) {
        if (!e.IPAdrOwn.trimmed().isEmpty()) {
            auto* item = new QListWidgetItem(e.IPAdrOwn, HostIPs);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        } else if (HostIPs->count() == 1) {
            HostIPs->item(0)->setCheckState(Qt::Checked);
            e.IPAdrOwn = HostIPs->item(0)->text();
            changed = true;
        }
    }
    HostIPs->blockSignals(false);
    CentPn->setVisible(e.DravxInCent);
    PCPn->setVisible(!e.DravxInCent);
    CentIPEd->setEnabled(true);
    if (e.DravxInCent) ShowBidCosServiceState(fhz_->bidCosRunning());
    pageButtons_[1]->setVisible(!e.DravxInCent);
    InterfTypCB->clear();
    InterfTypCB->addItems(GatewayTypeTexts());
    if (changed) SaveConnectionSettings(model_);
    FHZIFPn->setVisible(!e.DravxInCent);
    // Both panels show that they are being checked until the two questions below are answered
    // through the state signals of fhz_.
    ShowFhzLooking();
    fhz_->lookAtFhz2000();
    fhz_->lookAtFhz1xxx();
    if (!e.DravxInCent && !e.DeactivateBidCos) fhz_->keepBidCosRunning();
    // The stored paths replace the defaults set above for an unknown type.
    edPathHistory->setText(e.CentPathHistory);
    edPathWritefile->setText(e.CentPathWritefile);
    const bool pc = CentTypeCB->currentText() == QLatin1String("PC");
    edPathHistory->setEnabled(!pc);
    edPathWritefile->setEnabled(!pc);
    // the engine on this PC: a second user of the PC moves it off the first one's port
    if (pc) CentPortEd->setEnabled(true);
    // Refilling the box raised no activated signal, so the panels are matched to its current type
    // here.
    InterfTypCBChange();
    settingUp_ = false;
    raise();
}

// Puts one folder into both path fields. "CCU1" gives /var/datadisk/ in locked fields, "CCU3/RM"
// gives /media/usb0/ in open ones.
void THdwInterfacesF::applyCentralTypePaths(const QString& type) {
    for (const CentralType& t : kCentralTypes) {
        if (type != QLatin1String(t.name)) continue;
        edPathHistory->setText(QLatin1String(t.path));
        edPathWritefile->setText(QLatin1String(t.path));
        edPathHistory->setEnabled(t.editable);
        edPathWritefile->setEnabled(t.editable);
        return;
    }
    // Not in the table, because its folder is known only at run time from the model. The fields
    // keep the enabled state the caller gave them.
    if (type == QLatin1String("PC")) {
        edPathHistory->setText(model_.EinstData.SysLibDAT);
        edPathWritefile->setText(model_.EinstData.SysLibDAT);
        return;
    }
    // settingUp_ keeps this change of the box from running CentTypeCBChange a second time. "CCU2"
    // is in the table, so the repeated call below ends there and goes no deeper.
    settingUp_ = true;
    CentTypeCB->setCurrentIndex(CentTypeCB->findText(QStringLiteral("CCU2")));
    settingUp_ = false;
    applyCentralTypePaths(QStringLiteral("CCU2"));
}

// Handles a type chosen by the user. A central switches BidCoS off and brings back the saved
// address of the central; "PC" saves that address, shows this computer's own and starts the
// programs unless the hardware is disabled.
void THdwInterfacesF::CentTypeCBChange() {
    TEinstData& e = model_.EinstData;
    model_.ProjectChanged = true;
    const QString type = CentTypeCB->currentText();
    e.DravxInCent = type != QLatin1String("PC");
    if (e.DravxInCent) {
        e.DeactivateBidCos = true;
        DeactivateBidCosCB->setChecked(true);
    }
    // Opened before the new type's rule applies, so a lock left by the former type does not carry
    // over to "PC", which sets none.
    edPathHistory->setEnabled(true);
    edPathWritefile->setEnabled(true);
    applyCentralTypePaths(type);
    // Read from the box again, because applyCentralTypePaths may have replaced an unknown type
    // with "CCU2".
    e.CentTypeName = CentTypeCB->currentText();
    pageButtons_[1]->setVisible(!e.DravxInCent);
    FHZIFPn->setVisible(!e.DravxInCent);
    fhz_->followCentral(e.DravxInCent);
    if (!e.DravxInCent) fhz_->lookAtFhz2000(); // not asked while the engine ran in the central
    if (e.DravxInCent) {
        // SaveCentrIP holds the last address used with a central, so a change to "PC" and back
        // does not lose it.
        CentIPEd->setText(e.SaveCentrIP);
        CentPn->show();
        PCPn->hide();
        CentIPEd->setEnabled(true);
        emit centralTypeChanged();
        return;
    }
    // Has to come before the next line, which overwrites the field with this PC's address.
    e.SaveCentrIP = CentIPEd->text();
    CentIPEd->setText(e.IPAdrOwn);
    CentPortEd->setEnabled(true);
    CentPn->hide();
    PCPn->show();
    emit centralTypeChanged();
    // Choosing a central sets DeactivateBidCos and the way back does not clear it, so BidCoS
    // starts here only if the user has left or made the box unchecked.
    if (!e.HardwareDisabled) {
        if (!e.DeactivateBidCos && !fhz_->bidCosRunning()) std::ignore = fhz_->startBidCos();
        fhz_->startForProject();
    }
    // The flag is set before the message opens, so the warning appears once and not with each
    // change to "PC".
    if (!ExecOnPCWarned) {
        ExecOnPCWarned = true;
        model_.prompts().showMessage(
            MessageKind::Warning,
            QStringLiteral(
                "Bitte beachten Sie dass nun keine Verbindung zur externen Zentrale mehr hergestellt wird.") +
                u'\r' +
                QStringLiteral("Aktivieren Sie diese Option nur wenn Sie keine externe Zentrale haben oder "
                               "für Testzwecke."));
    }
}

void THdwInterfacesF::centIPEditingFinished() {
    CentIPEd->setText(NormalizeIP(CentIPEd->text(), model_.prompts()));
    // "PC" is the last entry, index 5 of the six. Its address is this computer's own and must not
    // replace the one remembered for the central.
    if (CentTypeCB->currentIndex() != CentTypeCB->count() - 1)
        model_.EinstData.SaveCentrIP = CentIPEd->text();
}

// Writes the choice into the model at once. The warning comes only when the hardware is switched
// off for the first time.
void THdwInterfacesF::DisableHardwareCBClick() {
    TEinstData& e = model_.EinstData;
    e.HardwareDisabled = DisableHardwareCB->isChecked();
    if (e.HardwareDisabled && !HdwDisabledWarned) {
        HdwDisabledWarned = true;
        model_.prompts().showMessage(
            MessageKind::Warning,
            QStringLiteral(
                "Bitte beachten Sie dass nun die keine Verbindung zur Hardware mehr hergestellt wird und "
                "keine Meldungen mehr empfangen oder gesendet werden.") +
                u'\r' + QStringLiteral("Diese Option ist nur für Testzwecke gedacht."));
    }
}

// Keeps one address at most checked, because the model holds a single IPAdrOwn.
void THdwInterfacesF::HostIPsItemChanged() {
    int checkedCount = 0;
    for (int i = 0; i < HostIPs->count(); ++i)
        if (HostIPs->item(i)->checkState() == Qt::Checked) ++checkedCount;
    if (checkedCount > 1) {
        model_.prompts().showMessage(MessageKind::Error,
                                     QStringLiteral("Es darf nur eine IP-Adresse ausgewählt werden !"));
        // The second checked entry in list order is unchecked.
        int seen = 0;
        // Blocked because clearing a check mark would call this method again from inside the loop.
        // With rows 1 and 3 checked, seen reaches 2 at row 3 and that mark is removed.
        HostIPs->blockSignals(true);
        for (int i = 0; i < HostIPs->count(); ++i)
            if (HostIPs->item(i)->checkState() == Qt::Checked && ++seen == 2)
                HostIPs->item(i)->setCheckState(Qt::Unchecked);
        HostIPs->blockSignals(false);
        return;
    }
    for (int i = 0; i < HostIPs->count(); ++i)
        if (HostIPs->item(i)->checkState() == Qt::Checked)
            model_.EinstData.IPAdrOwn = HostIPs->item(i)->text();
}

void THdwInterfacesF::NewIPAdrBtClick() {
    // Only a whole address joins the list.
    if (NewIPAdrEd->text().isEmpty() || !NewIPAdrEd->hasAcceptableInput()) return;
    // The list as parent appends the item and owns it. It starts unchecked, so adding an address
    // does not disturb the one in use.
    auto* item = new QListWidgetItem(NewIPAdrEd->text(), HostIPs);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    NewIPAdrEd->clear();
}

// Stores all it can and returns false if a port is no number. That port keeps its old value in the
// model, while the addresses and the other port are still taken over.
bool THdwInterfacesF::StoreCentralSettings() {
    TEinstData& e = model_.EinstData;
    e.IPCentr = CentIPEd->text();
    e.IPDravx = !IPDravxEd->isHidden() && IPDravxEd->text() != CentIPEd->text() ? IPDravxEd->text()
                                                                                : CentIPEd->text();
    int port = 0;
    bool ok = true;
    if (toInt(CentPortEd->text(), port)) {
        e.PortDravx = port;
    } else {
        showPage(QStringLiteral("Zentrale"));
        CentPortEd->setFocus();
        model_.prompts().showMessage(MessageKind::Error, QStringLiteral("Ungültige Portangabe"));
        ok = false;
    }
    // Cleared first, so a list without a check mark stores an empty address. HostIPsItemChanged
    // alone would leave the old one in place.
    e.IPAdrOwn.clear();
    for (int i = 0; i < HostIPs->count(); ++i)
        if (HostIPs->item(i)->checkState() == Qt::Checked) e.IPAdrOwn = HostIPs->item(i)->text();
    // A bad own port is reported only if the central's port was good, so one call shows one
    // message at most and jumps to one page.
    if (toInt(IPPortOwnEd->text(), port)) {
        e.PortOwn = port;
    } else if (ok) {
        showPage(QStringLiteral("eigene IP"));
        IPPortOwnEd->setFocus();
        model_.prompts().showMessage(MessageKind::Error, QStringLiteral("Ungültige Portangabe"));
        ok = false;
    }
    return ok;
}

// "21,5" and "21.5" both give 21.5. A text that cannot be read becomes 0 without a message, for
// the temperatures as well as for the minutes.
void THdwInterfacesF::storeThermostatValues() {
    TEinstData& e = model_.EinstData;
    // Shown with '.', typed with '.' or ',' whatever the system's locale.
    e.OrvdMaxTemp = ParseDecimalText(OrvdMaxTempEd->text(), DecimalMark::DotOrComma, true).value_or(0.0);
    e.OrvdMinTemp = ParseDecimalText(OrvdMinTempEd->text(), DecimalMark::DotOrComma, true).value_or(0.0);
    int minutes = 0;
    e.OrvdmaxManTempDuration = toInt(OrvdManTempDurationEd->text(), minutes) ? minutes : 0;
}

// An editor open on the page in front is taken over first, as if its own OK had been pressed.
// close then leads through closeEvent to FormClose, which saves the connection settings.
void THdwInterfacesF::OKBtClick() {
    if (InputFHZPn->isVisible()) InputFHZOKBtClick();
    if (EditPn->isVisible()) EditOkBtClick();
    storeThermostatValues();
    model_.EinstData.CentPathHistory = edPathHistory->text();
    model_.EinstData.CentPathWritefile = edPathWritefile->text();
    StoreCentralSettings();
    close();
}

void THdwInterfacesF::closeEvent(QCloseEvent* event) {
    // QDialog::closeEvent calls reject, and reject calls close when this flag is not set. Without
    // the flag the two would call each other instead of hiding the window.
    inCloseEvent_ = true;
    // A closed window waits for no command: their calls are given up (the state
    // queries and program starts go on).
    calls_->cancel(false);
    FormClose();
    QDialog::closeEvent(event); // hides the window through reject()
    inCloseEvent_ = false;
}

// Escape closes like the close button: the closing steps store the edits and stop
// the FHZ poll timer.
void THdwInterfacesF::reject() {
    // Set when the call comes out of closeEvent: the closing steps have run and only the dialog
    // itself is left to finish. Otherwise close below starts those steps.
    if (inCloseEvent_) {
        QDialog::reject();
        return;
    }
    close();
}

// Runs for OK, Escape and the close button alike, so leaving the window by any of them stores the
// fields. An FHZ or gateway editor still open at this point is hidden without its entry being
// stored.
void THdwInterfacesF::FormClose() {
    TEinstData& e = model_.EinstData;
    e.DeactivateBidCos = DeactivateBidCosCB->isChecked();
    e.CentTypeName = CentTypeCB->currentText();
    fhz_->stopPolling();
    EditPn->hide();
    InterfLB->setEnabled(true);
    storeThermostatValues();
    // An invalid port skips only that value: the lists and the connection settings
    // are still stored.
    StoreCentralSettings();
    InputFHZPn->hide();
    fhz_->endEdit();
    fhz_->closeEntries();
    // Comes last, so it saves what the steps above have put into the model.
    SaveConnectionSettings(model_);
}

// Serves the widgets on which this dialog was installed as filter. Double clicks open or unlock
// seldom used fields. The event is passed on in each case, so the widgets still handle their
// clicks and focus themselves.
bool THdwInterfacesF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == PortCentLb) {
            CentPortEd->setEnabled(!CentPortEd->isEnabled());
        } else if (watched == CentIPEd) {
            // Hidden becomes shown and the other way round; the label then follows the field's new
            // state. isHidden looks at the field alone, whereas isVisible depends on page and
            // window too.
            IPDravxEd->setVisible(IPDravxEd->isHidden());
            IPDravxLb->setVisible(!IPDravxEd->isHidden());
        } else if (watched == Panel1) {
            // The group lies in CentPn, which is hidden for "PC", so it is switched only while the
            // engine runs in the central.
            if (model_.EinstData.DravxInCent) OrvdPn->setVisible(OrvdPn->isHidden());
        } else if (watched == IPAddrPCLb) {
            NewIPPn->setVisible(NewIPPn->isHidden());
        } else if (watched == IPPortOwnLb) {
            IPPortOwnEd->setEnabled(!IPPortOwnEd->isEnabled());
        } else if (watched == pnGatewayCCU) {
            InterfPortEd->setEnabled(!InterfPortEd->isEnabled());
        } else if (watched == lbHueHints) {
            showApiPanel();
        } else if (watched == FHZ2000ServicePn) {
            fhz_->lookAtFhz2000();
        }
    } else if (event->type() == QEvent::FocusIn && (watched == edPathHistory || watched == edPathWritefile)) {
        // Entering a path field already marks the project as changed, whether or not the text is
        // edited afterwards.
        model_.ProjectChanged = true;
    } else if (event->type() == QEvent::FocusIn && watched == CentIPEd) {
        // Keeps the address as it stood when the field got the focus, before any typing.
        MemIP = CentIPEd->text();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quintor
