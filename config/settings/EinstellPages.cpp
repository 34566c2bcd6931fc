// The general, folders, security and PC-mode pages of the settings window, with
// the place list.
#include "common/qt/QtCp1252.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectMode.h"
#include "config/model/ProjectModeSwitch.h"
#include "config/settings/EinstellF.h"
#include "config/settings/PlaceList.h"
#include "config/settings/ProjectEdits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quintor {

namespace {

// The labels come as UTF-8 literals because of their umlauts. The parent is passed on its own
// since the layout may not belong to a widget yet: on the general page, left is joined to the page
// only near the end, and until then addWidget alone would leave the box without a parent.
QCheckBox* check(QWidget* parent, const char* text, QLayout* layout) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    layout->addWidget(box);
    return box;
}

// Gives a folder its closing slash: "D:/Bilder" becomes "D:/Bilder/", "D:/Bilder/" stays as it is,
// and an empty text becomes "/". ApplyDirectories relies on that last case to recognise a field
// left empty.
QString withDelimiter(const QString& dir) { return dir.endsWith(u'/') ? dir : dir + u'/'; }

} // namespace

// Creates the widgets first and wires them at the end, without loading stored values; Init does
// that later. Some boxes write to model_ as soon as they are clicked, while others, such as
// AutoSaveCB and the spin boxes, are read only by storeGeneralPage.
QWidget* TEinstellF::buildGeneralPage() {
    auto* page = new QWidget(this);
    auto* columns = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    ShowHintCB = check(page, "Hinweise am &Mauszeiger anzeigen", left);
    MainVorneCB = check(page, "Hauptfenster immer im Vordergrund vor allen Fenstern", left);
    auto* autoSave = new QHBoxLayout;
    AutoSaveCB = new QCheckBox(QStringLiteral("Automatische Sicherungen"), page);
    SaveFilesCountSE = new QSpinBox(page);
    // A spin box forces its value into the range. A stored count of 0 would therefore appear as 1
    // after Init, and storeGeneralPage would write that 1 back. The 4 set here lasts only until
    // Init puts in the stored count.
    SaveFilesCountSE->setRange(1, 99);
    SaveFilesCountSE->setValue(4);
    AutoSaveMinutesSE = new QSpinBox(page);
    AutoSaveMinutesSE->setRange(2, 240);
    AutoSaveMinutesSE->setValue(20);
    autoSave->addWidget(AutoSaveCB);
    autoSave->addWidget(SaveFilesCountSE);
    autoSave->addWidget(new QLabel(QStringLiteral("alle"), page));
    autoSave->addWidget(AutoSaveMinutesSE);
    autoSave->addWidget(new QLabel(QStringLiteral("Minuten"), page));
    autoSave->addStretch(1);
    left->addLayout(autoSave);
    AutoLoadCB = check(page, "Letztes Projekt bei Start automatisch öffnen", left);
    PCModeAutostartCB = check(page, "Im PC-Modus Ausführung bei Programmstart aktivieren", left);
    MenMakroManCB = check(page, "Manuelle Änderungen in Menü-Makros zulassen", left);
    WriteMsgFileCB = check(page, "Systemlog schreiben", left);
    ProjectModeCB = check(page, "Allgemeine Einstellungen in Projektdatei speichern", left);
    auto* limit = new QHBoxLayout;
    SaveReloadExeValsCB = new QCheckBox(QStringLiteral("Aktuelle Werte der Dravix speichern/laden"), page);
    seRequestLimit = new QSpinBox(page);
    seRequestLimit->setRange(0, 3600);
    auto* within = new QLabel(QStringLiteral("innerhalb"), page);
    auto* seconds = new QLabel(QStringLiteral("Sekunden"), page);
    limit->addWidget(SaveReloadExeValsCB);
    limit->addWidget(within);
    limit->addWidget(seRequestLimit);
    limit->addWidget(seconds);
    limit->addStretch(1);
    left->addLayout(limit);
    NoHdwRequestCB = check(page, "Keine Hardwareabfrage bei Neustart  ", left);
    HistoryCB = check(page, "Historydaten schreiben", left);
    // The database box and its server field share this container, so one setVisible call shows or
    // hides both.
    pnHistory = new QWidget(page);
    auto* history = new QHBoxLayout(pnHistory);
    history->setContentsMargins(16, 0, 0, 0);
    cbSQLiteHistory = new QCheckBox(QStringLiteral("SQLite-Datenbank benutzen"), pnHistory);
    edIPSQLiteServer = new QLineEdit(pnHistory);
    edIPSQLiteServer->setToolTip(QStringLiteral("IP-Adresse für SQLite-Server"));
    history->addWidget(cbSQLiteHistory);
    history->addWidget(edIPSQLiteServer);
    left->addWidget(pnHistory);
    auto* fontRow = new QHBoxLayout;
    FontBtn = new QPushButton(QStringLiteral("Editor Schriftart"), page);
    EditorFontLb = new QLabel(page);
    fontRow->addWidget(FontBtn);
    fontRow->addWidget(EditorFontLb, 1);
    left->addLayout(fontRow);
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    auto* place = new QGroupBox(QStringLiteral("Standort für Sonnenzeiten"), page);
    auto* placeForm = new QFormLayout(place);
    PLZBox = new QComboBox(place);
    PLZBox->setMinimumContentsLength(28);
    // With this policy the width follows the minimum length set above and not the longest entry,
    // so a long place list cannot stretch the right column.
    PLZBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CountryCB = new QComboBox(place);
    // Each country entry carries its code behind a semicolon, pushed out of sight by 40 blanks.
    // The CountryCB handler cuts it out again: the entry for Germany yields "DE" and so the source
    // file GEOPOSDE.DAT. A changed text must keep exactly one semicolon in front of the code.
    CountryCB->addItems({QStringLiteral("Deutschland") + QString(40, u' ') + QStringLiteral(";DE"),
                         QStringLiteral("Österreich") + QString(40, u' ') + QStringLiteral(";AT"),
                         QStringLiteral("Schweiz") + QString(40, u' ') + QStringLiteral(";CH"), QString()});
    // Without this the box would start on its first entry and look as if a country had been chosen
    // already.
    CountryCB->setCurrentIndex(-1);
    GeoLLb = new QLabel(place);
    GeoBLb = new QLabel(place);
    placeForm->addRow(QStringLiteral("Ort"), PLZBox);
    placeForm->addRow(QString(), CountryCB);
    placeForm->addRow(QStringLiteral("Länge"), GeoLLb);
    placeForm->addRow(QStringLiteral("Breite"), GeoBLb);
    AstroBtn = new QPushButton(QStringLiteral("&weitere Einstellungen"), place);
    placeForm->addRow(QString(), AstroBtn);
    right->addWidget(place);
    auto* groups = new QGroupBox(QStringLiteral("Objektgruppen"), page);
    auto* groupRow = new QHBoxLayout(groups);
    GroupLB = new QListWidget(groups);
    GroupLB->setSortingEnabled(true);
    GroupLB->installEventFilter(this);
    NewGroupBtn = new QPushButton(QStringLiteral("&Neu"), groups);
    DelGroupBtn = new QPushButton(QStringLiteral("&Löschen"), groups);
    DelGroupBtn->setAutoDefault(false); // Return never deletes
    auto* groupButtons = new QVBoxLayout;
    groupButtons->addWidget(NewGroupBtn);
    groupButtons->addWidget(DelGroupBtn);
    groupButtons->addStretch(1);
    groupRow->addWidget(GroupLB, 1);
    groupRow->addLayout(groupButtons);
    right->addWidget(groups);
    AnwSimBtn = new QPushButton(QStringLiteral("A&nwesenheitssimulation"), page);
    HolidaysBtn = new QPushButton(QStringLiteral("&Feiertage"), page);
    EmailBtn = new QPushButton(QStringLiteral("e-mail-Einstellungen"), page);
    for (QPushButton* b : {AnwSimBtn, HolidaysBtn, EmailBtn})
        right->addWidget(b);
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);

    // clicked reports the user's own action and stays silent on setChecked, so Init can fill the
    // boxes without these handlers writing back to model_. The two boxes wired to toggled below
    // differ on purpose: their handlers also adjust other widgets and have to run when Init
    // changes the state.
    connect(ShowHintCB, &QCheckBox::clicked, this, [this](bool on) { model_.EinstData.ShowHint = on; });
    connect(MainVorneCB, &QCheckBox::clicked, this, [this](bool on) {
        model_.EinstData.MainVorne = on;
        if (QWidget* main = parentWidget()) {
            main->setWindowFlag(Qt::WindowStaysOnTopHint, on);
            // Changing a window flag makes Qt hide a window that is showing, so the main window
            // has to be shown again.
            main->show();
        }
    });
    connect(AutoLoadCB, &QCheckBox::toggled, this, [this](bool on) {
        // Autostart depends on a project being loaded at start, so switching that off clears and
        // locks the dependent box. setChecked raises no clicked, so Autostart in model_ follows
        // only when storeGeneralPage reads the box.
        if (!on) PCModeAutostartCB->setChecked(false);
        PCModeAutostartCB->setEnabled(on);
    });
    connect(PCModeAutostartCB, &QCheckBox::clicked, this, [this](bool on) { model_.EinstData.Autostart = on; });
    connect(MenMakroManCB, &QCheckBox::clicked, this, [this](bool on) { model_.EinstData.MenMakroMan = on; });
    connect(WriteMsgFileCB, &QCheckBox::clicked, this, [this](bool on) { model_.ProjectData.SysLog = on; });
    // The limit and its two labels make sense only while values are saved, so they appear and
    // vanish with the box. The labels are captured because no member points to them. Init raises
    // this signal by hand to get the right visibility from the start.
    connect(SaveReloadExeValsCB, &QCheckBox::toggled, this, [this, within, seconds](bool on) {
        model_.EinstData.SaveExeFile = on;
        for (QWidget* w : {static_cast<QWidget*>(within), static_cast<QWidget*>(seconds),
                           static_cast<QWidget*>(seRequestLimit)})
            w->setVisible(on);
    });
    connect(NoHdwRequestCB, &QCheckBox::clicked, this, [this](bool on) { model_.EinstData.NoHdwRequest = on; });
    connect(HistoryCB, &QCheckBox::clicked, this, [this](bool on) {
        model_.ProjectData.HistoryLevel = on ? 1 : 0;
        // The panel needs both conditions: history switched on and a central unit type other than
        // "Orvendel".
        pnHistory->setVisible(on && model_.EinstData.CentTypeName != QLatin1String("Orvendel"));
    });
    connect(cbSQLiteHistory, &QCheckBox::clicked, this, [this](bool on) {
        // Switching the database on with no server entered fills in the local machine; an address
        // already typed is kept.
        if (on && edIPSQLiteServer->text().trimmed().isEmpty())
            edIPSQLiteServer->setText(QStringLiteral("127.0.0.1"));
    });
    // activated comes only from a choice by the user, so refilling the box in FillPlaceList does
    // not touch the coordinates. What is stored is the name part of the entry, which FillPlaceList
    // later uses to find the entry again.
    connect(PLZBox, &QComboBox::activated, this, [this] {
        ReadGeoPos();
        settings_.GeoPlace = PlaceName(PLZBox->currentText());
    });
    connect(CountryCB, &QComboBox::activated, this, [this] {
        const QString code = CountryCB->currentText().section(u';', 1, 1).trimmed();
        const QString source = settings_.ProgramDir + QStringLiteral("/GEOPOS") + code + QStringLiteral(".DAT");
        const QString target = PlaceFileName(settings_.ProgramDir);
        // The tests run from left to right, so nothing is copied for the blank entry or when a
        // place file exists already. QFile::copy does not overwrite either. After a failure the
        // country box stays visible and another country can be tried.
        if (code.isEmpty() || QFile::exists(target) || !QFile::copy(source, target)) {
            error(QStringLiteral("Datei %1 nicht gefunden")
                      .arg(code.isEmpty() ? QStringLiteral("GEOPOS.DAT") : source));
            return;
        }
        CountryCB->hide();
        // The copied file now exists, so this call reads it and puts the place list where the
        // country box was.
        FillPlaceList();
    });
    connect(NewGroupBtn, &QPushButton::clicked, this, &TEinstellF::NewGroupBtnClick);
    connect(DelGroupBtn, &QPushButton::clicked, this, &TEinstellF::DelGroupBtnClick);
    connect(FontBtn, &QPushButton::clicked, this, &TEinstellF::FontBtnClick);
    connect(AnwSimBtn, &QPushButton::clicked, this, [this] { emit presenceSimulationRequested(); });
    connect(AstroBtn, &QPushButton::clicked, this, [this] {
        if (hooks_.openDialog) hooks_.openDialog(DialogNames::SunTimes);
        // Typed coordinates made the place "Benutzerdefiniert": the list shows it
        // selected, so leaving the page keeps it instead of the place chosen before.
        if (settings_.GeoPlace == UserDefinedPlace()) FillPlaceList();
        // The labels hold formatted copies of the numbers, so they are written anew whichever
        // place is set after the dialog.
        showCoordinates();
    });
    // The && skips the call when no hook is set; the result of the whole expression is not used.
    connect(HolidaysBtn, &QPushButton::clicked, this,
            [this] { hooks_.openDialog && hooks_.openDialog(DialogNames::Holidays); });
    connect(EmailBtn, &QPushButton::clicked, this,
            [this] { hooks_.openDialog && hooks_.openDialog(DialogNames::Email); });
    return page;
}

