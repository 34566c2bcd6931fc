/*
 * Builds and runs the window in which modules are chosen from a catalogue and the modules in use
 * are listed, and connects its controls to the commands. InitAll reads the catalogue files into
 * the model, and FillLibraryList shows them by system; RefreshBox shows the project's modules by
 * gateway. The rows carry plain pointers into the model's lists, so they have to be refilled
 * whenever those objects go away. Imports run through reader_, whose source is set by one of three
 * setters. Showing, activating, hiding and gateway changes keep the gateway boxes and a running
 * import in step with the window.
 */
#include "config/modules/ModulAuswF.h"

#include "config/model/ModuleCatalogue.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/model/TypeTables.h"
#include "config/modulelogic/EditorDispatch.h"
#include "config/modulelogic/ManualAdd.h"
#include "config/modulelogic/ModuleNaming.h"
#include "config/objedit/RelObjF.h"
#include "config/peers/PeerImportRequests.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QHideEvent>

#include <memory>

namespace quintor {

namespace {

const QString kNoNames = QStringLiteral("Namen nicht importieren");
const QString kLocalNames =
    QStringLiteral("Von einem Gateway auf 127.0.0.1 werden keine Namen abgefragt: die Module tragen dann ihre "
                   "Adressen als Namen.");

// Stores the bare address in a row. It owns nothing and does not notice when the object is
// deleted; ModuleOf and selectedType cast it back, so the type stored must match the one read.
QVariant pointerData(const void* p) {
    return QVariant::fromValue(reinterpret_cast<quintptr>(p));
}

// Systems are separated by semicolons and compared as whole entries: "HM;FHZ" enables both, while
// "HMX" would not enable "HM". An empty setting enables every family.
bool enabled(const ProjectModel& m, const char* family) {
    const QStringList systems = m.EnabledSystems.split(u';', Qt::SkipEmptyParts);
    return systems.isEmpty() || systems.contains(QLatin1String(family));
}

// The import's reply result: 0 complete, above 0 the size needed, below 0 failed.
int ListReplyResult(const TDeviceListAnswer& answer) {
    switch (answer.result) {
    case TDeviceListResult::Complete:
        return 0;
    case TDeviceListResult::BufferTooSmall:
        return answer.neededSize;
    case TDeviceListResult::Failed:
        break;
    }
    // A failed call ends up here; the switch has no default, so the compiler can point out a
    // result that was added but not handled.
    return -1;
}

} // namespace

TModulAuswF::TModulAuswF(ProjectModel& model, ProgramSettings& settings, QWidget* parent)
    : QDialog(parent), model_(model), settings_(settings), reader_(new TImportReader(model, this)) {
    setWindowTitle(QStringLiteral("Hardware-Module"));
    setWindowFlags(Qt::Window);
    setMinimumSize(800, 480);
    resize(1040, 560);
    // Has to come before the lines below, which already use the controls it creates.
    buildControls();
    // The model calls back into this window from here on, for instance interfacesChanged, so the
    // destructor must take the observer out again.
    model_.addObserver(this);
    GetCentDevBt->setText(QStringLiteral("Module importieren aus ausgewähltem Gateway"));
    GetAllInterfDevBt->setText(QStringLiteral("Module importieren aus allen Gateways"));
    btRemoveGW->hide();
    if (const int i = SystemSelCB->findText(QStringLiteral("FHZ2000")); i >= 0)
        SystemSelCB->setCurrentIndex(i);
    FillLibraryList();
}

TModulAuswF::~TModulAuswF() {
    // Without this the model would keep calling a window that no longer exists.
    model_.removeObserver(this);
}

// Creates the controls first, then the layouts, and the connections last, so no slot can run
// before the widgets it uses exist.
void TModulAuswF::buildControls() {
    cbAlphaSort = new QCheckBox(QStringLiteral("Alphabetisch sortiert"), this);
    SystemLb = new QLabel(QStringLiteral("System"), this);
    SystemSelCB = new QComboBox(this);
    SystemSelCB->setObjectName(QStringLiteral("SystemSelCB"));
    // Both stay hidden until InitAll has filled the system choice.
    SystemLb->hide();
    SystemSelCB->hide();
    ModulAuswLB = new QListWidget(this);
    ModulAuswLB->setObjectName(QStringLiteral("ModulAuswLB"));
    ModulAuswLB->setToolTip(QStringLiteral("Liste aller verfügbaren Module"));
    SelModImg = new QLabel(this);
    SelModImg->setMinimumSize(120, 90);
    SelModImg->setFrameShape(QFrame::Panel);
    GetModulBtn = new QPushButton(QStringLiteral(">>"), this);
    GetModulBtn->setObjectName(QStringLiteral("GetModulBtn"));
    GetModulBtn->setToolTip(QStringLiteral("das im linken Listfenster ausgewählte Modul übernehmen"));
    Schnittstelle = new QLabel(QStringLiteral("Gateway"), this);
    InterfaceCB = new QComboBox(this);
    InterfaceCB->setObjectName(QStringLiteral("InterfaceCB"));
    btRemoveGW = new QPushButton(QStringLiteral("Entfernen"), this);
    btRemoveGW->setAutoDefault(false); // Return never deletes
    GetCentDevBt = new QPushButton(this);
    GetCentDevBt->setObjectName(QStringLiteral("GetCentDevBt"));
    GetAllInterfDevBt = new QPushButton(this);
    GetAllInterfDevBt->setObjectName(QStringLiteral("GetAllInterfDevBt"));
    ImportStatusLb = new QLabel(this);
    ImportStatusLb->setObjectName(QStringLiteral("ImportStatusLb"));
    ImportStatusLb->setWordWrap(true);
    // Two lines, whatever it says: the columns keep their widths while it changes.
    ImportStatusLb->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    ImportStatusLb->setFixedHeight(2 * ImportStatusLb->fontMetrics().lineSpacing() + 4);
    ImportStatusLb->hide();
    ImportCancelBt = new QPushButton(QStringLiteral("Abbruch"), this);
    ImportCancelBt->setObjectName(QStringLiteral("ImportCancelBt"));
    ImportCancelBt->setToolTip(QStringLiteral(
        "Bricht den Import ab, solange er liest (das Projekt bleibt dann unverändert); während "
        "er auf die Lampen eines Gateways wartet, lässt er diese aus"));
    // A child inherits the window's cursor, which beginImport sets to busy; the arrow shows that
    // this button can still be used.
    ImportCancelBt->setCursor(Qt::ArrowCursor);
    ImportCancelBt->hide();
    ImportVirtModCB = new QCheckBox(QStringLiteral("auch virtuelle Module importieren (von CCU)"), this);
    ImportVirtModCB->setObjectName(QStringLiteral("ImportVirtModCB"));
    CBNoNames = new QCheckBox(kNoNames, this);
    CBNoNames->setObjectName(QStringLiteral("CBNoNames"));
    CBNoNames->setToolTip(QStringLiteral(
        "Die Namen werden über eine HTTP-Anfrage an die CCU gelesen. Sonderzeichen in den Namen "
        "können dabei verfälscht werden."));
    // Lets eventFilter see the right click, which a check box does not report as a click.
    CBNoNames->installEventFilter(this);
    auto* usedLabel = new QLabel(QStringLiteral("verwendete Module"), this);
    InterfLb = new QLabel(QStringLiteral("von"), this);
    InterfModulCB = new QComboBox(this);
    InterfModulCB->setObjectName(QStringLiteral("InterfModulCB"));
    Modulbox = new QListWidget(this);
    Modulbox->setObjectName(QStringLiteral("Modulbox"));
    // Sorted rows do not follow the order of ModulList, so a row number must never be used as an
    // index into it. Each row carries its module instead, and ModuleOf reads it.
    Modulbox->setSortingEnabled(true);
    Modulbox->setToolTip(QStringLiteral("Liste der benutzten Module"));
    // Two filters are needed: key events reach the list itself, while mouse events go to its
    // viewport.
    Modulbox->installEventFilter(this);
    Modulbox->viewport()->installEventFilter(this);
    UseModImg = new QLabel(this);
    UseModImg->setMinimumSize(120, 90);
    UseModImg->setFrameShape(QFrame::Panel);
    ShowModulTypMB = new QPlainTextEdit(this);
    ShowModulTypMB->setObjectName(QStringLiteral("ShowModulTypMB"));
    ShowModulTypMB->setReadOnly(true);
    ShowModulTypMB->setMaximumHeight(60);
    pnHardwareAddr = new QLabel(this);
    pnHardwareAddr->setObjectName(QStringLiteral("pnHardwareAddr"));
    pnHardwareAddr->setFrameShape(QFrame::Panel);
    EditModulBtn = new QPushButton(QStringLiteral("&Bearbeiten"), this);
    EditModulBtn->setObjectName(QStringLiteral("EditModulBtn"));
    EditModulBtn->setToolTip(QStringLiteral("Ausgewähltes Modul bearbeiten"));
    DelModulBtn = new QPushButton(QStringLiteral("Modul &löschen"), this);
    DelModulBtn->setAutoDefault(false); // Return never deletes
    DelModulBtn->setObjectName(QStringLiteral("DelModulBtn"));
    DelModulBtn->setToolTip(QStringLiteral("ausgewähltes Modul löschen"));
    DelAllModulBtn = new QPushButton(QStringLiteral("&Alle Module löschen"), this);
    DelAllModulBtn->setAutoDefault(false); // Return never deletes
    DelAllModulBtn->setObjectName(QStringLiteral("DelAllModulBtn"));
    ResetModulesBt = new QPushButton(QStringLiteral("Alle Module &zurücksetzen"), this);
    ResetModulesBt->setObjectName(QStringLiteral("ResetModulesBt"));
    HelpBtn = new QPushButton(QStringLiteral("&Hilfe"), this);
    CloseBtn = new QPushButton(QStringLiteral("&OK"), this);

    auto* left = new QVBoxLayout;
    left->addWidget(cbAlphaSort);
    auto* systemRow = new QHBoxLayout;
    systemRow->addWidget(SystemLb);
    systemRow->addWidget(SystemSelCB, 1);
    left->addLayout(systemRow);
    left->addWidget(ModulAuswLB, 1);
    left->addWidget(SelModImg);

    auto* middle = new QVBoxLayout;
    middle->addWidget(GetModulBtn);
    auto* gatewayBox = new QGroupBox(this);
    auto* gw = new QGridLayout(gatewayBox);
    gw->addWidget(Schnittstelle, 0, 0);
    gw->addWidget(InterfaceCB, 0, 1);
    gw->addWidget(btRemoveGW, 0, 2);
    gw->addWidget(GetCentDevBt, 1, 0, 1, 3);
    gw->addWidget(GetAllInterfDevBt, 2, 0, 1, 3);
    gw->addWidget(ImportStatusLb, 3, 0, 1, 2);
    gw->addWidget(ImportCancelBt, 3, 2);
    gw->addWidget(ImportVirtModCB, 4, 0, 1, 3);
    gw->addWidget(CBNoNames, 5, 0, 1, 3);
    // The names come from the central's script interface, never asked on this PC.
    auto* localNames = new QLabel(kLocalNames, gatewayBox);
    localNames->setObjectName(QStringLiteral("LocalNamesLb"));
    localNames->setWordWrap(true);
    gw->addWidget(localNames, 6, 0, 1, 3);
    middle->addWidget(gatewayBox);
    middle->addStretch(1);

    auto* right = new QVBoxLayout;
    auto* usedRow = new QHBoxLayout;
    usedRow->addWidget(usedLabel);
    usedRow->addStretch(1);
    usedRow->addWidget(InterfLb);
    usedRow->addWidget(InterfModulCB);
    right->addLayout(usedRow);
    right->addWidget(Modulbox, 1);
    right->addWidget(UseModImg);
    right->addWidget(ShowModulTypMB);
    right->addWidget(pnHardwareAddr);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {EditModulBtn, DelModulBtn, DelAllModulBtn, ResetModulesBt})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(HelpBtn);
    buttons->addWidget(CloseBtn);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 4);
    layout->addLayout(middle, 0);
    layout->addLayout(right, 3);
    layout->addLayout(buttons);

    // Sorting moves the rows for good, so switching it off refills the list to bring the catalogue
    // order back.
    connect(cbAlphaSort, &QCheckBox::toggled, this, [this](bool on) {
        ModulAuswLB->setSortingEnabled(on);
        if (on)
            ModulAuswLB->sortItems();
        else
            FillLibraryList();
    });
    connect(SystemSelCB, &QComboBox::currentIndexChanged, this, &TModulAuswF::FillLibraryList);
    connect(ModulAuswLB, &QListWidget::itemClicked, this, &TModulAuswF::ModulAuswLBClick);
    connect(ModulAuswLB, &QListWidget::itemActivated, this, &TModulAuswF::GetModulBtnClick);
    connect(GetModulBtn, &QPushButton::clicked, this, &TModulAuswF::GetModulBtnClick);
    connect(btRemoveGW, &QPushButton::clicked, this, [this] { InterfaceCB->setCurrentIndex(-1); });
    connect(GetCentDevBt, &QPushButton::clicked, this, &TModulAuswF::GetCentDevBtClick);
    connect(GetAllInterfDevBt, &QPushButton::clicked, this, &TModulAuswF::GetAllInterfDevBtClick);
    connect(ImportCancelBt, &QPushButton::clicked, this, &TModulAuswF::ImportCancelBtClick);
    // Progress texts go straight to the label; whether it is shown is decided by beginImport and
    // the steps after it.
    connect(reader_, &TImportReader::progress, ImportStatusLb, &QLabel::setText);
    // Any change of the filter rebuilds the module box. Code that refills this combo box therefore
    // blocks its signals first, see fillGatewayLists.
    connect(InterfModulCB, &QComboBox::currentIndexChanged, this, &TModulAuswF::RefreshBox);
    connect(Modulbox, &QListWidget::itemClicked, this, &TModulAuswF::ModulBoxClick);
    connect(Modulbox, &QListWidget::itemDoubleClicked, this, &TModulAuswF::EditModulBtnClick);
    connect(EditModulBtn, &QPushButton::clicked, this, &TModulAuswF::EditModulBtnClick);
    connect(DelModulBtn, &QPushButton::clicked, this, &TModulAuswF::DelModulBtnClick);
    connect(DelAllModulBtn, &QPushButton::clicked, this, &TModulAuswF::DelAllModulBtnClick);
    connect(ResetModulesBt, &QPushButton::clicked, this, &TModulAuswF::ResetModulesBtClick);
    // Hides the window instead of destroying it, so its lists and settings last until it is shown
    // again. hideEvent deals with an import still under way.
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::hide);
}

