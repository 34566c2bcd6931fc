// The one project the configuration program holds, with the program-wide
// settings, tables and catalogues that survive a project change.
//
// Everything lives on the GUI thread. The window programs use the process-wide
// instance (projectModel()); tests build their own.
#pragma once

#include "config/model/ElementKindDefaults.h"
#include "config/model/HeaderFillers.h"
#include "config/model/ModelObjects.h"
#include "config/model/ModelRecords.h"
#include "config/model/SettingsData.h"
#include "config/model/StringList.h"
#include "config/model/UserPrompts.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace quintor {

class ProjectObserver;

class ProjectModel {
public:
    // fillers: where the project file's writer takes its random characters.
    explicit ProjectModel(std::shared_ptr<const HeaderFillers> fillers = std::make_shared<const HeaderFillers>());
    ~ProjectModel();
    ProjectModel(const ProjectModel&) = delete;
    ProjectModel& operator=(const ProjectModel&) = delete;

    // --- Settings ---------------------------------------------------------------
    TEinstData EinstData;
    TProjectData ProjectData;
    TMailData MailData;
    TElementKindDefaults ElementKindDefaults;

    // --- Project lists ------------------------------------------------------------
    // Objects, devices and modules are owned by their cells; these lists refer to them.
    StringList<TPSObj> ObjList;        // object name -> object
    StringList<TDevice> DevList;       // channel name -> device
    StringList<TPSModul> ModulList;    // module name -> module
    StringList<TStrObj, true> UsrBMPList; // user picture definitions
    TextList DayList;                  // day choices of time tables
    TextList AnwSimList;               // presence-simulation rows
    StringList<TStrObj, true> TypList; // built-in type name -> type string
    TextList MakroTimeList;            // "day;time;macro" rows
    TextList SysMsgList;               // "date time >text" system messages
    TextList GroupList;                // object group names
    StringList<THdwInterface, true> FHZInterfList;
    StringList<TUserData, true> UserList;
    StringList<TModulType, true> ModulTypeList;
    StringList<TStrObj, true> TypDefList;  // type name -> state text
    StringList<TStrObj, true> TypPictList; // type name -> picture text
    StringList<TViewInfo, true> ViewList;
    StringList<THdwInterface, true> HdwInterfList;
    // The project's trace entries (object names), stored in the project file.
    QStringList DebugEntries;

    // --- Tables and catalogues --------------------------------------------------
    std::vector<TTypStrRec> TypStrRecs;
    std::vector<TZustInfoRec> ZustInfoRecs;
    std::vector<TModuleRec> ModuleTable; // the module catalogue
    int typStrRecCount() const { return static_cast<int>(TypStrRecs.size()); }
    int zustInfoRecCount() const { return static_cast<int>(ZustInfoRecs.size()); }
    int moduleCount() const { return static_cast<int>(ModuleTable.size()); }

    // --- Other globals ----------------------------------------------------------
    QString EnabledSystems; // "HM;FHZ;" when both systems are in use
    QString SystemNames;
    QString ProductName;
    QString ProductFileBase;
    QString ProgramVersion;
    QString ProjectFileName;
    QString ProjectName;
    bool ProjectChanged = false;
    PPSObj AnwSimObj;
    int AutoSaveSlot = -1;
    bool HMPicturesLoaded = false;
    bool FHZPicturesLoaded = false;
    int FHZ2000Count = 0;
    int FHZ1xxxCount = 0;
    bool ScrambleProjectFile = false; // line scrambling of the project file
    bool CodeCompiled = false;        // the engine file matches the project
    // The settings the last compile took into the engine file (CompiledSettingsText):
    // the engine file matches them only while they are the same.
    std::string CompiledSettings;
    QString ProjectFileBuild;         // build of the last project file read
    int NewerFileRefusals = 0;        // loads refused for a newer build in this run
    // The file this project was read from with a read error (absolute path), and
    // whether the user agreed to save over it: such a save never rotates the backups.
    QString DamagedFileName;
    bool DamagedSaveAgreed = false;

    // --- Life cycle ---------------------------------------------------------------
    // Product identity texts and project file scrambling (run once at start).
    void InitProductIdentity();
    // Element-kind defaults, empty lists and counters.
    void InitGlobalDefs();
    // DayList := the seven day names and the three day groups.
    void InitDayList();
    // Asks for a project name and starts an empty project; false when cancelled.
    bool NewProject();
    void ClearProjectLists();
    void ClearViewList();
    void ClearProject();
    // Releases the whole model (program end); the lists stay usable but empty.
    void FreeProjectLists();

    // The random characters of the project file's header and user passwords.
    const HeaderFillers& headerFillers() const { return *headerFillers_; }

    // The registry of the objects' ordinal numbers (objects made by CreateObj join it).
    const std::shared_ptr<OrdNoRegistry>& ordNoRegistry() const { return ordNos_; }

    // Index of the first ModuleTable entry with that ModID; -1 when none.
    int ModuleRecIndex(int modId) const;

    // --- Windows --------------------------------------------------------------------
    UserPrompts& prompts() const { return *prompts_; }
    // The window layer's prompts; nullptr restores the silent default. Not owned.
    void setPrompts(UserPrompts* prompts);
    void addObserver(ProjectObserver* observer);
    void removeObserver(ProjectObserver* observer);
    // Tells the observers that the gateways or the FHZ entries changed.
    void InterfacesChanged();

private:
    template <class F>
    void notify(F f);

    std::shared_ptr<const HeaderFillers> headerFillers_;
    std::shared_ptr<OrdNoRegistry> ordNos_ = std::make_shared<OrdNoRegistry>();
    SilentPrompts silent_;
    UserPrompts* prompts_ = &silent_;
    std::vector<ProjectObserver*> observers_;
};

// The program's one model.
ProjectModel& projectModel();

// Characters that may stand next to an object name in a macro line: codes 0 to
// 47, 58 to 64, 91 to 94 and 123 to 126 (not digits, letters, '_', '`' nor
// anything from 127 up).
struct NameDelimiterSet {
    constexpr bool contains(QChar c) const {
        const char16_t u = c.unicode();
        return u <= 47 || (u >= 58 && u <= 64) || (u >= 91 && u <= 94) || (u >= 123 && u <= 126);
    }
};
inline constexpr NameDelimiterSet NameDelimiters;

// Creating objects and deleting modules, which the model's own clearing uses
// (the other object operations: ObjectOperations.h).

// New object Name; nil when an object of that name exists (case-insensitive),
// with the error box when showError is set and Name is not "Uhr".
PPSObj CreateObj(ProjectModel& m, const QString& name, bool assignOrdNo, bool showError);
// 1 + the highest OrdNo in ObjList, at least 1.
int NextOrdNo(const ProjectModel& m);
void CreateClockObj(ProjectModel& m);

QString MakeObjName(const QString& text);  // blanks become '_'
QString MakeObjDescr(const QString& text); // unchanged

// Deletes a module with its devices and their objects. Always completes; the
// freed objects' cells read as none.
void DeleteModule(ProjectModel& m, const QString& name);
void DeleteMakroTimes(ProjectModel& m, const QString& macroName);

} // namespace quintor