// Choices made here stay in the edit fields until ApplyDirectories copies them to model_ and
// settings_. The views page reads the bitmap field directly, so a new bitmap folder counts there
// at once.
QWidget* TEinstellF::buildDirectoriesPage() {
    auto* page = new QWidget(this);
    auto* form = new QGridLayout(page);
    SysLibBMPEdt = new QLineEdit(page);
    SysLibDATEdt = new QLineEdit(page);
    // Kept hidden, this field merely carries the stored paint path from Init to ApplyDirectories,
    // which reads all three fields alike.
    PaintPathEdt = new QLineEdit(page);
    PaintPathEdt->hide();
    int row = 0;
    // Each folder takes two grid rows: the label spans both columns of the first, the field and
    // its button share the second. The folders thus use rows 0 to 3, and row ends at 4, the empty
    // row that receives the stretch below.
    for (auto [label, edit] : {std::pair{"Verzeichnis für Bitmaps :", SysLibBMPEdt},
                               std::pair{"Verzeichnis für Projekte :", SysLibDATEdt}}) {
        auto* browse = new QPushButton(QStringLiteral("Durchsuchen"), page);
        form->addWidget(new QLabel(upperDe(QString::fromUtf8(label)), page), row++, 0, 1, 2);
        form->addWidget(edit, row, 0);
        form->addWidget(browse, row++, 1);
        // edit comes from a structured binding, which a lambda could not capture directly before
        // C++20; the named copy gets round that and gives each button its own field.
        connect(browse, &QPushButton::clicked, this, [this, edit = edit] {
            if (!services_.chooseDirectory) return;
            const QString chosen = services_.chooseDirectory(edit->text());
            // An empty answer means no folder was chosen, so the text in the field is kept.
            if (!chosen.isEmpty()) edit->setText(chosen);
        });
    }
    form->setRowStretch(row, 1);
    form->setColumnStretch(0, 1);
    return page;
}

