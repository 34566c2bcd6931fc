/*
 * Builds the settings window, a non-modal dialog of seven pages, and keeps its controls in step
 * with the project model, the editor hooks and the user's access rights. Whether a button is
 * enabled is settled in layers: route notes in later_ the buttons whose hook is unset,
 * UpdateButtons enables the others by selection, and ApplyAccessRights then takes away what
 * AccessMask forbids. That order matters, since a later enabling would undo a lock. The general,
 * directories and security pages are stored when they are left, either by a page change or by
 * Close, which then saves the settings.
 */
#include "config/settings/EinstellF.h"

#include "config/model/ProgramSettings.h"
#include "controls/ReturnButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quintor {

// The pages are built first, because the tabs, the object names and the first refreshCommands all
// use the controls made there. The dialog keeps references to the model, the settings and the
// hooks, so these must outlive it.
TEinstellF::TEinstellF(ProjectModel& model, ProgramSettings& settings, const EditorHooks& hooks,
                       SettingsServices services, QWidget* parent)
    : QDialog(parent), model_(model), settings_(settings), hooks_(hooks), services_(std::move(services)) {
    setWindowTitle(QStringLiteral("Einstellungen"));
    setModal(false);
    setMinimumSize(710, 430);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setDocumentMode(true);
    ViewsPg = buildViewsPage();
    ObjectsPg = buildObjectsPage();
    MacroPg = buildMacroPage();
    GeneralPg = buildGeneralPage();
    DirectoriesPg = buildDirectoriesPage();
    SecdataPg = buildSecurityPage();
    PCModeSettingsPg = buildPCModePage();
    PageControl1->addTab(ViewsPg, QStringLiteral("&Ansichten"));
    PageControl1->addTab(ObjectsPg, QStringLiteral("O&bjekte"));
    PageControl1->addTab(MacroPg, QStringLiteral("&Makros"));
    PageControl1->addTab(GeneralPg, QStringLiteral("All&gemein"));
    PageControl1->addTab(DirectoriesPg, QStringLiteral("&Verzeichnisse"));
    PageControl1->addTab(SecdataPg, QStringLiteral("&Sicherheit"));
    PageControl1->addTab(PCModeSettingsPg, QStringLiteral("&PC-Modus"));
    layout->addWidget(PageControl1, 1);
    auto* bottom = new QHBoxLayout;
    HelpBtn1 = new QPushButton(QStringLiteral("&Hilfe"), this);
    btClose = new QPushButton(QStringLiteral("&OK"), this);
    bottom->addWidget(HelpBtn1);
    bottom->addStretch(1);
    bottom->addWidget(btClose);
    layout->addLayout(bottom);
    connect(btClose, &QPushButton::clicked, this, &TEinstellF::Close);
    // The help file's name has no folder, so it is looked for in the current working directory.
    // When it isn't there, the button does nothing.
    connect(HelpBtn1, &QPushButton::clicked, this, [] {
        const QString file = QFileInfo(QStringLiteral("QuintorKambrellZeph.chm")).absoluteFilePath();
        if (QFileInfo::exists(file)) QProcess::startDetached(QStringLiteral("xdg-open"), {file});
    });
    // Connected only after the tabs are in place: adding the first tab already changes the current
    // page, and pageChanged would then run with no page to leave and mark the project as changed.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TEinstellF::pageChanged);
    lastPage_ = PageControl1->currentWidget();
    resize(760, 470);
    // The names the tests reach the controls by.
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    ViewsPg->setObjectName(QStringLiteral("ViewsPg"));
    ObjectsPg->setObjectName(QStringLiteral("ObjectsPg"));
    MacroPg->setObjectName(QStringLiteral("MacroPg"));
    GeneralPg->setObjectName(QStringLiteral("GeneralPg"));
    DirectoriesPg->setObjectName(QStringLiteral("DirectoriesPg"));
    SecdataPg->setObjectName(QStringLiteral("SecdataPg"));
    PCModeSettingsPg->setObjectName(QStringLiteral("PCModeSettingsPg"));
    AnsichtLB->setObjectName(QStringLiteral("AnsichtLB"));
    NewAnsBtn->setObjectName(QStringLiteral("NewAnsBtn"));
    RenameBtn->setObjectName(QStringLiteral("RenameBtn"));
    AnsDelBtn->setObjectName(QStringLiteral("AnsDelBtn"));
    LayOutBtn->setObjectName(QStringLiteral("LayOutBtn"));
    BitmapBtn->setObjectName(QStringLiteral("BitmapBtn"));
    DelBitMBtn->setObjectName(QStringLiteral("DelBitMBtn"));
    BKColorBtn->setObjectName(QStringLiteral("BKColorBtn"));
    DefaultVisuBtn->setObjectName(QStringLiteral("DefaultVisuBtn"));
    ColorPnl->setObjectName(QStringLiteral("ColorPnl"));
    PreviewIm->setObjectName(QStringLiteral("PreviewIm"));
    PictPath->setObjectName(QStringLiteral("PictPath"));
    ObjLB->setObjectName(QStringLiteral("ObjLB"));
    ShowUnusedObjCB->setObjectName(QStringLiteral("ShowUnusedObjCB"));
    ModulSelBtn->setObjectName(QStringLiteral("ModulSelBtn"));
    RelObjBtn->setObjectName(QStringLiteral("RelObjBtn"));
    ObjBearbBtn->setObjectName(QStringLiteral("ObjBearbBtn"));
    ObjEditStdBt->setObjectName(QStringLiteral("ObjEditStdBt"));
    NewObjBtn->setObjectName(QStringLiteral("NewObjBtn"));
    RenameObjBtn->setObjectName(QStringLiteral("RenameObjBtn"));
    DeleteObjBtn->setObjectName(QStringLiteral("DeleteObjBtn"));
    CopyBt->setObjectName(QStringLiteral("CopyBt"));
    TypDefBtn->setObjectName(QStringLiteral("TypDefBtn"));
    SpecialMacrosBt->setObjectName(QStringLiteral("SpecialMacrosBt"));
    SpecPanel->setObjectName(QStringLiteral("SpecPanel"));
    MakroLB->setObjectName(QStringLiteral("MakroLB"));
    NewMakroBtn->setObjectName(QStringLiteral("NewMakroBtn"));
    EditMakroBtn->setObjectName(QStringLiteral("EditMakroBtn"));
    RenameMakroBtn->setObjectName(QStringLiteral("RenameMakroBtn"));
    DelMakroBtn->setObjectName(QStringLiteral("DelMakroBtn"));
    MacroTimesBtn->setObjectName(QStringLiteral("MacroTimesBtn"));
    ShowHintCB->setObjectName(QStringLiteral("ShowHintCB"));
    MainVorneCB->setObjectName(QStringLiteral("MainVorneCB"));
    AutoSaveCB->setObjectName(QStringLiteral("AutoSaveCB"));
    AutoLoadCB->setObjectName(QStringLiteral("AutoLoadCB"));
    PCModeAutostartCB->setObjectName(QStringLiteral("PCModeAutostartCB"));
    MenMakroManCB->setObjectName(QStringLiteral("MenMakroManCB"));
    WriteMsgFileCB->setObjectName(QStringLiteral("WriteMsgFileCB"));
    ProjectModeCB->setObjectName(QStringLiteral("ProjectModeCB"));
    SaveReloadExeValsCB->setObjectName(QStringLiteral("SaveReloadExeValsCB"));
    NoHdwRequestCB->setObjectName(QStringLiteral("NoHdwRequestCB"));
    HistoryCB->setObjectName(QStringLiteral("HistoryCB"));
    cbSQLiteHistory->setObjectName(QStringLiteral("cbSQLiteHistory"));
    SaveFilesCountSE->setObjectName(QStringLiteral("SaveFilesCountSE"));
    AutoSaveMinutesSE->setObjectName(QStringLiteral("AutoSaveMinutesSE"));
    seRequestLimit->setObjectName(QStringLiteral("seRequestLimit"));
    pnHistory->setObjectName(QStringLiteral("pnHistory"));
    edIPSQLiteServer->setObjectName(QStringLiteral("edIPSQLiteServer"));
    PLZBox->setObjectName(QStringLiteral("PLZBox"));
    CountryCB->setObjectName(QStringLiteral("CountryCB"));
    GeoLLb->setObjectName(QStringLiteral("GeoLLb"));
    GeoBLb->setObjectName(QStringLiteral("GeoBLb"));
    EditorFontLb->setObjectName(QStringLiteral("EditorFontLb"));
    GroupLB->setObjectName(QStringLiteral("GroupLB"));
    NewGroupBtn->setObjectName(QStringLiteral("NewGroupBtn"));
    DelGroupBtn->setObjectName(QStringLiteral("DelGroupBtn"));
    AstroBtn->setObjectName(QStringLiteral("AstroBtn"));
    AnwSimBtn->setObjectName(QStringLiteral("AnwSimBtn"));
    HolidaysBtn->setObjectName(QStringLiteral("HolidaysBtn"));
    EmailBtn->setObjectName(QStringLiteral("EmailBtn"));
    FontBtn->setObjectName(QStringLiteral("FontBtn"));
    SysLibBMPEdt->setObjectName(QStringLiteral("SysLibBMPEdt"));
    SysLibDATEdt->setObjectName(QStringLiteral("SysLibDATEdt"));
    PaintPathEdt->setObjectName(QStringLiteral("PaintPathEdt"));
    AppUserEd->setObjectName(QStringLiteral("AppUserEd"));
    AppPasswEd->setObjectName(QStringLiteral("AppPasswEd"));
    edSMSCode->setObjectName(QStringLiteral("edSMSCode"));
    edVPNToken->setObjectName(QStringLiteral("edVPNToken"));
    edVPNSubdomain->setObjectName(QStringLiteral("edVPNSubdomain"));
    coVPNServer->setObjectName(QStringLiteral("coVPNServer"));
    UsersBtn->setObjectName(QStringLiteral("UsersBtn"));
    DelObjTTCB->setObjectName(QStringLiteral("DelObjTTCB"));
    DelMacTTCB->setObjectName(QStringLiteral("DelMacTTCB"));
    DelPSiTTCB->setObjectName(QStringLiteral("DelPSiTTCB"));
    DeleteAllTTBtn->setObjectName(QStringLiteral("DeleteAllTTBtn"));
    HelpBtn1->setObjectName(QStringLiteral("HelpBtn1"));
    btClose->setObjectName(QStringLiteral("btClose"));
    // Registered once all lists exist, because the observer calls clear them without a null check.
    model_.addObserver(this);
    refreshCommands();
}

