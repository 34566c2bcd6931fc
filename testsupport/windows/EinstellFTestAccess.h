// The settings window's controls as the tests see them: EinstellFTestAccess(window).ObjLB.
#pragma once

#include "config/settings/EinstellF.h"

namespace quintor {

// Gives tests the controls of a TEinstellF by copying the window's own member pointers, with no
// search by object name. A member renamed or removed in the window therefore stops the build here,
// whereas a changed object name shows up in EinstellFControls only when the test runs. Each
// pointer is copied once, at construction, so the window must have created its controls by then,
// and a later reassignment in the window is not seen. The widgets stay the window's; nothing is
// deleted here.
struct EinstellFTestAccess {
    explicit EinstellFTestAccess(TEinstellF& window) : w(window) {}
    // Declared first because the initialisers below read through it. Being a reference, it also
    // rules out assigning one struct to another; for a second window, construct a second struct.
    TEinstellF& w;
    QTabWidget* PageControl1 = w.PageControl1;
    // A QWidget pointer also accepts a member of a derived class, but that conversion needs the
    // derived class's full definition, not just a forward declaration.
    QWidget* ViewsPg = w.ViewsPg;
    QWidget* ObjectsPg = w.ObjectsPg;
    QWidget* MacroPg = w.MacroPg;
    QWidget* GeneralPg = w.GeneralPg;
    QWidget* DirectoriesPg = w.DirectoriesPg;
    QWidget* SecdataPg = w.SecdataPg;
    QWidget* PCModeSettingsPg = w.PCModeSettingsPg;
    QListWidget* AnsichtLB = w.AnsichtLB;
    // Copying a pointer of the same type compiles with a mere forward declaration of its class; a
    // test that calls the widget's methods needs the full Qt header.
    QPushButton* NewAnsBtn = w.NewAnsBtn;
    QPushButton* RenameBtn = w.RenameBtn;
    QPushButton* AnsDelBtn = w.AnsDelBtn;
    QPushButton* LayOutBtn = w.LayOutBtn;
    QPushButton* BitmapBtn = w.BitmapBtn;
    QPushButton* DelBitMBtn = w.DelBitMBtn;
    QPushButton* BKColorBtn = w.BKColorBtn;
    QPushButton* DefaultVisuBtn = w.DefaultVisuBtn;
    QLabel* ColorPnl = w.ColorPnl;
    QLabel* PreviewIm = w.PreviewIm;
    QLabel* PictPath = w.PictPath;
    QListWidget* ObjLB = w.ObjLB;
    QCheckBox* ShowUnusedObjCB = w.ShowUnusedObjCB;
    QPushButton* ModulSelBtn = w.ModulSelBtn;
    QPushButton* RelObjBtn = w.RelObjBtn;
    QPushButton* ObjBearbBtn = w.ObjBearbBtn;
    QPushButton* ObjEditStdBt = w.ObjEditStdBt;
    QPushButton* NewObjBtn = w.NewObjBtn;
    QPushButton* RenameObjBtn = w.RenameObjBtn;
    QPushButton* DeleteObjBtn = w.DeleteObjBtn;
    QPushButton* CopyBt = w.CopyBt;
    QPushButton* TypDefBtn = w.TypDefBtn;
    QPushButton* SpecialMacrosBt = w.SpecialMacrosBt;
    QLabel* SpecPanel = w.SpecPanel;
    QListWidget* MakroLB = w.MakroLB;
    QPushButton* NewMakroBtn = w.NewMakroBtn;
    QPushButton* EditMakroBtn = w.EditMakroBtn;
    QPushButton* RenameMakroBtn = w.RenameMakroBtn;
    QPushButton* DelMakroBtn = w.DelMakroBtn;
    QPushButton* MacroTimesBtn = w.MacroTimesBtn;
    QCheckBox* ShowHintCB = w.ShowHintCB;
    QCheckBox* MainVorneCB = w.MainVorneCB;
    QCheckBox* AutoSaveCB = w.AutoSaveCB;
    QCheckBox* AutoLoadCB = w.AutoLoadCB;
    QCheckBox* PCModeAutostartCB = w.PCModeAutostartCB;
    QCheckBox* MenMakroManCB = w.MenMakroManCB;
    QCheckBox* WriteMsgFileCB = w.WriteMsgFileCB;
    QCheckBox* MultiProjModeCB = w.MultiProjModeCB;
    // Points to the live box, so isChecked() gives the state at the moment of the call, not the
    // one at construction.
    QCheckBox* SaveReloadExeValsCB = w.SaveReloadExeValsCB;
    QCheckBox* NoHdwRequestCB = w.NoHdwRequestCB;
    QCheckBox* HistoryCB = w.HistoryCB;
    QCheckBox* cbSQLiteHistory = w.cbSQLiteHistory;
    QSpinBox* SaveFilesCountSE = w.SaveFilesCountSE;
    QSpinBox* AutoSaveMinutesSE = w.AutoSaveMinutesSE;
    QSpinBox* seRequestLimit = w.seRequestLimit;
    QWidget* pnHistory = w.pnHistory;
    QLineEdit* edIPSQLiteServer = w.edIPSQLiteServer;
    QComboBox* PLZBox = w.PLZBox;
    QComboBox* CountryCB = w.CountryCB;
    QLabel* GeoLLb = w.GeoLLb;
    QLabel* GeoBLb = w.GeoBLb;
    QLabel* EditorFontLb = w.EditorFontLb;
    QListWidget* GroupLB = w.GroupLB;
    QPushButton* NewGroupBtn = w.NewGroupBtn;
    QPushButton* DelGroupBtn = w.DelGroupBtn;
    QPushButton* AstroBtn = w.AstroBtn;
    QPushButton* AnwSimBtn = w.AnwSimBtn;
    QPushButton* HolidaysBtn = w.HolidaysBtn;
    QPushButton* EmailBtn = w.EmailBtn;
    QPushButton* FontBtn = w.FontBtn;
    QLineEdit* SysLibBMPEdt = w.SysLibBMPEdt;
    QLineEdit* SysLibDATEdt = w.SysLibDATEdt;
    QLineEdit* PaintPathEdt = w.PaintPathEdt;
    QLineEdit* AppUserEd = w.AppUserEd;
    QLineEdit* AppPasswEd = w.AppPasswEd;
    QLineEdit* edSMSCode = w.edSMSCode;
    QLineEdit* edVPNToken = w.edVPNToken;
    QLineEdit* edVPNSubdomain = w.edVPNSubdomain;
    QComboBox* coVPNServer = w.coVPNServer;
    QPushButton* UsersBtn = w.UsersBtn;
    QCheckBox* DelObjTTCB = w.DelObjTTCB;
    QCheckBox* DelMacTTCB = w.DelMacTTCB;
    QCheckBox* DelPSiTTCB = w.DelPSiTTCB;
    QPushButton* DeleteAllTTBtn = w.DeleteAllTTBtn;
    QPushButton* HelpBtn1 = w.HelpBtn1;
    // Should closing delete the window, w and each copied pointer dangle, so read what the test
    // needs before that click.
    QPushButton* btClose = w.btClose;
};

} // namespace quintor