QWidget* TEinstellF::buildSecurityPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* app = new QGroupBox(QStringLiteral("Zugang der Apps"), page);
    auto* appForm = new QFormLayout(app);
    AppUserEd = new QLineEdit(app);
    AppPasswEd = new QLineEdit(app);
    AppPasswEd->setEchoMode(QLineEdit::Password);
    auto* passwLabel = new QLabel(QStringLiteral("Kennwort"), app);
    passwLabel->installEventFilter(this);
    // No member points to this label, so the object name is what tells it apart, for instance when
    // the event filter installed above receives its events.
    passwLabel->setObjectName(QStringLiteral("PasswLb"));
    appForm->addRow(QStringLiteral("Benutzer"), AppUserEd);
    appForm->addRow(passwLabel, AppPasswEd);
    layout->addWidget(app);
    auto* other = new QGroupBox(QStringLiteral("Fernzugang"), page);
    auto* otherForm = new QFormLayout(other);
    edSMSCode = new QLineEdit(other);
    edVPNToken = new QLineEdit(other);
    edVPNSubdomain = new QLineEdit(other);
    coVPNServer = new QComboBox(other);
    coVPNServer->addItem(QStringLiteral("vpn.zelvaro.example"));
    otherForm->addRow(QStringLiteral("Code für den SMS-Versand"), edSMSCode);
    otherForm->addRow(QStringLiteral("VPN-Token"), edVPNToken);
    otherForm->addRow(QStringLiteral("Subdomain"), edVPNSubdomain);
    otherForm->addRow(QStringLiteral("VPN-Domain"), coVPNServer);
    layout->addWidget(other);
    UsersBtn = new QPushButton(QStringLiteral("Benutzer Lumara"), page);
    layout->addWidget(UsersBtn, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(UsersBtn, &QPushButton::clicked, this,
            [this] { hooks_.openDialog && hooks_.openDialog(DialogNames::Users); });
    return page;
}

