/*
 * Finds, renames and removes the places where an object is mentioned by name. Since references are
 * plain text, a rename has to visit macro lines, row lists, special-object fields and trace
 * entries one after another. Macro lines are searched as whole words, while the other places
 * compare a complete field without regard to case. The removal functions cover list views, trace
 * entries, time rows and special roles; macro lines are only reported by FindMacroReferences, not
 * changed. Deleting an object takes both DropObjectFromViews and DropOtherReferences, as each
 * clears different places.
 */
#include "config/model/ObjectReferences.h"

#include "common/qt/TextFields.h"
#include "config/model/ObjectOperations.h"

#include <utility>
#include <vector>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// The line with each double quote made a blank and the characters between two
// quotes left out.
QString withoutQuoted(const QString& line) {
    // The blanks keep the words on both sides of a quotation apart: ab"cd"ef becomes "ab", two
    // blanks and "ef". After an unclosed quote the rest of the line is dropped.
    if (!line.contains(u'"'))
        return line;
    QString out;
    bool inside = false;
    for (const QChar c : line) {
        if (c == u'"') {
            out += u' ';
            inside = !inside;
        } else if (!inside) {
            out += c;
        }
    }
    return out;
}

// The first whole-word occurrence of name in t (any case); -1 when none.
qsizetype wordAt(const QString& t, const QString& name) {
    // A hit inside a longer word is passed over and the search goes on one character later. The
    // name must not be empty; FindMacroReferences returns early for that case.
    for (qsizetype at = t.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
         at = t.indexOf(name, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + name.size();
        const bool before = at == 0 || NameDelimiters.contains(t[at - 1]);
        const bool after = end >= t.size() || NameDelimiters.contains(t[end]);
        if (before && after)
            return at;
    }
    return -1;
}

// Rows with "G" in field 1 are no object rows, so one whose second field happens to equal an
// object name is neither listed, renamed nor removed.
bool isListObjectRow(const QString& row, const QString& name) {
    return GetSepField(1, row) != u"G"_s && GetSepField(2, row).compare(name, Qt::CaseInsensitive) == 0;
}

void renameText(QString& text, const QString& oldName, const QString& newName) {
    if (!text.isEmpty() && text.compare(oldName, Qt::CaseInsensitive) == 0)
        text = newName;
}

} // namespace

// Reports each line once, at its first match. The object's own macro is left out by comparing
// names, not pointers.
QList<MacroReference> FindMacroReferences(const ProjectModel& m, const QString& name) {
    QList<MacroReference> found;
    if (name.isEmpty())
        return found;
    for (int k = 0; k < m.ObjList.count(); ++k) {
        const TPSObj* obj = m.ObjList.object(k);
        if (!obj || obj->ObjNam.compare(name, Qt::CaseInsensitive) == 0)
            continue;
        for (int i = 0; i < obj->AnwList.count(); ++i) {
            const QString& line = obj->AnwList.text(i);
            if (QStringView(line).trimmed().startsWith(u"-//"))
                continue;
            const QString t = withoutQuoted(line);
            const qsizetype at = wordAt(t, name);
            if (at < 0)
                continue;
            // Searched in the text without quotations, so "//" inside quotes does not count as a
            // comment. As at is the first match, one behind the comment sign means there is none
            // before it.
            const qsizetype comment = t.indexOf(u"//"_s);
            if (comment >= 0 && at > comment)
                continue;
            // The first character of the line is not shown. The index i still refers to the
            // unchanged line in AnwList, although the text is shortened.
            QString shown = t.mid(1);
            qsizetype lead = 0;
            while (lead < shown.size() && shown[lead] == u' ')
                ++lead;
            found.append({obj->OwnP, obj->ObjNam, i, shown.mid(lead)});
        }
    }
    return found;
}

QStringList ListViewReferences(const ProjectModel& m, const QString& name) {
    QStringList views;
    for (int v = 0; v < m.ViewList.count(); ++v) {
        const TViewInfo* view = m.ViewList.object(v);
        const TListViewInfo* list = view ? view->ListInfoViewP.get() : nullptr;
        if (!list)
            continue;
        for (int r = 0; r < list->ObjectList.count(); ++r)
            if (isListObjectRow(list->ObjectList.text(r), name)) {
                views << m.ViewList.text(v);
                // One matching row is enough; a view that shows the object twice is listed once.
                break;
            }
    }
    return views;
}

// References are changed while the old name is still known; the list entry and the object's own
// name follow at the end.
void RenameObject(ProjectModel& m, TPSObj& obj, const QString& newName) {
    const QString oldName = obj.ObjNam;
    const int index = m.ObjList.indexOfObject(&obj);
    // The list text can differ from ObjNam until RefreshObjNames has run, and macros may use
    // either, so both are renamed. A difference in case alone needs no second pass, as
    // RenameObjRefs ignores case.
    const QString oldEntry = index >= 0 ? m.ObjList.text(index) : oldName;
    RenameObjRefs(m, oldEntry, newName);
    if (oldEntry.compare(oldName, Qt::CaseInsensitive) != 0)
        RenameObjRefs(m, oldName, newName);
    for (int v = 0; v < m.ViewList.count(); ++v) {
        TViewInfo* view = m.ViewList.object(v);
        TListViewInfo* list = view ? view->ListInfoViewP.get() : nullptr;
        if (!list)
            continue;
        for (int r = 0; r < list->ObjectList.count(); ++r) {
            const QString row = list->ObjectList.text(r);
            if (isListObjectRow(row, oldName))
                list->ObjectList.setText(r, SetSepField(2, newName, row));
        }
    }
    TProjectData& p = m.ProjectData;
    // The same eight fields appear in specialRoles; a new special object has to be added to both
    // lists.
    for (QString* field : {&p.SabotageMacro, &p.LowBatMacro, &p.ComErrMacro, &p.GeneralErrMacro,
                           &p.HistoryLevelObj, &p.SysLogSwitch, &p.MainSwitchHeating, &p.MainSwitchCooling})
        renameText(*field, oldName, newName);
    for (QString& entry : m.DebugEntries)
        renameText(entry, oldName, newName);
    // The index from the start still holds because nothing in between adds or removes objects. An
    // object that is not listed is renamed all the same.
    if (index >= 0)
        m.ObjList.setText(index, newName);
    obj.ObjNam = newName;
    if (TDevice* device = obj.DeviceP.get())
        device->DevNam = newName;
    m.ProjectChanged = true;
}

