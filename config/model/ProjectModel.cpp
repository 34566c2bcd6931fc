#include "config/model/ProjectModel.h"

#include "common/qt/MacroTables.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectObserver.h"
#include "config/model/ModelTexts.h"

#include <algorithm>

ProjectModel::ProjectModel() {
    InitProductIdentity();
}

ProjectModel::~ProjectModel() {
    FreeProjectLists();
}

void ProjectModel::InitProductIdentity() {
    ProductName = ModelTexts::productName();
    ProductFileBase = ModelTexts::productFileBase();
    ProgramVersion = QStringLiteral("4.1");
    ScrambleProjectFile = true;
}

void ProjectModel::InitGlobalDefs() {
    ElementKindDefaults.reset();
    // The lists exist from construction; start them empty.
    TypDefList.clear();
    TypPictList.clear();
    ObjList.clear();
    DevList.clear();
    ModulList.clear();
    AnwSimList.clear();
    MakroTimeList.clear();
    UsrBMPList.clear();
    SysMsgList.clear();
    ViewList.clear();
    GroupList.clear();
    FHZInterfList.clear();
    UserList.clear();
    ModulTypeList.clear();
    HdwInterfList.clear();
    EnabledSystems.clear();
    HMPicturesLoaded = false;
    FHZPicturesLoaded = false;
    FHZ2000Count = 0;
    FHZ1xxxCount = 0;
}

void ProjectModel::InitDayList() {
    DayList.clear();
    for (const QString& day : DayChoices())
        DayList.add(day);
}

bool ProjectModel::NewProject() {
    // A cancelled prompt leaves the project, its name included, as it was.
    QString name;
    if (!prompts().inputText(ModelTexts::newProjectCaption(), ModelTexts::newProjectLabel(), name, 5,
                             64))
        return false;
    ClearProject();
    ProjectName = name.trimmed().isEmpty() ? QStringLiteral("NEU") : name;
    ProjectFileName = ProjectName + QStringLiteral(".SPG");
    if (ObjList.isEmpty())
        CreateClockObj(*this);
    return true;
}

void ProjectModel::ClearProjectLists() {
    UsrBMPList.clear();
    while (!ModulList.isEmpty()) {
        DeleteModule(*this, ModulList.text(ModulList.count() - 1));
    }
    for (int i = 0; i < ObjList.count(); ++i)
        if (TPSObj* obj = ObjList.object(i))
            PPSObj(obj->OwnP).free();
    ObjList.clear();
    UserList.clear();
    ModulList.clear();
    DevList.clear();
    AnwSimList.clear();
    MakroTimeList.clear();
    GroupList.clear();
    AnwSimObj.reset();
    ProjectChanged = false;
}

void ProjectModel::ClearViewList() {
    ViewList.clear();
    EinstData.ProjPassw.clear();
    notify([](ProjectObserver* o) { o->viewListCleared(); });
}

void ProjectModel::ClearProject() {
    ClearProjectLists();
    ClearViewList();
    notify([](ProjectObserver* o) { o->projectCleared(); });
    ProjectChanged = false;
    DebugEntries.clear();
    notify([](ProjectObserver* o) { o->debugEntriesCleared(); });
    AutoSaveSlot = -1;
}

void ProjectModel::FreeProjectLists() {
    while (!ModulList.isEmpty()) {
        DeleteModule(*this, ModulList.text(0));
    }
    for (int i = 0; i < ObjList.count(); ++i)
        if (TPSObj* obj = ObjList.object(i))
            PPSObj(obj->OwnP).free();
    ObjList.clear();
    DevList.clear();
    FHZInterfList.clear();
    HdwInterfList.clear();
    TypDefList.clear();
    TypPictList.clear();
    TypList.clear();
    UserList.clear();
    ViewList.clear();
    UsrBMPList.clear();
    ModulTypeList.clear();
    DayList.clear();
    AnwSimList.clear();
    MakroTimeList.clear();
    SysMsgList.clear();
    GroupList.clear();
    AnwSimObj.reset();
}

int ProjectModel::ModuleRecIndex(int modId) const {
    if (modId < 0)
        return -1;
    for (int i = 0; i < moduleCount(); ++i)
        if (ModuleTable[static_cast<size_t>(i)].ModID == static_cast<std::uint32_t>(modId))
            return i;
    return -1;
}

void ProjectModel::setPrompts(UserPrompts* prompts) {
    prompts_ = prompts ? prompts : &silent_;
}

void ProjectModel::addObserver(ProjectObserver* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void ProjectModel::removeObserver(ProjectObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

template <class F>
void ProjectModel::notify(F f) {
    const auto observers = observers_; // an observer may unregister itself
    for (ProjectObserver* o : observers)
        f(o);
}

ProjectModel& projectModel() {
    static ProjectModel model;
    return model;
}