// Signed off first, so the model can't call a window that is being destroyed. The controls Clear
// touches are still alive here, as Qt deletes child widgets only in the base class destructor.
TEinstellF::~TEinstellF() {
    model_.removeObserver(this);
    Clear();
}

void TEinstellF::viewListCleared() { AnsichtLB->clear(); }

// Goes further than viewListCleared: the object and macro lists, the preview and the picture path
// belong to the closed project too.
void TEinstellF::projectCleared() {
    Clear();
    AnsichtLB->clear();
    ObjLB->clear();
    MakroLB->clear();
}

// later_ holds each button whose command has no hook, at most once, and the other methods leave
// those buttons disabled. For example, LayOutBtn without openViewEditor is added and disabled; a
// later call with the hook set removes it and enables it. A button that was never in later_ keeps
// its enabled state here, so a selection or rights lock isn't undone by this call.
void TEinstellF::route(QPushButton* button, bool available) {
    if (available) {
        // A command whose hook came after the window was built is enabled now.
        if (later_.removeAll(button) > 0) button->setEnabled(true);
        button->setToolTip(QString());
    } else {
        if (!later_.contains(button)) later_ << button;
        button->setEnabled(false);
        button->setToolTip(ComesLaterHint());
    }
}

// Can be run again whenever hooks have been set. UpdateButtons has to follow the route calls,
// since it reads the later_ list they fill.
void TEinstellF::refreshCommands() {
    route(LayOutBtn, bool(hooks_.openViewEditor));
    route(ObjBearbBtn, bool(hooks_.openObjectEditor));
    route(ObjEditStdBt, bool(hooks_.openObjectEditor));
    // Either editor is enough for macros; the button waits only while both hooks are unset.
    route(EditMakroBtn, bool(hooks_.openObjectEditor) || bool(hooks_.openMacroEditor));
    route(CopyBt, bool(hooks_.copyObject));
    route(TypDefBtn, hooks_.hasDialog(DialogNames::TypeDefinitions));
    route(SpecialMacrosBt, hooks_.hasDialog(DialogNames::SpecialObjects));
    route(MacroTimesBtn, hooks_.hasDialog(DialogNames::MacroTimes));
    route(AstroBtn, hooks_.hasDialog(DialogNames::SunTimes));
    route(HolidaysBtn, hooks_.hasDialog(DialogNames::Holidays));
    route(EmailBtn, hooks_.hasDialog(DialogNames::Email));
    route(UsersBtn, hooks_.hasDialog(DialogNames::Users));
    route(AnwSimBtn, hooks_.hasDialog(DialogNames::PresenceSimulation));
    UpdateButtons();
    // Return is OK wherever the focus is, never a page's button ("Neu" beside a list).
    SetReturnButton(*this, btClose);
}