// Makes the request service the source of all reads. The functions of the two other setters are
// dropped, and names count as available.
void TModulAuswF::setImportRequests(TPeerImportRequests* requests) {
    if (!requests) return;
    peer_ = {};
    names_ = {};
    hasNames_ = true;
    // A guarded pointer: if the service is destroyed first, the functions below find it null and
    // do nothing, which also means that their callback is not called.
    QPointer<TPeerImportRequests> service(requests);
    auto current = std::make_shared<quint64>(0); // the list call under way
    ImportSource source;
    source.deviceList = [service, current](const QString& address, int port, int size,
                                           std::function<void(ImportPeer::ListReply)> done) {
        // The id of the call is kept so that it can be cancelled. The reply clears it before
        // calling done, because done may start the next list call, whose id must not be wiped out.
        if (!service) return;
        *current = service->requestDeviceList(address, port, size, [done, current](TDeviceListAnswer answer) {
            *current = 0;
            // Braces are evaluated from left to right, so the result is worked out from the answer
            // before its text is moved away.
            done({ListReplyResult(answer), std::move(answer.text)});
        });
    };
    source.channel = [service](const ImportChannelRequest& r, std::function<void(QString)> done) {
        if (!service) return;
        // The two kinds of request take different arguments: a parameter set also needs the key,
        // the value types do not.
        if (r.kind == ImportChannelRequest::Kind::ParamSet)
            service->requestParamSet(r.channel, r.ip, r.key, r.port, std::move(done));
        else
            service->requestValueIdType(r.channel, r.ip, r.port, std::move(done));
    };
    source.names = [service](const QString& address, std::function<void(std::optional<QString>)> done) {
        if (service) service->requestCentralDeviceNames(address, std::move(done));
    };
    // Calls off the list call under way, if there is one. Zero means that none is pending, as
    // after a reply.
    source.cancel = [service, current] {
        if (service && *current) service->cancelRequest(*current);
        *current = 0;
    };
    reader_->setSource(std::move(source));
}

