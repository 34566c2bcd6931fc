// The module window "Hardware-Module": the type library on the left, the
// project's modules on the right; adds a type by hand, imports from the central
// and the gateways, opens a module's editor, deletes and marks modules for reset.
#pragma once

#include "config/modulelogic/DeviceTypeSeam.h"
#include "config/modulelogic/ModuleImport.h"
#include "config/model/ProjectObserver.h"
#include "config/modules/ImportReader.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QHideEvent;

namespace quintor {

class ProjectModel;
struct ProgramSettings;
class TBidCosService;
class TPeerImportRequests;
class TModulType;
class TPSModul;

class TModulAuswF : public QDialog, private ProjectObserver {
    Q_OBJECT
public:
    TModulAuswF(ProjectModel& model, ProgramSettings& settings, QWidget* parent = nullptr);
    ~TModulAuswF() override;

    // The central's and gateways' requests (device lists, parameter sets, names)
    // through the peer floor's import requests.
    void setImportRequests(TPeerImportRequests* requests);
    // The PC's BidCoS service, started for an import from it (none: not started).
    void setBidCosService(TBidCosService* service) { bidCos_ = service; }
    // The same requests answered at once (tests, other front ends).
    void setImportPeer(ImportPeer peer);
    void setNameRequest(std::function<QString(const QString& address)> request);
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

    // Empties the list of the project's modules (a project is unloaded); an
    // import under way ends without changing anything.
    void clearModuleList();
    // An import runs (reading, or a lamp gateway's exchange).
    bool importing() const { return importing_; }

signals:
    // Objects were deleted or created: the settings window refills its object list.
    void objectsChanged();
    // An import from the central or the gateways has ended.
    void importFinished();

protected:
    void showEvent(QShowEvent* event) override;
    // Activated again: the gateway combos follow the gateways (as on interfacesChanged).
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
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
    // "Abbruch" while an import reads: the project stays as it was.
    void ImportCancelBtClick();

private:
    QListWidget* Modulbox;
    void buildControls();
    // A gateway was added, renamed or removed (the hardware window): the gateway
    // combos list the gateways again, each choice kept by its gateway, not its name;
    // a filter whose gateway is gone shows every module again.
    void interfacesChanged() override;
    // Fills the gateway combos; keep: the choices stay on their gateways.
    void fillGatewayLists(bool keep);
    // The gateway chosen in InterfaceCB, as its row of HdwInterfList; -1 for none.
    int chosenGatewayRow() const;
    void ModulAuswLBClick();
    // An import is planned first (its steps, and what each reads), then read
    // step by step, then carried out on what was read.
    struct ImportStep {
        enum class Kind { Lists, Lamps, Note, Message };
        Kind kind = Kind::Lists;
        QString gateway; // its name; empty: the central
        std::vector<std::pair<int, bool>> lists; // port, quiet
        int job = -1;                            // its reads
        QString text;
        MessageKind message = MessageKind::Information;
        static ImportStep lamps(const QString& gateway) {
            ImportStep s;
            s.kind = Kind::Lamps;
            s.gateway = gateway;
            return s;
        }
        // A note for the report; with a kind, a message box of its own at once.
        static ImportStep note(const QString& text, std::optional<MessageKind> box = {}) {
            ImportStep s;
            s.kind = box ? Kind::Message : Kind::Note;
            s.text = text;
            if (box) s.message = *box;
            return s;
        }
    };
    struct ImportPlan {
        std::shared_ptr<ModuleImport> run;
        std::vector<ImportStep> steps;
        std::vector<ImportReadJob> jobs;
        std::function<void()> afterwards; // before the report
        int modulesBefore = 0;            // the project's modules when the plan was made
    };
    std::shared_ptr<ImportPlan> newPlan();
    // The lamp gateway's exchange hangs on context: deleting it drops the exchange, then never follows.
    void importLamps(int index, QObject* context, std::function<void()> then);
    void planGateway(ImportPlan& plan, int index);
    void planLists(ImportPlan& plan, int index, const QString& address, const QString& namesFrom,
                   std::vector<std::pair<int, bool>> lists);
    void planCentral(ImportPlan& plan, int selected, bool serviceOk);
    // The address names are asked at (empty: none asked).
    QString namesAddress(const QString& address) const;
    void runPlan(std::shared_ptr<ImportPlan> plan);
    void applyFrom(std::shared_ptr<ImportPlan> plan, std::size_t step);
    // An import begins: the status line and "Abbruch" show, the import buttons
    // wait; endImport puts them back.
    void beginImport();
    void endImport();
    void finishImport(const ImportPlan& plan);
    int gatewayIndex(const QString& name) const;
    bool mayDelete(const TPSModul& module);
    void colourMemo(bool reseted);
    TModulType* selectedType() const;

    ProjectModel& model_;
    ProgramSettings& settings_;
    DeviceTypeServices types_;
    TImportReader* reader_;
    bool hasNames_ = false; // the source asks names
    ImportPeer peer_;       // the requests answered at once, when set so
    std::function<QString(const QString&)> names_;
    TBidCosService* bidCos_ = nullptr;
    bool WngManModulSelect = false;
    // An import runs (it may wait for the BidCoS service, its reads or a lamp
    // gateway): a second one does not begin. Each import has its generation; a
    // step of an ended one does nothing.
    bool importing_ = false;
    bool applying_ = false;
    quint64 importGeneration_ = 0;
    // While a lamp gateway's exchange runs: its context, and what "Abbruch" does
    // (the lamps left out, the import goes on with its next step).
    QPointer<QObject> lampExchange_;
    std::function<void()> skipLamps_;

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
    QLabel* ImportStatusLb;
    QPushButton* ImportCancelBt;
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