// Always returns false, so a failed check can show its message and return in one statement.
bool TEinstellF::error(const QString& text) {
    model_.prompts().showMessage(MessageKind::Error, text);
    return false;
}

// Runs at each show, so the window opens on the objects page with fresh lists, whatever page it
// was closed on. The mail data is copied as it stands at the start of the visit, and an unlocked
// object deletion doesn't carry over from an earlier one.
void TEinstellF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    visitAccount_ = model_.MailData;
    UnlockObjDelete = false;
    // With signals blocked, the jump to the objects page doesn't run pageChanged, which would
    // store the previous page's controls and mark the project as changed. lastPage_ is therefore
    // set by hand below.
    PageControl1->blockSignals(true);
    PageControl1->setCurrentWidget(ObjectsPg);
    PageControl1->blockSignals(false);
    lastPage_ = ObjectsPg;
    FillViewLb();
    GroupLB->clear();
    GroupLB->addItems(model_.GroupList.texts());
    Init();
    // What the activation does in the other window system: the lists refilled.
    if (AnsichtLB->count() > 0 && !AnsichtLB->currentItem()) {
        AnsichtLB->setCurrentRow(0);
        AnsichtLBClick();
    }
    FillMakroLb();
    FillObjLb();
    ApplyAccessRights();
}