// Replaces the source as a whole, so the name request set earlier is passed along again.
void TModulAuswF::setImportPeer(ImportPeer peer) {
    peer_ = std::move(peer);
    reader_->setSource(PostedImportSource(peer_, names_));
}

void TModulAuswF::setNameRequest(std::function<QString(const QString& address)> request) {
    names_ = std::move(request);
    // An empty function switches names off: namesAddress then returns nothing, and no job asks for
    // them.
    hasNames_ = static_cast<bool>(names_);
    reader_->setSource(PostedImportSource(peer_, names_));
}

// Null for a row outside the box, such as -1 when nothing is current, and for a row whose entry
// has no module. Callers have to test the result.
TPSModul* TModulAuswF::ModuleOf(const QListWidget& box, int row) {
    const QListWidgetItem* item = box.item(row);
    return item ? reinterpret_cast<TPSModul*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// Lists every module and takes no notice of the gateway filter; RefreshBox is the one that applies
// it.
void TModulAuswF::FillFromModulList() {
    Modulbox->clear();
    for (int i = 0; i < model_.ModulList.count(); ++i) {
        auto* item = new QListWidgetItem(model_.ModulList.text(i), Modulbox);
        item->setData(Qt::UserRole, pointerData(model_.ModulList.object(i)));
    }
}

void TModulAuswF::RefreshBox() {
    // Row 0 is "Alle Geräte" and -1 means no choice; both list every module.
    if (InterfModulCB->count() == 0 || InterfModulCB->currentIndex() <= 0) {
        FillFromModulList();
        return;
    }
    const QString gateway = InterfModulCB->currentText();
    Modulbox->clear();
    for (int i = 0; i < model_.ModulList.count(); ++i) {
        TPSModul* module = model_.ModulList.object(i);
        // Modules are matched by the gateway's name, not by its object, so the filter text must be
        // the name the modules carry.
        if (!module || module->HdwInterf != gateway) continue;
        auto* item = new QListWidgetItem(module->Name, Modulbox);
        item->setData(Qt::UserRole, pointerData(module));
    }
}

void TModulAuswF::InitAll() {
    SystemSelCB->clear();
    SystemSelCB->addItem(QStringLiteral("Alle"));
    const QString& dir = settings_.ProgramDir;
    // Turns the module records of one system into entries of the type list. With the prefix flag
    // only known name prefixes are taken, in two passes, so the wired and radio types come before
    // the HMIP ones.
    auto listTypes = [this](int sysId, bool homematicPrefixes) {
        auto add = [this](int index) {
            const TModuleRec& rec = model_.ModuleTable[static_cast<std::size_t>(index)];
            if (rec.ModulBez == QLatin1String("Dummy")) return;
            auto type = std::make_unique<TModulType>();
            type->System = QString::number(rec.SysID);
            type->ModType = rec.ModulTyp;
            type->Descr = rec.ModulBez;
            type->PictName = rec.ResName;
            // The position in ModuleTable, not a copy of the record. GetModulBtnClick uses it to
            // find the record again, so the table must keep its order as long as these entries
            // live.
            type->ModulIdx = index;
            const QString key = rec.ModulTyp + QStringLiteral(" - ") + rec.ModulBez;
            // The list receives the bare pointer here, and the rows of ModulAuswLB only borrow it.
            model_.ModulTypeList.add(key, type.release());
        };
        const int count = model_.moduleCount();
        if (!homematicPrefixes) {
            for (int i = 0; i < count; ++i)
                if (model_.ModuleTable[static_cast<std::size_t>(i)].SysID == sysId) add(i);
            return;
        }
        for (int i = 0; i < count; ++i) {
            const TModuleRec& rec = model_.ModuleTable[static_cast<std::size_t>(i)];
            if (rec.SysID == sysId && (rec.ModulTyp.startsWith(QStringLiteral("HM-")) ||
                                       rec.ModulTyp.startsWith(QStringLiteral("HMW-"))))
                add(i);
        }
        for (int i = 0; i < count; ++i) {
            const TModuleRec& rec = model_.ModuleTable[static_cast<std::size_t>(i)];
            // Compared without regard to case, so "HmIP-" matches as well. No type can appear
            // twice, because a name beginning with "HMIP-" does not begin with "HM-" or "HMW-".
            if (rec.SysID == sysId && rec.ModulTyp.startsWith(QStringLiteral("HMIP-"), Qt::CaseInsensitive))
                add(i);
        }
    };
    // Adding entries must not trigger FillLibraryList while the type list is still incomplete; the
    // earlier state is put back below.
    const bool blocked = SystemSelCB->blockSignals(true);
    if (enabled(model_, "HM")) {
        // Read before listTypes, which goes through the module table and would miss records added
        // later.
        ReadModuleList(model_, dir, QStringLiteral("MOD6000.QVX"));
        SystemSelCB->addItem(QStringLiteral("HomeMatic"));
        listTypes(6000, true);
        if (QFileInfo::exists(dir + QStringLiteral("/Devices/MOD6001.FIL")))
            ReadDeviceFileList(model_, dir, QStringLiteral("Devices/MOD6001.FIL"));
    }
    if (enabled(model_, "FHZ")) {
        ReadModuleList(model_, dir, QStringLiteral("MOD2000.QVX"));
        SystemSelCB->addItem(QStringLiteral("FHZ2000"));
        listTypes(2000, false);
        // The EnOcean types share the list and the editors of the radio family
        // but keep their own system, so they reach their own gateways.
        listTypes(14000, false);
    }
    ReadOptionalModuleList(model_, dir, QStringLiteral("MOD1000.QVX"));
    for (const char* list : {"Devices/MOD5000.FIL", "Devices/MOD1000.FIL"})
        if (QFileInfo::exists(dir + u'/' + QLatin1String(list)))
            ReadDeviceFileList(model_, dir, QLatin1String(list));
    // Read when installed; it serves the type lookup only.
    ReadOptionalModuleList(model_, dir, QStringLiteral("MODEXT.QVX"));
    SystemSelCB->blockSignals(blocked);
    SystemLb->show();
    SystemSelCB->show();
    SystemSelCB->setCurrentIndex(0);
    // Called explicitly because the signal cannot be relied on: when index 0 is already current,
    // setting it again emits nothing.
    FillLibraryList();
    RebuildTypList(model_);
}

void TModulAuswF::FillLibraryList() {
    ModulAuswLB->clear();
    // Raised to upper case for the comparison, so the entry "HomeMatic" is tested as "HOMEMATIC".
    const QString filter = upperDe(SystemSelCB->currentText());
    for (int i = 0; i < model_.ModulTypeList.count(); ++i) {
        const TModulType* type = model_.ModulTypeList.object(i);
        if (!type) continue;
        const QString& key = model_.ModulTypeList.text(i);
        // The two named systems filter by system number; every other text, "Alle" included, keeps
        // all keys that do not start with "ZEL". Types of system 14000 therefore show up under
        // "Alle" but not under "FHZ2000".
        const bool keep = filter == QLatin1String("HOMEMATIC") ? type->System == QLatin1String("6000")
                          : filter == QLatin1String("FHZ2000") ? type->System == QLatin1String("2000")
                                                               : !key.startsWith(QStringLiteral("ZEL"));
        if (!keep) continue;
        auto* item = new QListWidgetItem(key, ModulAuswLB);
        item->setData(Qt::UserRole, pointerData(type));
    }
}

TModulType* TModulAuswF::selectedType() const {
    const QListWidgetItem* item = ModulAuswLB->currentItem();
    // A list can have a current item that is not selected, so both are checked; callers get null
    // and treat it as no choice.
    if (!item || !item->isSelected()) return nullptr;
    return reinterpret_cast<TModulType*>(item->data(Qt::UserRole).value<quintptr>());
}

void TModulAuswF::ModulAuswLBClick() {
    const TModulType* type = selectedType();
    ModulAuswLB->setToolTip(type ? type->Descr : QString());
    // No module photographs are installed: the picture stays empty.
    SelModImg->clear();
}

// Yellow marks a module that was reset; otherwise the field takes the window's button colour, read
// from the window and not from the field, whose own colour may still be yellow.
void TModulAuswF::colourMemo(bool reseted) {
    QPalette p = ShowModulTypMB->palette();
    p.setColor(QPalette::Base, reseted ? QColor(Qt::yellow) : palette().color(QPalette::Button));
    ShowModulTypMB->setPalette(p);
}

// Shows the details of the selected module. If none is selected the first row is taken, which also
// suits the calls made from code after a deletion.
void TModulAuswF::ModulBoxClick() {
    EditModulBtn->setEnabled(true);
    ShowModulTypMB->clear();
    if (Modulbox->count() == 0) return;
    if (!Modulbox->currentItem() || !Modulbox->currentItem()->isSelected()) {
        Modulbox->setCurrentRow(0);
        Modulbox->item(0)->setSelected(true);
    }
    const TPSModul* module = ModuleOf(*Modulbox, Modulbox->currentRow());
    if (!module) return;
    // The module's own text is the fallback; the first record with the same type name replaces it.
    QString description = module->Bez;
    for (const TModuleRec& rec : model_.ModuleTable)
        if (rec.ModulTyp == module->ModTyp) {
            description = rec.ModulBez;
            break;
        }
    ShowModulTypMB->setPlainText(module->ModTyp + u'\n' + description);
    // No module photographs are installed, so the picture stays empty; the reset
    // colour and the address are shown all the same.
    UseModImg->clear();
    colourMemo(module->Reseted);
    pnHardwareAddr->setText(module->AdrS);
}

void TModulAuswF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Opening the window starts with no gateway chosen and no filter, unlike the refills below,
    // which keep both.
    fillGatewayLists(false);
    ModulAuswLB->setFocus();
}

