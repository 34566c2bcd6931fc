// The module window "Hardware-Module": the type library on the left, the
// project's modules on the right; adds a type by hand, imports from the central
// and the gateways, opens a module's editor, deletes and marks modules for reset.
#pragma once

#include "config/modulelogic/DeviceTypeSeam.h"
#include "config/modulelogic/ModuleImport.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace quintor {

class ProjectModel;
struct ProgramSettings;
class TPeerService;
class TModulType;
class TPSModul;

class TModulAuswF : public QDialog {
    Q_OBJECT
public:
    TModulAuswF(ProjectModel& model, ProgramSettings& settings, QWidget* parent = nullptr);
    ~TModulAuswF() override;

    // The central's and gateways' requests (device lists, parameter sets, names)
    // through the peer service.
    void setPeerService(TPeerService* hardware);
    // The same pieces one by one (tests, other front ends).
    void setImportPeer(ImportPeer peer) { peer_ = std::move(peer); }
    void setNameRequest(std::function<QString(const QString& address)> request) {
        names_ = std::move(request);
    }
    // Device-type files, lamp import and the channels of a manual add.
    void setDeviceTypeServices(DeviceTypeServices services) { types_ = std::move(services); }

    // Refills Modulbox from ModulList, only the chosen gateway's modules when a
    // gateway after "Alle Geräte" is chosen.
    void RefreshBox();
    // Builds the type library from the catalogue and starts an empty project.
    void InitAll();
    // Modulbox := the entries of ModulList.
    void FillFromModulList();
    // Fills the library list by the system filter.
    void FillLibraryList();

    // The module of a Modulbox entry.
    static TPSModul* ModuleOf(const QListWidget& box, int row);

    // Empties the list of the project's modules (a project is unloaded).
    void clearModuleList();

signals:
    // Objects were deleted or created: the settings window refills its object list.
    void objectsChanged();
    // An import from the central or the gateways has ended.
    void importFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // The buttons' commands; the imports end with importFinished.
    void GetModulBtnClick();
    void GetCentDevBtClick();
    void GetAllInterfDevBtClick();
    void EditModulBtnClick();
    void DelModulBtnClick();
    void DelAllModulBtnClick();
    void ResetModulesBtClick();
    void ModulBoxClick();

private:
    QListWidget* Modulbox;
    void buildControls();
    void ModulAuswLBClick();
    // Each import step hands on to then when it has ended (a lamp gateway's
    // exchange ends later; the others at once).
    void importFromGateway(ModuleImport& run, int index, std::function<void()> then);
    void importLamps(int index, std::function<void()> then);
    void importGatewaysFrom(int i, std::shared_ptr<ModuleImport> run, std::function<void()> then);
    // An import begins (wait cursor, no second one); the returned step ends it:
    // the report, the refreshed lists, importFinished.
    std::function<void()> beginImport(std::shared_ptr<ModuleImport> run);
    void fetchNames(ModuleImport& run, const QString& address);
    void finishImport(ModuleImport& run);
    // The import of "Module importieren" once the BidCoS service is there (or is not).
    void importFromCentral(ModuleImport& run, int selected, bool serviceOk, std::function<void()> then);
    ModuleImport makeRun();
    bool mayDelete(const TPSModul& module);
    void colourMemo(bool reseted);
    TModulType* selectedType() const;

    ProjectModel& model_;
    ProgramSettings& settings_;
    ImportPeer peer_;
    std::function<QString(const QString&)> names_;
    DeviceTypeServices types_;
    bool WngManModulSelect = false;
    // An import runs (it may wait for the BidCoS service or a lamp gateway): a
    // second one does not begin.
    bool importing_ = false;

    QCheckBox* cbAlphaSort;
    QLabel* SystemLb;
    QComboBox* SystemSelCB;
    QListWidget* ModulAuswLB;
    QLabel* SelModImg;
    QPushButton* GetModulBtn;
    QComboBox* InterfaceCB;
    QLabel* Schnittstelle;
    QPushButton* btRemoveGW;
    QPushButton* GetCentDevBt;
    QPushButton* GetAllInterfDevBt;
    QCheckBox* ImportVirtModCB;
    QCheckBox* CBNoNames;
    QLabel* InterfLb;
    QComboBox* InterfModulCB;
    QLabel* UseModImg;
    QPlainTextEdit* ShowModulTypMB;
    QLabel* pnHardwareAddr;
    QPushButton* EditModulBtn;
    QPushButton* DelModulBtn;
    QPushButton* DelAllModulBtn;
    QPushButton* ResetModulesBt;
    QPushButton* HelpBtn;
    QPushButton* CloseBtn;
};

} // namespace quintor