// ActivationChange comes both when the window gains and when it loses the focus; only the gain
// refills the lists, so that changes made meanwhile in other windows show up. The access rights
// follow last, as in showEvent.
void TEinstellF::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        FillMakroLb();
        FillObjLb();
        ApplyAccessRights();
    }
}

// The Delete key in one of the four lists runs the same handler as the list's delete button, and
// returning true keeps the list from handling the key as well. Delete in any other watched control
// goes on to QDialog.
bool TEinstellF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (watched == AnsichtLB) AnsDelBtnClick();
        else if (watched == ObjLB) DeleteObjBtnClick();
        else if (watched == MakroLB) DelMakroBtnClick();
        else if (watched == GroupLB) DelGroupBtnClick();
        else return QDialog::eventFilter(watched, event);
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == SpecPanel) {
        SpecPanelDblClick();
        return true;
    }
    // This label is recognised by its object name, unlike the other watched controls, which are
    // compared by pointer.
    if (event->type() == QEvent::MouseButtonDblClick && watched->objectName() == QLatin1String("PasswLb")) {
        // The app password shown in plain text and hidden again.
        AppPasswEd->setEchoMode(AppPasswEd->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                             : QLineEdit::Password);
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == PreviewIm) {
        LayOutBtnClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// By the time this signal arrives the tab widget already shows the new page, so the page being
// left is known only from lastPage_. It must be stored before lastPage_ is overwritten.
void TEinstellF::pageChanged(int) {
    leavePage(lastPage_);
    lastPage_ = PageControl1->currentWidget();
    model_.ProjectChanged = true;
    if (lastPage_ == ObjectsPg) UpdateButtons();
    if (lastPage_ == MacroPg) {
        const bool any = MakroLB->count() > 0;
        // These three need at least one macro in the list. Buttons still waiting for their hook
        // are left alone, and the rights are applied again afterwards because this loop may have
        // enabled a locked button.
        for (QPushButton* b : {EditMakroBtn, RenameMakroBtn, DelMakroBtn})
            if (!later_.contains(b)) b->setEnabled(any);
        ApplyAccessRights();
    }
    if (lastPage_ == SecdataPg) loadSecurityPage();
}

// Only these three pages are stored on leaving; for the others nothing is done here.
void TEinstellF::leavePage(QWidget* page) {
    if (page == GeneralPg) storeGeneralPage();
    else if (page == DirectoriesPg) ApplyDirectories();
    else if (page == SecdataPg) storeSecurityPage();
}

// AccessMask is a set of locks, and 0 locks nothing. The bits add up: 0x14 is 0x10 and 4, so both
// the object and macro buttons and the view buttons are disabled, while 0x81 disables ModulSelBtn,
// MacroTimesBtn and AnwSimBtn. The method only disables, so it has to run after whatever enables
// buttons, and a lowered mask takes effect only once UpdateButtons has enabled them again.
void TEinstellF::ApplyAccessRights() {
    if (AccessMask == 0) return;
    auto lock = [](std::initializer_list<QPushButton*> buttons) {
        for (QPushButton* b : buttons)
            b->setEnabled(false);
    };
    if (AccessMask & 0x10)
        lock({FontBtn, NewObjBtn, ObjBearbBtn, RenameObjBtn, DeleteObjBtn, TypDefBtn, NewMakroBtn, EditMakroBtn,
              RenameMakroBtn, DelMakroBtn});
    if (AccessMask & 1) lock({ModulSelBtn});
    if (AccessMask & 0x80) lock({MacroTimesBtn, AnwSimBtn});
    if (AccessMask & 4) lock({NewAnsBtn, AnsDelBtn, RenameBtn, LayOutBtn, BKColorBtn, BitmapBtn, DelBitMBtn});
}

// Sets the state afresh from the current selections, so it can be called at any time and in any
// number. Buttons in later_ are skipped, otherwise a command without a hook would become
// clickable.
void TEinstellF::UpdateButtons() {
    auto enable = [this](QPushButton* b, bool on) {
        if (!later_.contains(b)) b->setEnabled(on);
    };
    const bool object = ObjLB->currentItem() != nullptr;
    for (QPushButton* b : {DeleteObjBtn, RelObjBtn, ObjBearbBtn, ObjEditStdBt, RenameObjBtn})
        enable(b, object);
    // These don't depend on the selected object or view. For the three macro buttons that need an
    // entry, pageChanged narrows this down when the macro page is opened.
    for (QPushButton* b : {NewObjBtn, TypDefBtn, NewMakroBtn, EditMakroBtn, RenameMakroBtn, DelMakroBtn, ModulSelBtn,
                           MacroTimesBtn, CopyBt, SpecialMacrosBt, FontBtn, AstroBtn, HolidaysBtn, EmailBtn,
                           UsersBtn, AnwSimBtn})
        enable(b, true);
    const bool view = selectedView() >= 0;
    for (QPushButton* b : {AnsDelBtn, RenameBtn, BitmapBtn, DelBitMBtn, LayOutBtn, BKColorBtn})
        enable(b, view);
    // Removing a picture needs a picture as well as a view. The line comes after the loop, which
    // has just enabled the button for the view alone.
    if (view && BitMapPath.isEmpty()) DelBitMBtn->setEnabled(false);
    ColorPnl->setVisible(view);
    ApplyAccessRights();
}

// The page in front has not been left by a page change, so its controls are stored here first;
// otherwise its last edits would be missing from what SaveSettings writes. The directories are
// applied whichever page is in front.
void TEinstellF::Close() {
    leavePage(PageControl1->currentWidget());
    ApplyDirectories();
    SaveSettings(model_, settings_);
    SaveConnectionSettings(model_);
    // isHidden tells whether the panel itself was hidden. isVisible would also be false when the
    // panel merely lies on a page that isn't in front, and the choice would then be lost on
    // closing from another page.
    model_.ProjectData.UseSQLiteHist = cbSQLiteHistory->isChecked() && !pnHistory->isHidden();
    model_.ProjectData.SQLiteIPAddr = edIPSQLiteServer->text();
    accept();
}

// Empties the preview only and leaves the model alone. With BitMapPath empty, the next
// UpdateButtons disables DelBitMBtn.
void TEinstellF::Clear() {
    if (PreviewIm) PreviewIm->clear();
    if (PictPath) PictPath->clear();
    BitMapPath.clear();
}

// The project's file name may use either slash. With "/proj\Haus.SPG" the folder becomes "/proj";
// a bare "Haus.SPG" has no folder, so the data folder is used instead of the working directory. A
// file that can't be removed, or isn't there, is not reported.
void TEinstellF::DeletePCModeTT(const QString& fileName) {
    const QFileInfo project(QString(model_.ProjectFileName).replace(u'\\', u'/'));
    const QString dir = model_.ProjectFileName.contains(u'/') || model_.ProjectFileName.contains(u'\\')
                            ? project.absolutePath()
                            : settings_.DataDir;
    QFile::remove(dir + u'/' + fileName);
}

// The names are fixed, and each file is tried on its own, so a missing one doesn't keep the others
// from being removed.
void TEinstellF::DeleteAllTTBtnClick() {
    for (const char* name : {"ObjTT.TCF", "PSiTT.TCF", "MacTT.TCF"})
        DeletePCModeTT(QLatin1String(name));
}

} // namespace quintor