void TModulAuswF::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Gateways may have changed while another window was active, so the boxes are refilled on
    // return, with the choice kept.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) fillGatewayLists(true);
}

void TModulAuswF::interfacesChanged() {
    fillGatewayLists(true);
}

// Finds the chosen gateway's present place in the model, which can differ from its row in the box
// if the list has changed since. The pointer is only searched for and not followed here.
int TModulAuswF::chosenGatewayRow() const {
    if (InterfaceCB->currentIndex() < 0) return -1;
    const auto* chosen = reinterpret_cast<const THdwInterface*>(InterfaceCB->currentData().value<quintptr>());
    return model_.HdwInterfList.indexOfObject(chosen);
}

// Rebuilds both gateway boxes from the model. With keep set, the choice and the filter are
// restored by the gateway object and not by its name or row, so they survive renaming and
// reordering.
void TModulAuswF::fillGatewayLists(bool keep) {
    const auto chosen = [](const QComboBox* box) {
        return box->currentIndex() >= 0 ? box->currentData().value<quintptr>() : quintptr(0);
    };
    const quintptr shown = keep ? chosen(InterfaceCB) : 0;
    // Row 0 lists everything and counts as no filter, hence the test for a row above zero.
    const quintptr filter = keep && InterfModulCB->currentIndex() > 0 ? chosen(InterfModulCB) : 0;
    const bool none = model_.HdwInterfList.isEmpty();
    // Clearing and filling change the current index several times; unblocked, each change would
    // rebuild the module box for a state that is about to vanish.
    const bool blocked = InterfModulCB->blockSignals(true);
    InterfaceCB->clear();
    InterfModulCB->clear();
    InterfModulCB->addItem(QStringLiteral("Alle Geräte"), QVariant::fromValue(quintptr(0)));
    for (int i = 0; i < model_.HdwInterfList.count(); ++i) {
        const QVariant gateway = pointerData(model_.HdwInterfList.object(i));
        InterfaceCB->addItem(model_.HdwInterfList.text(i), gateway);
        InterfModulCB->addItem(model_.HdwInterfList.text(i), gateway);
    }
    const auto rowOf = [](const QComboBox* box, quintptr gateway) {
        // Zero means nothing was chosen. It has to be caught here, because searching for it would
        // find the "Alle Geräte" row.
        return gateway == 0 ? -1 : box->findData(QVariant::fromValue(gateway));
    };
    InterfaceCB->setCurrentIndex(rowOf(InterfaceCB, shown));
    const int kept = rowOf(InterfModulCB, filter);
    // If the filter's gateway is gone this is -1, which RefreshBox treats like "Alle Geräte".
    InterfModulCB->setCurrentIndex(kept);
    InterfModulCB->blockSignals(blocked);
    InterfModulCB->setVisible(!none);
    InterfLb->setVisible(!none);
    // The filter's gateway renamed: its modules, under the new name; gone: every module.
    if (filter != 0) RefreshBox();
}

