/*
 * Changes the views and objects of a ProjectModel and answers the questions asked before such a
 * change. Placements and user rights refer to a view by its name, not its index, so renaming or
 * deleting one has to visit them as well as ViewList. A completed edit sets ProjectChanged, while
 * the checks and searches take the model as const. AddView and RenameView do not call
 * CheckViewName themselves; a caller that wants the refusals has to ask for them first.
 */
#include "config/settings/ProjectEdits.h"

#include "common/qt/QtCp1252.h"
#include "common/qt/TextFields.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ObjectReferences.h"

#include <memory>

namespace quintor {

QString CheckViewName(const ProjectModel& m, const QString& name, int except) {
    if (name.trimmed().isEmpty()) return SettingsTexts::noViewName();
    for (int i = 0; i < m.ViewList.count(); ++i)
        if (i != except && m.ViewList.text(i).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return SettingsTexts::viewExists();
    return {};
}

void AddView(ProjectModel& m, const QString& name, int screenWidth, int screenHeight) {
    auto view = std::make_unique<TViewInfo>();
    view->Name = name;
    view->BKColor = colorFromBgr(0xFFFFFF);
    view->ObjCnt = 0;
    view->Top = 100;
    view->Left = 100;
    // The margin of 100 is taken off on both sides: a 1280 x 1024 screen gives a view of 1080 x
    // 824.
    view->Width = screenWidth - 200;
    view->Height = screenHeight - 200;
    m.ViewList.add(name, view.release());
    m.ProjectChanged = true;
}

namespace {

// "A:1&B:0&" with every entry of view oldName renamed.
QString renameInRights(const QString& rights, const QString& oldName, const QString& newName) {
    QStringList entries = rights.split(u'&');
    for (QString& entry : entries) {
        // The last ':' ends the name, so a view name may contain one itself: "A:B:1" is view "A:B"
        // with right 1.
        const qsizetype colon = entry.lastIndexOf(u':');
        const QString view = colon < 0 ? entry : entry.left(colon);
        // The empty entry behind a closing '&' is passed over and comes back in the join, so the
        // text keeps its final '&'.
        if (!entry.isEmpty() && view == oldName) entry = newName + (colon < 0 ? QString() : entry.mid(colon));
    }
    return entries.join(u'&');
}

} // namespace

void RenameView(ProjectModel& m, int index, const QString& newName) {
    if (index < 0 || index >= m.ViewList.count()) return;
    // Copied before the list text changes, because placements and rights are matched against the
    // old name.
    const QString oldName = m.ViewList.text(index);
    for (int i = 0; i < m.ObjList.count(); ++i)
        if (TPSObj* obj = m.ObjList.object(i))
            for (TPlan& plan : obj->Plan)
                if (plan.Name == oldName) plan.Name = newName;
    for (int i = 0; i < m.UserList.count(); ++i)
        if (TUserData* user = m.UserList.object(i)) user->Views = renameInRights(user->Views, oldName, newName);
    m.ViewList.setText(index, newName);
    m.ProjectChanged = true;
}

void DeleteView(ProjectModel& m, int index) {
    if (index < 0 || index >= m.ViewList.count()) return;
    // A copy, since the name is still needed for the rights after the view has left the list.
    const QString name = m.ViewList.text(index);
    for (int i = 0; i < m.ObjList.count(); ++i)
        if (TPSObj* obj = m.ObjList.object(i))
            std::erase_if(obj->Plan, [&](const TPlan& plan) { return plan.Name == name; });
    m.ViewList.removeAt(index);
    DropViewFromRights(m, name);
    m.ProjectChanged = true;
}

namespace {

// A hit counts only with a delimiter or the line's edge on both sides. Looking for LAMP in "IF
// LAMPE=1" finds a hit followed by 'E', rejects it and searches on from the next character.
bool namesWord(const QString& line, const QString& upperName) {
    const QString upper = upperDe(line);
    for (qsizetype at = upper.indexOf(upperName); at >= 0; at = upper.indexOf(upperName, at + 1)) {
        const qsizetype end = at + upperName.size();
        const bool before = at == 0 || NameDelimiters.contains(upper[at - 1]);
        const bool after = end >= upper.size() || NameDelimiters.contains(upper[end]);
        if (before && after) return true;
    }
    return false;
}

bool fieldNames(const TextList& rows, int field, const QString& upperName) {
    for (int i = 0; i < rows.count(); ++i)
        if (upperDe(GetSepField(field, rows.text(i)).trimmed()) == upperName) return true;
    return false;
}

} // namespace

QStringList ObjectUsers(const ProjectModel& m, const QString& name) {
    QStringList users;
    const QString upperName = upperDe(name);
    // An empty name would otherwise equal the empty field of a table row and report a use.
    if (upperName.isEmpty()) return users;
    for (int i = 0; i < m.ObjList.count(); ++i) {
        const TPSObj* obj = m.ObjList.object(i);
        if (!obj || obj->ObjNam.compare(name, Qt::CaseInsensitive) == 0) continue;
        for (int k = 0; k < obj->AnwList.count(); ++k)
            if (namesWord(obj->AnwList.text(k), upperName)) {
                users << m.ObjList.text(i);
                break;
            }
    }
    if (fieldNames(m.AnwSimList, 4, upperName)) users << SettingsTexts::presenceSimulation();
    if (fieldNames(m.MakroTimeList, 3, upperName)) users << SettingsTexts::macroTimes();
    return users;
}

void DeleteObject(ProjectModel& m, const QString& name) {
    const int index = m.ObjList.indexOf(name);
    if (index < 0) return;
    TPSObj* obj = m.ObjList.object(index);
    // The references go while the object still exists, because its own spelling of the name is
    // read from it; the caller's may differ in case.
    DeleteMakroTimes(m, obj ? obj->ObjNam : name);
    DropObjectFromViews(m, obj ? obj->ObjNam : name);
    DropOtherReferences(m, obj ? obj->ObjNam : name);
    m.ObjList.removeAt(index);
    if (obj) {
        // free runs on a local copy of the cell, as OwnP is a member of the very object being
        // freed.
        PPSObj cell = obj->OwnP;
        if (cell.get() == obj) cell.free();
    }
    m.ProjectChanged = true;
}

} // namespace quintor
