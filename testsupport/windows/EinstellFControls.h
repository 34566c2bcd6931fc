// The settings window's controls as the tests reach them, by object name:
// EinstellFControls(window).ObjLB.
#pragma once

#include "config/settings/EinstellF.h"
#include "testsupport/qt/WindowChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace quintor {

// Gathers pointers to the controls of a TEinstellF so that a test can read and operate them
// without touching the window's own members. Constructing it binds w and then runs one child()
// lookup per field, by widget class and object name; the test works on the live widgets through
// the stored pointers. The fields are a snapshot: a control the window makes or replaces later is
// not picked up, so the window has to be built first. The struct deletes nothing, and its pointers
// are good only as long as the widgets live.
struct EinstellFControls {
    explicit EinstellFControls(TEinstellF& window) : w(window) {}
    // Has to stay declared above the pointers: members are initialised in declaration order, and
    // each lookup below already uses w.
    TEinstellF& w;
    QTabWidget* PageControl1 = child<QTabWidget>(w, "PageControl1");
    // The pages are held as plain QWidget, enough for asking about visibility or the current tab.
    // Qt reports isVisible() as false for a widget on a tab page that is not current, so a test
    // has to switch the tab before it checks visibility.
    QWidget* ViewsPg = child<QWidget>(w, "ViewsPg");
    QWidget* ObjectsPg = child<QWidget>(w, "ObjectsPg");
    QWidget* MacroPg = child<QWidget>(w, "MacroPg");
    QWidget* GeneralPg = child<QWidget>(w, "GeneralPg");
    QWidget* DirectoriesPg = child<QWidget>(w, "DirectoriesPg");
    QWidget* SecdataPg = child<QWidget>(w, "SecdataPg");
    QWidget* PCModeSettingsPg = child<QWidget>(w, "PCModeSettingsPg");
    // currentItem() of a list is null while no row is current, so select a row before reading it.
    QListWidget* AnsichtLB = child<QListWidget>(w, "AnsichtLB");
    // QPushButton::click() does nothing on a disabled button; check isEnabled() first, as
    // DevEditFixture::click does, or the test goes on without the action.
    QPushButton* NewAnsBtn = child<QPushButton>(w, "NewAnsBtn");
    QPushButton* RenameBtn = child<QPushButton>(w, "RenameBtn");
    QPushButton* AnsDelBtn = child<QPushButton>(w, "AnsDelBtn");
    QPushButton* LayOutBtn = child<QPushButton>(w, "LayOutBtn");
    QPushButton* BitmapBtn = child<QPushButton>(w, "BitmapBtn");
    QPushButton* DelBitMBtn = child<QPushButton>(w, "DelBitMBtn");
    QPushButton* BKColorBtn = child<QPushButton>(w, "BKColorBtn");
    QPushButton* DefaultVisuBtn = child<QPushButton>(w, "DefaultVisuBtn");
    // Looked up as a QLabel although its name suggests a panel; the class given here has to fit
    // the widget's real class as well as its object name.
    QLabel* ColorPnl = child<QLabel>(w, "ColorPnl");
    QLabel* PreviewIm = child<QLabel>(w, "PreviewIm");
    QLabel* PictPath = child<QLabel>(w, "PictPath");
    // For EinstellFControls(window).ObjLB the temporary struct is gone after the statement, but
    // the pointer it gave stays usable, since the list belongs to the window.
    QListWidget* ObjLB = child<QListWidget>(w, "ObjLB");
    QCheckBox* ShowUnusedObjCB = child<QCheckBox>(w, "ShowUnusedObjCB");
    QPushButton* ModulSelBtn = child<QPushButton>(w, "ModulSelBtn");
    QPushButton* RelObjBtn = child<QPushButton>(w, "RelObjBtn");
    QPushButton* ObjBearbBtn = child<QPushButton>(w, "ObjBearbBtn");
    QPushButton* ObjEditStdBt = child<QPushButton>(w, "ObjEditStdBt");
    QPushButton* NewObjBtn = child<QPushButton>(w, "NewObjBtn");
    QPushButton* RenameObjBtn = child<QPushButton>(w, "RenameObjBtn");
    QPushButton* DeleteObjBtn = child<QPushButton>(w, "DeleteObjBtn");
    QPushButton* CopyBt = child<QPushButton>(w, "CopyBt");
    QPushButton* TypDefBtn = child<QPushButton>(w, "TypDefBtn");
    QPushButton* SpecialMacrosBt = child<QPushButton>(w, "SpecialMacrosBt");
    QLabel* SpecPanel = child<QLabel>(w, "SpecPanel");
    QListWidget* MakroLB = child<QListWidget>(w, "MakroLB");
    QPushButton* NewMakroBtn = child<QPushButton>(w, "NewMakroBtn");
    QPushButton* EditMakroBtn = child<QPushButton>(w, "EditMakroBtn");
    QPushButton* RenameMakroBtn = child<QPushButton>(w, "RenameMakroBtn");
    QPushButton* DelMakroBtn = child<QPushButton>(w, "DelMakroBtn");
    QPushButton* MacroTimesBtn = child<QPushButton>(w, "MacroTimesBtn");
    QCheckBox* ShowHintCB = child<QCheckBox>(w, "ShowHintCB");
    QCheckBox* MainVorneCB = child<QCheckBox>(w, "MainVorneCB");
    QCheckBox* AutoSaveCB = child<QCheckBox>(w, "AutoSaveCB");
    QCheckBox* AutoLoadCB = child<QCheckBox>(w, "AutoLoadCB");
    QCheckBox* PCModeAutostartCB = child<QCheckBox>(w, "PCModeAutostartCB");
    QCheckBox* MenMakroManCB = child<QCheckBox>(w, "MenMakroManCB");
    QCheckBox* WriteMsgFileCB = child<QCheckBox>(w, "WriteMsgFileCB");
    QCheckBox* ProjectModeCB = child<QCheckBox>(w, "ProjectModeCB");
    QCheckBox* SaveReloadExeValsCB = child<QCheckBox>(w, "SaveReloadExeValsCB");
    QCheckBox* NoHdwRequestCB = child<QCheckBox>(w, "NoHdwRequestCB");
    QCheckBox* HistoryCB = child<QCheckBox>(w, "HistoryCB");
    QCheckBox* cbSQLiteHistory = child<QCheckBox>(w, "cbSQLiteHistory");
    // A spin box cuts setValue() to its range: with a maximum of 10, setting 12 gives 10. Read
    // value() back before relying on the number.
    QSpinBox* SaveFilesCountSE = child<QSpinBox>(w, "SaveFilesCountSE");
    QSpinBox* AutoSaveMinutesSE = child<QSpinBox>(w, "AutoSaveMinutesSE");
    QSpinBox* seRequestLimit = child<QSpinBox>(w, "seRequestLimit");
    QWidget* pnHistory = child<QWidget>(w, "pnHistory");
    QLineEdit* edIPSQLiteServer = child<QLineEdit>(w, "edIPSQLiteServer");
    // setCurrentIndex() emits currentIndexChanged but not activated, which Qt keeps for a choice
    // by the user.
    QComboBox* PLZBox = child<QComboBox>(w, "PLZBox");
    QComboBox* CountryCB = child<QComboBox>(w, "CountryCB");
    QLabel* GeoLLb = child<QLabel>(w, "GeoLLb");
    QLabel* GeoBLb = child<QLabel>(w, "GeoBLb");
    QLabel* EditorFontLb = child<QLabel>(w, "EditorFontLb");
    QListWidget* GroupLB = child<QListWidget>(w, "GroupLB");
    QPushButton* NewGroupBtn = child<QPushButton>(w, "NewGroupBtn");
    QPushButton* DelGroupBtn = child<QPushButton>(w, "DelGroupBtn");
    QPushButton* AstroBtn = child<QPushButton>(w, "AstroBtn");
    QPushButton* AnwSimBtn = child<QPushButton>(w, "AnwSimBtn");
    QPushButton* HolidaysBtn = child<QPushButton>(w, "HolidaysBtn");
    QPushButton* EmailBtn = child<QPushButton>(w, "EmailBtn");
    QPushButton* FontBtn = child<QPushButton>(w, "FontBtn");
    // setText() emits textChanged but neither textEdited nor editingFinished; code that listens to
    // those needs simulated key input or a change of focus.
    QLineEdit* SysLibBMPEdt = child<QLineEdit>(w, "SysLibBMPEdt");
    QLineEdit* SysLibDATEdt = child<QLineEdit>(w, "SysLibDATEdt");
    QLineEdit* PaintPathEdt = child<QLineEdit>(w, "PaintPathEdt");
    QLineEdit* AppUserEd = child<QLineEdit>(w, "AppUserEd");
    QLineEdit* AppPasswEd = child<QLineEdit>(w, "AppPasswEd");
    QLineEdit* edSMSCode = child<QLineEdit>(w, "edSMSCode");
    QLineEdit* edVPNToken = child<QLineEdit>(w, "edVPNToken");
    QLineEdit* edVPNSubdomain = child<QLineEdit>(w, "edVPNSubdomain");
    QComboBox* coVPNServer = child<QComboBox>(w, "coVPNServer");
    QPushButton* UsersBtn = child<QPushButton>(w, "UsersBtn");
    QCheckBox* DelObjTTCB = child<QCheckBox>(w, "DelObjTTCB");
    QCheckBox* DelMacTTCB = child<QCheckBox>(w, "DelMacTTCB");
    QCheckBox* DelPSiTTCB = child<QCheckBox>(w, "DelPSiTTCB");
    QPushButton* DeleteAllTTBtn = child<QPushButton>(w, "DeleteAllTTBtn");
    QPushButton* HelpBtn1 = child<QPushButton>(w, "HelpBtn1");
    QPushButton* btClose = child<QPushButton>(w, "btClose");
};

} // namespace quintor