void TModulAuswF::hideEvent(QHideEvent* event) {
    // Leaving the window (not a minimize) ends an import that has not begun to
    // change the project: reading, or waiting for the BidCoS service.
    if (!event->spontaneous()) ImportCancelBtClick();
    // The base class comes last, so the import has been dealt with by the time the dialog handles
    // the event. During a wait for lamps the call above only skips that gateway, and the remaining
    // steps go on.
    QDialog::hideEvent(event);
}

void TModulAuswF::keyPressEvent(QKeyEvent* event) {
    // The modifiers must be exactly Alt; with Shift or Ctrl held as well, the key goes to the
    // dialog.
    if (event->key() == Qt::Key_V && event->modifiers() == Qt::AltModifier) {
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TModulAuswF::eventFilter(QObject* watched, QEvent* event) {
    // A right click switches the asterisk in front of the caption on or off. finishImport looks
    // for it to decide whether the device data is saved, so the caption is state here and not just
    // text.
    if (watched == CBNoNames && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        QString caption = CBNoNames->text();
        if (caption.startsWith(u'*'))
            caption.remove(0, 1);
        else
            caption.prepend(u'*');
        CBNoNames->setText(caption);
        return true;
    }
    if (watched == Modulbox && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Acts on release, so a key held down does not ask again and again through repeated
        // presses.
        DelModulBtnClick();
        return true;
    }
    if (watched == Modulbox->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        if (TPSModul* module = Modulbox->currentItem() && Modulbox->currentItem()->isSelected()
                                   ? ModuleOf(*Modulbox, Modulbox->currentRow())
                                   : nullptr) {
            // A right click flips the reset mark of the selected module and shows it by the
            // colour. The event is not consumed, so the list still gets it.
            module->Reseted = !module->Reseted;
            colourMemo(module->Reseted);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TModulAuswF::clearModuleList() {
    // An import under way would go on to change the model, so it is stopped first; endImport
    // raises the generation, which makes its outstanding callbacks do nothing.
    if (importing_) {
        reader_->cancel();
        endImport();
    }
    // The rows point at modules, so they must be gone before the modules they refer to are.
    Modulbox->clear();
}

} // namespace quintor
