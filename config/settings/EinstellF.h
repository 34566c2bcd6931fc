// The settings window "Einstellungen": the project explorer (views, objects,
// macros) and the pages of the program and project settings.
#pragma once

#include "config/model/ProjectObserver.h"
#include "config/settings/EditorHooks.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QSize>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace quintor {

class FileDialogService;
struct ProgramSettings;

// What the window asks of the program besides the model's prompts.
struct SettingsServices {
    FileDialogService* files = nullptr;
    std::function<bool(QColor&)> chooseColor;
    std::function<bool(QFont&)> chooseFont;
    // A folder chosen starting at the given one; empty when cancelled.
    std::function<QString(const QString&)> chooseDirectory;
    // The size of the screen new views are made for.
    QSize screenSize{1280, 1024};
};

class TEinstellF : public QDialog, private ProjectObserver {
    Q_OBJECT
public:
    TEinstellF(ProjectModel& model, ProgramSettings& settings, const EditorHooks& hooks,
               SettingsServices services, QWidget* parent = nullptr);
    ~TEinstellF() override;

    // Loads the settings into the general, folders and PC-mode pages.
    void Init();
    void Clear();
    void FillObjLb();
    void FillMakroLb();
    void FillViewLb();
    void UpdateButtons();
    void ApplyAccessRights();
    // Stores the folder edits into the settings and makes them the folders in use.
    void ApplyDirectories();
    // Deletes one current time-table file beside the project file.
    void DeletePCModeTT(const QString& fileName);
    void FillPlaceList();
    void ReadGeoPos();
    // Hook entries changed: commands follow their hooks.
    void refreshCommands();

    // The functions locked for the present user.
    void setAccessMask(int mask) { AccessMask = mask; }

    // The view list's entry dragged from row `from` to `to`: ViewList follows.
    void moveView(int from, int to);

signals:
    // Objects were added, renamed or deleted (the main window refreshes its views of them).
    void objectsChanged();
    // The main window's presence-simulation command.
    void presenceSimulationRequested();
    // "&Modulauswahl": the module window at this window's place.
    void moduleWindowRequested(QPoint place);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Controls (the tests reach them by object name).
    QTabWidget* PageControl1;
    QWidget *ViewsPg, *ObjectsPg, *MacroPg, *GeneralPg, *DirectoriesPg, *SecdataPg, *PCModeSettingsPg;
    QListWidget* AnsichtLB;
    QPushButton *NewAnsBtn, *RenameBtn, *AnsDelBtn, *LayOutBtn, *BitmapBtn, *DelBitMBtn, *BKColorBtn,
        *DefaultVisuBtn;
    QLabel *ColorPnl, *PreviewIm, *PictPath;
    QListWidget* ObjLB;
    QCheckBox* ShowUnusedObjCB;
    QPushButton *ModulSelBtn, *RelObjBtn, *ObjBearbBtn, *ObjEditStdBt, *NewObjBtn, *RenameObjBtn, *DeleteObjBtn,
        *CopyBt, *TypDefBtn, *SpecialMacrosBt;
    QLabel* SpecPanel;
    QListWidget* MakroLB;
    QPushButton *NewMakroBtn, *EditMakroBtn, *RenameMakroBtn, *DelMakroBtn, *MacroTimesBtn;
    QCheckBox *ShowHintCB, *MainVorneCB, *AutoSaveCB, *AutoLoadCB, *PCModeAutostartCB, *MenMakroManCB,
        *WriteMsgFileCB, *ProjectModeCB, *SaveReloadExeValsCB, *NoHdwRequestCB, *HistoryCB, *cbSQLiteHistory;
    QSpinBox *SaveFilesCountSE, *AutoSaveMinutesSE, *seRequestLimit;
    QWidget* pnHistory;
    QLineEdit* edIPSQLiteServer;
    QComboBox *PLZBox, *CountryCB;
    QLabel *GeoLLb, *GeoBLb, *EditorFontLb;
    QListWidget* GroupLB;
    QPushButton *NewGroupBtn, *DelGroupBtn, *AstroBtn, *AnwSimBtn, *HolidaysBtn, *EmailBtn, *FontBtn;
    QLineEdit *SysLibBMPEdt, *SysLibDATEdt, *PaintPathEdt;
    QLineEdit *AppUserEd, *AppPasswEd, *edSMSCode, *edVPNToken, *edVPNSubdomain;
    QComboBox* coVPNServer;
    QPushButton* UsersBtn;
    QCheckBox *DelObjTTCB, *DelMacTTCB, *DelPSiTTCB;
    QPushButton *DeleteAllTTBtn, *HelpBtn1, *btClose;

    int AccessMask = 0;
    bool UnlockObjDelete = false;
    QString BitMapPath;

    void viewListCleared() override;
    void projectCleared() override;

    QWidget* buildViewsPage();
    QWidget* buildObjectsPage();
    QWidget* buildMacroPage();
    QWidget* buildGeneralPage();
    QWidget* buildDirectoriesPage();
    QWidget* buildSecurityPage();
    QWidget* buildPCModePage();
    void pageChanged(int index);
    void leavePage(QWidget* page);
    void storeGeneralPage();
    void storeSecurityPage();
    void loadSecurityPage();
    void showPicture(const QString& path);
    void showCoordinates();
    void selectObject(const QString& name);
    int selectedView() const;
    QString selectedObject() const;
    // A command routed through a hook: enabled only while the hook is set.
    void route(QPushButton* button, bool available);
    bool error(const QString& text);

    ProjectModel& model_;
    ProgramSettings& settings_;
    const EditorHooks& hooks_;
    SettingsServices services_;
    QWidget* lastPage_ = nullptr;
    // The mail account as this visit found it: the installation's when the visit ticks
    // the project mode, whatever the visit edited.
    TMailData visitAccount_;
    QList<QPushButton*> later_; // commands whose windows are not there yet

    // "&OK": stores the settings and closes.
    void Close();
    // Views page.
    void NewAnsBtnClick();
    void RenameBtnClick();
    void AnsDelBtnClick();
    void LayOutBtnClick();
    void BitmapBtnClick();
    void DelBitMBtnClick();
    void BKColorBtnClick();
    void DefaultVisuBtnClick();
    void AnsichtLBClick();
    // Objects page.
    void NewObjBtnClick();
    void ObjBearbBtnClick();
    // Opens the selected object with open; the lists follow a rename or a removal.
    void editSelectedObject(const std::function<void(const PPSObj&)>& open);
    void RenameObjBtnClick();
    void DeleteObjBtnClick();
    void CopyBtClick();
    void RelObjBtnClick();
    void SpecPanelDblClick();
    // Macros page.
    void NewMakroBtnClick();
    void EditMakroBtnClick();
    void RenameMakroBtnClick();
    void DelMakroBtnClick();
    // General page.
    void NewGroupBtnClick();
    void DelGroupBtnClick();
    void FontBtnClick();
    void DeleteAllTTBtnClick();
};

} // namespace quintor