// Although they sit on a page of their own, the three boxes are filled by Init and stored by
// storeGeneralPage. This page therefore has to be built before either of them runs.
QWidget* TEinstellF::buildPCModePage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* text = new QLabel(
        QStringLiteral("Zeittabellen, die während der Ausführung über die Visualisierung geändert werden, "
                       "werden als aktuelle Zeittabellen gespeichert. Sie bleiben bei Änderungen und "
                       "Neustarts des Projekts erhalten. Sie können bei jedem Start gelöscht werden, damit "
                       "die im Projekt eingestellten Zeittabellen gelten."),
        page);
    text->setWordWrap(true);
    layout->addWidget(text);
    DelObjTTCB = check(page, "aktuelle Zeittabellen für &Objekte bei Ausführungsstart löschen", layout);
    DelMacTTCB = check(page, "aktuelle Zeittabellen für &Makros bei Ausführungsstart löschen", layout);
    DelPSiTTCB = check(page, "aktuelle Zeittabelle für &Anwesenheitssimulation bei Ausführungsstart löschen", layout);
    DeleteAllTTBtn = new QPushButton(QStringLiteral("alle aktuellen Zeittabellen &löschen"), page);
    DeleteAllTTBtn->setAutoDefault(false); // Return never deletes
    layout->addWidget(DeleteAllTTBtn, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(DelObjTTCB, &QCheckBox::clicked, this, [this](bool on) { model_.EinstData.DelObjTTPC = on; });
    connect(DelMacTTCB, &QCheckBox::clicked, this, [this](bool on) { model_.EinstData.DelMacTTPC = on; });
    connect(DelPSiTTCB, &QCheckBox::clicked, this, [this](bool on) { model_.EinstData.DelPSiTTPC = on; });
    connect(DeleteAllTTBtn, &QPushButton::clicked, this, &TEinstellF::DeleteAllTTBtnClick);
    return page;
}

