/*
 * Plans, creates and copies objects for the entry dialogs. Planning only reads the entered name
 * and type and yields either an error text or a complete plan; creation takes that plan, gets a
 * cell from CreateObj and fills in its fields. Copying skips the plan and fills a new cell from an
 * existing object. Both ways stop with an empty pointer when CreateObj gives no cell.
 */
#include "config/model/NewObject.h"

#include "common/qt/QtCp1252.h"
#include "common/qt/TextFields.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ObjectTypeFacts.h"

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// Takes over the texts only. The two lists must be different ones, as clearing the target first
// would otherwise empty the source too.
void copyLines(TextList& to, const TextList& from) {
    to.clear();
    for (int i = 0; i < from.count(); ++i)
        to.add(from.text(i));
}

} // namespace

NewObjectPlan PlanNewObject(const QString& enteredName, const QString& type) {
    NewObjectPlan plan;
    const QString name = enteredName.trimmed();
    if (name.isEmpty()) {
        plan.error = NewObjectTexts::noName();
        return plan;
    }
    plan.shownName = enteredName;
    plan.type = type;
    const QString upper = upperDe(name);
    // Checked before the type, so these two names need no chosen type and override one that was:
    // "init" with type "Zahl" becomes "*INIT" of type "Makro".
    if (upper == u"INIT"_s || upper == u"END"_s) {
        plan.shownName = upper;
        plan.type = NewObjectTexts::macroType();
        plan.objectName = u'*' + upper;
        return plan;
    }
    if (plan.type.isEmpty()) {
        plan.error = NewObjectTexts::noType();
        return plan;
    }
    plan.objectName = MakeObjName(enteredName);
    return plan;
}

QStringList NewObjectTypes(const ProjectModel& m) {
    QStringList types = m.TypDefList.texts();
    types << ObjectTypeNames(TypeOfferedNew);
    return types;
}

PPSObj CreateNewObject(ProjectModel& m, const NewObjectPlan& plan, const QString& description) {
    // A refused plan creates nothing and shows no message here; the caller has the text in
    // plan.error.
    if (!plan.error.isEmpty() || plan.objectName.isEmpty())
        return {};
    const PPSObj cell = CreateObj(m, plan.objectName, true, true);
    if (!cell)
        return {};
    TPSObj& obj = *cell;
    obj.ObjNam = plan.objectName;
    obj.ObjDescr = description.isEmpty() ? plan.shownName : description;
    obj.ObjTyp = plan.type;
    if (plan.type == u"Zahl"_s)
        obj.ObjArt = u'N';
    else if (plan.type == u"Zeichen"_s)
        obj.ObjArt = u'S';
    else if (plan.type == u"Knopf"_s)
        obj.ObjArt = u'B';
    obj.ExecEvent = ExecOnInput;
    // Called once type and kind are in place, because it works on the cell as filled so far.
    SetObjKindByType(m, cell);
    // A type missing from either list leaves that text as CreateObj set it.
    if (const TStrObj* def = m.TypDefList.find(plan.type))
        obj.TypInfo = def->s;
    if (const TStrObj* pict = m.TypPictList.find(plan.type))
        obj.TypInfoB = pict->s;
    return cell;
}

PPSObj CopyObject(ProjectModel& m, const TPSObj& source, const QString& newName) {
    const QString name = MakeObjName(newName.trimmed());
    if (name.isEmpty()) {
        m.prompts().showMessage(MessageKind::Error, NewObjectTexts::noName());
        return {};
    }
    const PPSObj cell = CreateObj(m, name, true, true);
    if (!cell)
        return {};
    TPSObj& o = *cell;
    o.ObjTyp = source.ObjTyp;
    o.TypInfo = source.TypInfo;
    o.TypInfoB = source.TypInfoB;
    o.MainObjStr = source.MainObjStr;
    o.SysVars = source.SysVars;
    o.ExtInfo = source.ExtInfo;
    o.Format = source.Format;
    o.HdwTyp = source.HdwTyp;
    o.HdwKind = source.HdwKind;
    o.DevCode = source.DevCode;
    o.ValCode = source.ValCode;
    o.HdwConfirm = source.HdwConfirm;
    o.InputMode = source.InputMode;
    o.ObjUserID = source.ObjUserID;
    o.EditPgm = source.EditPgm;
    o.ExecEvent = source.ExecEvent;
    o.ExecTime = source.ExecTime;
    o.minVal = source.minVal;
    o.maxVal = source.maxVal;
    o.AllVal = source.AllVal;
    o.BitInfos = source.BitInfos;
    o.InternObj = source.InternObj;
    o.VisuType = source.VisuType;
    o.Stretch = source.Stretch;
    o.DoBeep = source.DoBeep;
    o.SendAssign = source.SendAssign;
    o.StatusCheck = source.StatusCheck;
    o.History = source.History;
    o.VoiceControl = source.VoiceControl;
    o.LPAktiv = source.LPAktiv;
    o.Left = source.Left;
    o.Width = source.Width;
    o.Height = source.Height;
    // Five units below the source's lower edge: Top 100 and Height 40 give 145.
    o.Top = source.Top + source.Height + 5;
    copyLines(o.Note, source.Note);
    copyLines(o.VarList, source.VarList);
    copyLines(o.Groups, source.Groups);
    copyLines(o.AnwList, source.AnwList);
    // The source may have no time table, so the pointer is tested before it is dereferenced.
    if (source.TimeTabList)
        copyLines(o.timeTable(), *source.TimeTabList);
    // Renaming and type rules reach the device through DeviceP; with the source's link, editing
    // the copy would change the source's device and module.
    o.MainP = {};
    o.DeviceP = {};
    return cell;
}

} // namespace quintor
