/*
 * Carries the project through its life: filling, clearing and freeing the lists, creating objects
 * and deleting modules. Objects, devices and modules live in cells that the lists only refer to,
 * so clearing a list frees none of them. The clearing code therefore deletes the modules first,
 * which takes their devices and those devices' objects along, then frees the objects still in
 * ObjList and only then empties the lists. Observers hear of it once the lists are empty.
 */
#include "config/model/ProjectModel.h"

#include "common/qt/MacroTables.h"
#include "config/model/ProjectObserver.h"
#include "config/model/ModelTexts.h"
#include "common/qt/TextFields.h"

#include <algorithm>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// Removes the entry of list that holds obj: the one found by key when it holds
// obj, otherwise the first that does.
template <class L, class T>
void removeEntryOf(L& list, const QString& key, const T* obj) {
    // The key may miss or lead to a different object, so the pointer decides. CreateObj lists
    // "Flur Licht" under that text while ObjNam becomes "Flur_Licht"; a search by ObjNam then
    // needs the fallback.
    int i = list.indexOf(key);
    if (i < 0 || list.object(i) != obj)
        i = list.indexOfObject(obj);
    if (i >= 0)
        list.removeAt(i);
}

} // namespace

ProjectModel::ProjectModel(std::shared_ptr<const HeaderFillers> fillers) : headerFillers_(std::move(fillers)) {
    // A caller may pass a null pointer; the default keeps headerFillers() free to dereference.
    if (!headerFillers_) headerFillers_ = std::make_shared<const HeaderFillers>();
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
    DamagedFileName.clear();
    DamagedSaveAgreed = false;
    // A blank name becomes "NEU"; any other is kept as typed, outer blanks included. "Haus" gives
    // the file name "Haus.SPG".
    ProjectName = name.trimmed().isEmpty() ? QStringLiteral("NEU") : name;
    ProjectFileName = ProjectName + QStringLiteral(".SPG");
    // CreateObj sets ProjectChanged, so a new project with its clock object counts as changed
    // although ClearProject has just reset the mark.
    if (ObjList.isEmpty())
        CreateClockObj(*this);
    return true;
}

void ProjectModel::ClearProjectLists() {
    UsrBMPList.clear();
    // Ends because DeleteModule takes one entry off ModulList per pass, even when the entry holds
    // no module.
    while (!ModulList.isEmpty()) {
        DeleteModule(*this, ModulList.text(ModulList.count() - 1));
    }
    // What is left here belongs to no deleted device. The handle is copied before free because
    // OwnP lies inside the object being freed.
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
    // Reset again after the observers ran, so a change mark set during projectCleared does not
    // stick.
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

// Negative ids are turned away before the cast, since -1 would become 4294967295 and could match
// an entry.
int ProjectModel::ModuleRecIndex(int modId) const {
    if (modId < 0)
        return -1;
    for (int i = 0; i < moduleCount(); ++i)
        if (ModuleTable[static_cast<size_t>(i)].ModID == static_cast<std::uint32_t>(modId))
            return i;
    return -1;
}

void ProjectModel::setPrompts(UserPrompts* prompts) {
    // Falling back to silent_ keeps prompts_ from being null, which prompts() relies on.
    prompts_ = prompts ? prompts : &silent_;
}

void ProjectModel::addObserver(ProjectObserver* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void ProjectModel::removeObserver(ProjectObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void ProjectModel::InterfacesChanged() {
    notify([](ProjectObserver* o) { o->interfacesChanged(); });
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

PPSObj CreateObj(ProjectModel& m, const QString& name, bool assignOrdNo, bool showError) {
    if (m.ObjList.contains(name)) {
        if (showError && name != ModelTexts::clockName())
            m.prompts().showMessage(MessageKind::Error, ModelTexts::duplicateObject());
        return {};
    }
    m.ProjectChanged = true;
    PPSObj cell = PPSObj::create(std::make_unique<TPSObj>());
    TPSObj& obj = *cell;
    // The object keeps a handle to its own cell, so code that has only the pointer from ObjList
    // can still free it.
    obj.OwnP = cell;
    obj.ObjNam = MakeObjName(name);
    obj.ObjDescr = MakeObjDescr(name);
    obj.ObjArt = u'U';
    obj.OrdNo.attach(m.ordNoRegistry());
    m.ObjList.add(name, &obj);
    // Numbered only after the object has joined both the registry and ObjList, whose counts
    // NextOrdNo compares.
    if (assignOrdNo)
        obj.OrdNo = NextOrdNo(m);
    return cell;
}

// The registry's highest number serves only while its total equals the size of ObjList; otherwise
// the list is searched. A highest number of 7 gives 8, an empty search gives 1.
int NextOrdNo(const ProjectModel& m) {
    const OrdNoRegistry& registry = *m.ordNoRegistry();
    int highest = 0;
    if (registry.total() == m.ObjList.count()) {
        highest = registry.highest();
    } else {
        // Objects that did not come from CreateObj: count them one by one.
        for (int i = 0; i < m.ObjList.count(); ++i)
            if (const TPSObj* obj = m.ObjList.object(i))
                highest = std::max(highest, static_cast<int>(obj->OrdNo));
    }
    return std::max(highest + 1, 1);
}

void CreateClockObj(ProjectModel& m) {
    const PPSObj cell = CreateObj(m, ModelTexts::clockName(), true, false);
    // An empty cell means the clock exists already; it is left as it is.
    if (!cell)
        return;
    TPSObj& obj = *cell;
    obj.AnwList.add(u"-"_s + ModelTexts::clockName() + u":="_s + ModelTexts::clockWord());
    obj.ObjTyp = ModelTexts::textType();
    obj.ObjArt = u'S';
    obj.HdwKind = 0;
    obj.ExecTime = 32;
    obj.InternObj = InternClock;
}

QString MakeObjName(const QString& text) {
    QString out = text;
    return out.replace(u' ', u'_');
}

QString MakeObjDescr(const QString& text) {
    return text;
}

void DeleteModule(ProjectModel& m, const QString& name) {
    const int index = m.ModulList.indexOf(name);
    if (index < 0)
        return;
    TPSModul* mod = m.ModulList.object(index);
    m.ModulList.removeAt(index);
    if (!mod)
        return;
    // The device handle is a copy, as is that of its object below. Each entry leaves its list
    // before its cell is freed, so no list keeps a pointer to a freed object or device.
    for (PDevice devCell : mod->DeviceList) {
        TDevice* dev = devCell.get();
        if (!dev)
            continue;
        if (TPSObj* obj = dev->ObjP.get()) {
            const QString objName = obj->ObjNam;
            removeEntryOf(m.ObjList, objName, obj);
            DeleteMakroTimes(m, objName);
            PPSObj objCell = dev->ObjP;
            objCell.free();
        }
        removeEntryOf(m.DevList, dev->DevNam, dev);
        devCell.free();
    }
    // Copied out first because ModulP lies inside the module. The cell is freed only when it
    // really holds this module.
    PPSModul modCell = mod->ModulP;
    if (modCell.get() == mod)
        modCell.free();
}

void DeleteMakroTimes(ProjectModel& m, const QString& macroName) {
    // Runs backwards so that a removal does not shift rows still to be checked.
    for (int i = m.MakroTimeList.count() - 1; i >= 0; --i)
        if (GetSepField(3, m.MakroTimeList.text(i)) == macroName)
            m.MakroTimeList.removeAt(i);
}

} // namespace quintor