// Reads widgets of several pages, so those pages must have been built. e and p refer to the live
// data in model_, not to copies: a handler set off by setChecked may write to the same fields
// while this method is reading them.
void TEinstellF::Init() {
    const TEinstData& e = model_.EinstData;
    const TProjectData& p = model_.ProjectData;
    ShowHintCB->setChecked(e.ShowHint);
    MainVorneCB->setChecked(e.MainVorne);
    AutoSaveCB->setChecked(e.AutoSave);
    SaveFilesCountSE->setValue(e.SaveFilesCount);
    AutoSaveMinutesSE->setValue(e.AutoSaveMinutes);
    // This has to come before the autostart box, because its toggled handler may clear that box;
    // the stored value is put in afterwards. The enabled state is set explicitly as well, since
    // setChecked raises toggled only on a real change, and a new box is already unchecked.
    AutoLoadCB->setChecked(e.AutoLoad);
    PCModeAutostartCB->setChecked(e.Autostart);
    PCModeAutostartCB->setEnabled(e.AutoLoad);
    MenMakroManCB->setChecked(e.MenMakroMan);
    WriteMsgFileCB->setChecked(p.SysLog);
    ProjectModeCB->setChecked(ProjectCarriesSettings(model_));
    SaveReloadExeValsCB->setChecked(e.SaveExeFile);
    // setChecked stays silent when the state does not change. With a stored false and a new box,
    // the limit and its labels would stay visible without this signal.
    emit SaveReloadExeValsCB->toggled(e.SaveExeFile);
    seRequestLimit->setValue(e.RequestLimitStart);
    NoHdwRequestCB->setChecked(e.NoHdwRequest);
    HistoryCB->setChecked(p.HistoryLevel != 0);
    pnHistory->hide();
    cbSQLiteHistory->setChecked(p.UseSQLiteHist);
    edIPSQLiteServer->setText(p.SQLiteIPAddr);
    ShowUnusedObjCB->setChecked(e.ShowUnused);
    DelObjTTCB->setChecked(e.DelObjTTPC);
    DelMacTTCB->setChecked(e.DelMacTTPC);
    DelPSiTTCB->setChecked(e.DelPSiTTPC);
    SysLibBMPEdt->setText(settings_.BitmapDir);
    SysLibDATEdt->setText(settings_.DataDir);
    PaintPathEdt->setText(e.PaintPath);
    EditorFontLb->setText(e.AktFont + QStringLiteral(" (") + QString::number(e.AktFontSize) + u')');
    FillPlaceList();
    showCoordinates();
}