void DropObjectFromViews(ProjectModel& m, const QString& name) {
    for (int v = 0; v < m.ViewList.count(); ++v) {
        TViewInfo* view = m.ViewList.object(v);
        TListViewInfo* list = view ? view->ListInfoViewP.get() : nullptr;
        if (!list)
            continue;
        // Runs backwards so that a removal does not shift rows still to be visited.
        for (int r = list->ObjectList.count() - 1; r >= 0; --r)
            if (isListObjectRow(list->ObjectList.text(r), name))
                list->ObjectList.removeAt(r);
    }
    m.DebugEntries.removeIf([&](const QString& e) { return e.compare(name, Qt::CaseInsensitive) == 0; });
}

namespace {

// Only the stored text a is trimmed, so b must come without outer blanks to match. A blank field
// matches no name.
bool sameName(const QString& a, const QString& b) {
    return !a.trimmed().isEmpty() && a.trimmed().compare(b, Qt::CaseInsensitive) == 0;
}

// The special-object roles with the captions of their dialog.
std::vector<std::pair<QString, QString*>> specialRoles(TProjectData& p) {
    // The pointers lead into p, so renaming or clearing through them changes the project data
    // directly; p must outlive the returned list.
    return {{QStringLiteral("Objekt für Sabotagemeldungen"), &p.SabotageMacro},
            {QStringLiteral("Objekt für Batteriemeldungen"), &p.LowBatMacro},
            {QStringLiteral("Objekt für Verbindungsfehler"), &p.ComErrMacro},
            {QStringLiteral("Allgemeines Fehlerobjekt"), &p.GeneralErrMacro},
            {QStringLiteral("Level für History"), &p.HistoryLevelObj},
            {QStringLiteral("Einstellung für Systemlog"), &p.SysLogSwitch},
            {QStringLiteral("Hauptschalter für Heizen"), &p.MainSwitchHeating},
            {QStringLiteral("Hauptschalter für Kühlen"), &p.MainSwitchCooling}};
}

// Field 4 of a presence-simulation row, field 3 of a macro-time row: the object.
constexpr int kPresenceObjectField = 4;
// RenameObjRefs uses the same two columns as plain numbers, 4 and 3, and has to be changed along
// with these.
constexpr int kMacroTimeObjectField = 3;

} // namespace

QStringList OtherReferences(const ProjectModel& m, const QString& name) {
    QStringList out;
    if (name.trimmed().isEmpty())
        return out;
    for (int i = 0; i < m.AnwSimList.count(); ++i)
        if (sameName(GetSepField(kPresenceObjectField, m.AnwSimList.text(i)), name))
            out << QStringLiteral("Anwesenheitssimulation  :  %1").arg(m.AnwSimList.text(i));
    for (int i = 0; i < m.MakroTimeList.count(); ++i)
        if (sameName(GetSepField(kMacroTimeObjectField, m.MakroTimeList.text(i)), name))
            out << QStringLiteral("Makro-Zeiten  :  %1").arg(m.MakroTimeList.text(i));
    // The const_cast only lets the role table be shared with DropOtherReferences; the fields are
    // just read here.
    for (const auto& [caption, field] : specialRoles(const_cast<TProjectData&>(m.ProjectData)))
        if (sameName(*field, name))
            out << QStringLiteral("Spezielle Objekte  :  %1").arg(caption);
    return out;
}

// Rows are removed whole, from the end so the indexes stay valid, whereas a special role is a
// single field and is emptied.
void DropOtherReferences(ProjectModel& m, const QString& name) {
    if (name.trimmed().isEmpty())
        return;
    for (int i = m.AnwSimList.count() - 1; i >= 0; --i)
        if (sameName(GetSepField(kPresenceObjectField, m.AnwSimList.text(i)), name))
            m.AnwSimList.removeAt(i);
    for (int i = m.MakroTimeList.count() - 1; i >= 0; --i)
        if (sameName(GetSepField(kMacroTimeObjectField, m.MakroTimeList.text(i)), name))
            m.MakroTimeList.removeAt(i);
    for (const auto& role : specialRoles(m.ProjectData))
        if (sameName(*role.second, name))
            role.second->clear();
}

void DropViewFromRights(ProjectModel& m, const QString& view) {
    for (int i = 0; i < m.UserList.count(); ++i) {
        TUserData* user = m.UserList.object(i);
        if (!user)
            continue;
        // "A:1&B:0&": one entry per view, the view's name before the last ':'.
        QStringList entries = user->Views.split(u'&');
        // The last ':' separates the right, so a view name may contain colons itself. Empty
        // entries are kept to preserve the closing '&': removing A from "A:1&B:0&" leaves "B:0&".
        // Unlike object names, view names are compared with case.
        entries.removeIf([&view](const QString& entry) {
            const qsizetype colon = entry.lastIndexOf(u':');
            return !entry.isEmpty() && (colon < 0 ? entry : entry.left(colon)) == view;
        });
        user->Views = entries.join(u'&');
    }
}

} // namespace quintor