// Collects the boxes of the general and PC-mode pages and ShowUnusedObjCB in one go, including
// those whose click handlers have written their value already. This also catches boxes changed by
// code, such as the autostart box cleared together with AutoLoadCB.
void TEinstellF::storeGeneralPage() {
    TEinstData& e = model_.EinstData;
    TProjectData& p = model_.ProjectData;
    e.ShowHint = ShowHintCB->isChecked();
    e.MainVorne = MainVorneCB->isChecked();
    e.AutoSave = AutoSaveCB->isChecked();
    e.SaveFilesCount = SaveFilesCountSE->value();
    e.AutoSaveMinutes = AutoSaveMinutesSE->value();
    e.AutoLoad = AutoLoadCB->isChecked();
    e.Autostart = PCModeAutostartCB->isChecked();
    e.MenMakroMan = MenMakroManCB->isChecked();
    p.SysLog = WriteMsgFileCB->isChecked();
    // The order matters here: the values above are in model_ when the switch runs, while those
    // below are written after it and stand whatever it did to the same fields. Moving a line
    // across this call changes which of the two applies.
    SwitchProjectMode(model_, settings_, ProjectModeCB->isChecked(), visitAccount_);
    e.SaveExeFile = SaveReloadExeValsCB->isChecked();
    e.RequestLimitStart = seRequestLimit->value();
    e.NoHdwRequest = NoHdwRequestCB->isChecked();
    // Init shows any level other than 0 as checked; what is written back is 0 or 1.
    p.HistoryLevel = HistoryCB->isChecked() ? 1 : 0;
    e.ShowUnused = ShowUnusedObjCB->isChecked();
    e.DelObjTTPC = DelObjTTCB->isChecked();
    e.DelMacTTPC = DelMacTTCB->isChecked();
    e.DelPSiTTPC = DelPSiTTCB->isChecked();
    // An empty list has index -1 and says nothing about the place, so the stored one is kept.
    if (PLZBox->currentIndex() >= 0) settings_.GeoPlace = PlaceName(PLZBox->currentText());
}

// model_ receives the paths with a closing slash, settings_ the cleaned form. A bitmap field of "
// D:/Bilder " gives "D:/Bilder/" in SysLibBMP and "D:/Bilder" in BitmapDir. An empty field turns
// into "/" and leaves the folder in settings_ as it was.
void TEinstellF::ApplyDirectories() {
    TEinstData& e = model_.EinstData;
    e.SysLibBMP = withDelimiter(SysLibBMPEdt->text().trimmed());
    e.SysLibDAT = withDelimiter(SysLibDATEdt->text().trimmed());
    e.PaintPath = withDelimiter(PaintPathEdt->text().trimmed());
    if (e.SysLibBMP != QLatin1String("/")) settings_.BitmapDir = QDir::cleanPath(e.SysLibBMP);
    if (e.SysLibDAT != QLatin1String("/")) {
        settings_.DataDir = QDir::cleanPath(e.SysLibDAT);
        EnsureOwnFolder(settings_.DataDir);
    }
    // Saving comes last so that it sees the paths just written to model_.
    SaveConnectionSettings(model_);
}

void TEinstellF::loadSecurityPage() {
    const TEinstData& e = model_.EinstData;
    // User and password share one string, parted by character 127. Without that character the
    // second section is empty, so a user stored alone loads with an empty password field.
    AppUserEd->setText(e.AppUserPassw.section(QChar(127), 0, 0));
    AppPasswEd->setText(e.AppUserPassw.section(QChar(127), 1, 1));
    edSMSCode->setText(e.SMSCode);
    edVPNToken->setText(e.VPNToken);
    edVPNSubdomain->setText(e.VPNSubdomain);
    // findText returns -1 for a server that is not in the list, which leaves the box without a
    // selection; storeSecurityPage turns that into an empty string.
    coVPNServer->setCurrentIndex(coVPNServer->findText(e.VPNServer));
    AppUserEd->setFocus();
}

void TEinstellF::storeSecurityPage() {
    TEinstData& e = model_.EinstData;
    const QString user = AppUserEd->text(), password = AppPasswEd->text();
    // The separator is written only when both parts are there. User "app" without a password is
    // stored as "app", and a password without a user is dropped, leaving an empty string.
    e.AppUserPassw = user.isEmpty() || password.isEmpty() ? user : user + QChar(127) + password;
    e.SMSCode = edSMSCode->text();
    e.VPNToken = edVPNToken->text();
    e.VPNSubdomain = edVPNSubdomain->text();
    e.VPNServer = coVPNServer->currentIndex() >= 0 ? coVPNServer->currentText() : QString();
}

// Rebuilds the list from settings_.GeoPlace and the place file, and decides whether the user sees
// the places or the choice of a country. It may also change GeoPlace, as the first step shows, so
// it is more than a display update.
void TEinstellF::FillPlaceList() {
    PLZBox->clear();
    // No place stored: the coordinates are no place's of the list.
    if (settings_.GeoPlace.trimmed().isEmpty()) settings_.GeoPlace = UserDefinedPlace();
    // This entry goes in before those of the file and so has index 0. The selection below and the
    // test in ReadGeoPos both depend on that position.
    if (settings_.GeoPlace == UserDefinedPlace()) PLZBox->addItem(UserDefinedPlace());
    const QString file = PlaceFileName(settings_.ProgramDir);
    if (!QFile::exists(file)) {
        CountryCB->show();
        PLZBox->hide();
        return;
    }
    QFile in(file);
    QStringList entries;
    if (in.open(QIODevice::ReadOnly)) entries = PlaceEntries(in.readAll());
    else error(QStringLiteral("Datei %1 nicht gefunden").arg(file));
    PLZBox->addItems(entries);
    CountryCB->hide();
    PLZBox->show();
    if (settings_.GeoPlace == UserDefinedPlace()) PLZBox->setCurrentIndex(0);
    else if (!settings_.GeoPlace.isEmpty()) {
        // GeoPlace holds only the name while an entry goes on with further data, so the beginning
        // is compared. The first match wins, which lets the order of the entries decide between
        // names that start alike.
        for (int i = 0; i < PLZBox->count(); ++i)
            if (PLZBox->itemText(i).startsWith(settings_.GeoPlace)) {
                PLZBox->setCurrentIndex(i);
                break;
            }
    }
    // With fewer than two entries from the file there is nothing to choose. The user-defined entry
    // does not count: together with a single place from the file, the box still stays hidden.
    if (entries.size() < 2) PLZBox->hide();
}

void TEinstellF::ReadGeoPos() {
    const int index = PLZBox->currentIndex();
    if (index < 0) return;
    const QString entry = PLZBox->currentText();
    // The user-defined entry brings no coordinates of its own; those in settings_ stay valid.
    if (index == 0 && entry == UserDefinedPlace()) return;
    // Working on local copies means settings_ changes only after the whole entry has been read. On
    // an error both old values remain as a pair.
    double lon = settings_.GeoLongitude, lat = settings_.GeoLatitude;
    if (!PlaceCoordinates(entry, lon, lat)) {
        error(QStringLiteral("Error reading GEO-Data line ") + entry.simplified());
        return;
    }
    settings_.GeoLongitude = lon;
    settings_.GeoLatitude = lat;
    showCoordinates();
}

void TEinstellF::showCoordinates() {
    // Four decimals are for display only: 13.404954 appears as 13.4050, while settings_ keeps the
    // full value.
    GeoLLb->setText(QString::number(settings_.GeoLongitude, 'f', 4));
    GeoBLb->setText(QString::number(settings_.GeoLatitude, 'f', 4));
}

void TEinstellF::NewGroupBtnClick() {
    QString name;
    if (!model_.prompts().inputText(QStringLiteral("Eingabe"), QStringLiteral("Neue Gruppe"), name, 1, 64) ||
        name.trimmed().isEmpty())
        return;
    // MatchFixedString ignores case, so with "Licht" in the list a new "licht" is turned down
    // without a message.
    if (!GroupLB->findItems(name.trimmed(), Qt::MatchFixedString).isEmpty()) return;
    GroupLB->addItem(name.trimmed());
    // The list box sorts itself, so the new name may land anywhere in it. Rebuilding GroupList
    // from the box keeps both in the same order. The box must hold all groups at this point, as a
    // group missing there would drop out of the project too.
    model_.GroupList.clear();
    for (int i = 0; i < GroupLB->count(); ++i)
        model_.GroupList.add(GroupLB->item(i)->text());
    model_.ProjectChanged = true;
}

void TEinstellF::DelGroupBtnClick() {
    QListWidgetItem* item = GroupLB->currentItem();
    if (!item) {
        error(SettingsTexts::noEntrySelected());
        return;
    }
    // Deleting a QListWidgetItem also takes it out of its list box, so the loop below sees only
    // the groups that remain.
    delete item;
    model_.GroupList.clear();
    for (int i = 0; i < GroupLB->count(); ++i)
        model_.GroupList.add(GroupLB->item(i)->text());
    model_.ProjectChanged = true;
}

void TEinstellF::FontBtnClick() {
    TEinstData& e = model_.EinstData;
    // A stored size of 0 or less is no usable point size, so the dialog starts with 10 instead.
    // Nothing is written to e unless a font was confirmed.
    QFont font(e.AktFont, e.AktFontSize > 0 ? e.AktFontSize : 10);
    if (!services_.chooseFont || !services_.chooseFont(font)) return;
    e.AktFont = font.family();
    e.AktFontSize = font.pointSize();
    EditorFontLb->setText(e.AktFont + QStringLiteral(" (") + QString::number(e.AktFontSize) + u')');
}

} // namespace quintor
