/*
 * Gives model objects, modules and devices their names, kinds and display defaults.
 * SetObjKindByType and ValCodeByType read the type table through ObjectTypeFactsOf, while
 * SetVisuFormDefaults fills one representation from the element kind's defaults in the model.
 * RenameObjRefs changes only the references to a name; the object's own name and its list entry
 * are left to the caller. The Refresh functions copy the names held by the listed items back into
 * the list texts, which are stored apart from them.
 */
#include "config/model/ObjectOperations.h"

#include "common/DeviceCodes.h"
#include "common/qt/FormatSettings.h"
#include "common/qt/QtCp1252.h"
#include "common/qt/TextFields.h"
#include "config/model/ModelTexts.h"
#include "config/model/ObjectTypeFacts.h"
#include "config/model/TypeTables.h"
#include "controls/viewrules/ControlKindFacts.h"
#include "controls/viewrules/ControlLetter.h"

namespace quintor {

using namespace Qt::StringLiterals;

// Can be called repeatedly: an object that already has the presence name is only linked again
// through its OwnP, and its fields stay as they are. When CreateObj returns no cell, AnwSimObj
// keeps its former value.
void CreateAnwSimObj(ProjectModel& m) {
    const QString name = ModelTexts::presenceName();
    if (TPSObj* existing = m.ObjList.find(name)) {
        m.AnwSimObj = existing->OwnP;
        return;
    }
    const PPSObj cell = CreateObj(m, name, true, false);
    if (!cell)
        return;
    TPSObj& obj = *cell;
    obj.ObjTyp = u"EAGeraet"_s;
    obj.TypInfo = TypInfoByType(m, u"EAGeraet"_s);
    obj.TypInfoB = StateInfoByAccessKey(m, u"SWITCHSMALL"_s);
    obj.ObjArt = u'U';
    obj.HdwKind = 1;
    obj.InternObj = InternPresenceSwitch;
    obj.ValCode = 2;
    m.AnwSimObj = cell;
}

// Cuts at the first dot, not the last, so "a.b.txt" gives "a"; a name without a dot comes back
// whole.
QString NameWithoutExt(const QString& fileName) {
    const qsizetype dot = fileName.indexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

void RefreshObjNames(ProjectModel& m) {
    for (int i = 0; i < m.ObjList.count(); ++i)
        if (const TPSObj* obj = m.ObjList.object(i))
            m.ObjList.setText(i, obj->ObjNam);
}

void RefreshObjListNames(ProjectModel& m) {
    RefreshObjNames(m);
}

void RefreshDevNames(ProjectModel& m) {
    for (int i = 0; i < m.DevList.count(); ++i)
        if (const TDevice* dev = m.DevList.object(i))
            m.DevList.setText(i, dev->DevNam);
}

void RefreshModulNames(ProjectModel& m) {
    for (int i = 0; i < m.ModulList.count(); ++i)
        if (const TPSModul* mod = m.ModulList.object(i))
            m.ModulList.setText(i, mod->Name);
}

// Only a macro with exactly one line can show a called name. The two characters before the call
// word and the one after it are skipped, so with a call word of 5 characters the name starts at
// index 8.
QString MakroUseInfo(const TPSObj& obj) {
    if (obj.AnwList.isEmpty())
        return ModelTexts::macroFree();
    const QString call = ModelTexts::macroCall();
    if (obj.AnwList.count() == 1) {
        const QString& line = obj.AnwList.text(0);
        if (QStringView(line).mid(2).startsWith(call))
            return line.mid(2 + call.size() + 1);
    }
    return ModelTexts::macroYes();
}

namespace {

// Every whole-word occurrence of upperOld in line replaced by newName.
void renameInLine(TextList& list, int i, const QString& upperOld, const QString& newName) {
    // The appended blank is taken off again by DelTrailingBlanks, which also removes blanks the
    // line ended with before. Positions found in upper are applied to t, so the two must match
    // character for character.
    QString t = list.text(i) + u' ';
    QString upper = upperDe(t);
    // The search starts at index 1 because a name at the very start of the line has no delimiter
    // before it and is not replaced.
    if (upperOld.isEmpty() || upper.indexOf(upperOld, 1) < 0)
        return;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = upper.indexOf(upperOld, from);
        if (at < 0)
            break;
        const qsizetype end = at + upperOld.size();
        const bool before = at > 0 && NameDelimiters.contains(t[at - 1]);
        const bool after = end >= t.size() || NameDelimiters.contains(t[end]);
        if (before && after) {
            t.replace(at, upperOld.size(), newName);
            upper = upperDe(t);
            // Resumes behind the new name and the delimiter after it, so a new name that contains
            // the old one is not replaced again. A match at 1 with a new name of 5 characters
            // continues at 7.
            from = at + newName.size() + 1;
        } else {
            from = at + 1;
        }
    }
    list.setText(i, DelTrailingBlanks(t));
}

// Field n of row replaced; a last field without a closing ';' is replaced as well.
QString replaceField(int n, const QString& value, const QString& row) {
    // "a;b;c" has two separators, so field 3 is the unclosed last one and becomes "a;b;" plus the
    // value. A row with still fewer fields is returned unchanged.
    if (row.count(u';') >= n)
        return SetSepField(n, value, row);
    if (row.count(u';') == n - 1)
        return row.left(row.lastIndexOf(u';') + 1) + value;
    return row;
}

// The whole field must equal the old name apart from case; unlike in macro lines, a part of the
// field is not enough.
void renameField(TextList& list, int field, const QString& upperOld, const QString& newName) {
    for (int i = 0; i < list.count(); ++i)
        if (upperDe(GetSepField(field, list.text(i))) == upperOld)
            list.setText(i, replaceField(field, newName, list.text(i)));
}

} // namespace

// The fields 4 and 3 used here are the same columns that ObjectReferences.cpp searches for an
// object name, so a change of the row layout concerns both places.
void RenameObjRefs(ProjectModel& m, const QString& oldName, const QString& newName) {
    const QString upperOld = upperDe(oldName);
    for (int k = 0; k < m.ObjList.count(); ++k) {
        TPSObj* obj = m.ObjList.object(k);
        if (!obj)
            continue;
        for (int i = 0; i < obj->AnwList.count(); ++i)
            renameInLine(obj->AnwList, i, upperOld, newName);
    }
    renameField(m.AnwSimList, 4, upperOld, newName);
    renameField(m.MakroTimeList, 3, upperOld, newName);
}

// Applies the type's table row to the object; a column holding kTypeKeeps leaves its field alone.
// Dimmers and the two colour-lamp codes are left out entirely, so their kind does not follow the
// type name.
void SetObjKindByType(ProjectModel& m, const PPSObj& cell) {
    (void)m;
    TPSObj* obj = cell.get();
    if (!obj)
        return;
    TPSObj& o = *obj;
    if (DevCode::isDimmer(o.DevCode) || o.DevCode == DevCode::ColourLamp ||
        o.DevCode == DevCode::ColourLampPercent)
        return;
    const ObjectTypeFacts* row = ObjectTypeFactsOf(o.ObjTyp);
    if (!row || row->hdwKind == kTypeKeeps) {
        // A project's own type: the hardware kind its picture text names.
        if (o.TypInfoB.contains(u"OZ:"_s))
            o.HdwKind = ToIntDef(GetKeyField(u"OZ:"_s, o.TypInfoB), o.HdwKind);
        // Without a usable row only HdwKind can change, and a text after "OZ:" that is no number
        // leaves even that as it was.
        return;
    }
    if (!row->kind.isNull())
        o.ObjArt = row->kind;
    // The kind letter has been set by now, so an object with a device code still gets ObjArt from
    // its type but none of the hardware values below.
    if ((row->flags & TypeKindOnlyWithoutDevice) && o.DevCode != 0)
        return;
    if (!((row->flags & TypeKeepsTwoPartLampKind) && o.DevCode == DevCode::TwoPartColourLamp))
        o.HdwKind = row->hdwKind;
    if (row->valCode != kTypeKeeps)
        o.ValCode = row->valCode;
    if (row->range.set) {
        o.minVal = row->range.minVal;
        o.maxVal = row->range.maxVal;
    }
    if (row->hdwTyp != kTypeKeeps)
        o.HdwTyp = row->hdwTyp;
    // Written last because the checks above test the device code the object had before.
    if (row->devCode != kTypeKeeps)
        o.DevCode = row->devCode;
}

// Kinds other than 'N' and 'U' have value code 0. The table counts only when its row was made for
// the same kind; otherwise 'N' falls back to 50 and 'U' keeps the current code.
int ValCodeByType(QChar objArt, const QString& t, int curValCode) {
    if (objArt != u'N' && objArt != u'U')
        return 0;
    const ObjectTypeFacts* row = ObjectTypeFactsOf(t);
    if (row && row->lookUpKind == objArt)
        return row->lookUpValCode;
    return objArt == u'N' ? 50 : curValCode;
}

// Works in three steps: reset the fields, settle the kind letter, then copy the defaults of that
// letter. With no defaults or facts for the letter it stops after the second step, and width and
// height stay as passed in.
void SetVisuFormDefaults(ProjectModel& m, const PPSObj& cell, int n, const QString& visuName,
                         QChar visuType, bool keepType, int& width, int& height) {
    TPSObj* obj = cell.get();
    if (n < 0 || !obj)
        return;
    TPSObj& o = *obj;
    // Growing the vector moves its elements, so the reference vf may only be taken afterwards.
    if (static_cast<size_t>(n) >= o.VisuForm.size())
        o.VisuForm.resize(static_cast<size_t>(n) + 1);
    TVisuForm& vf = o.VisuForm[static_cast<size_t>(n)];

    // A switch without a given letter becomes 'Q' here and therefore skips the automatic choice
    // below, which serves blank letters and objects of kind 'N'.
    if (visuType == u' ' && o.ObjArt == u'U')
        visuType = u'Q';
    if (!visuName.isEmpty())
        vf.VisuName = visuName;

    vf.NoInput = false;
    vf.Stretch = false;
    vf.NoHeadline = false;
    vf.OutForm = 0;
    vf.GgeDir = 0;
    vf.PanelChars = 0;
    vf.PanelRows = 0;
    vf.BarColorSwitchVal = 0;
    vf.OutKindNumIdx = 1;
    vf.OutValIdx = 1;
    // ";3Z" in the type text means a third state name, and a switch with one gets input kind 1.
    vf.ScreenInputKind = o.ObjArt == u'U' && o.TypInfo.contains(u";3Z"_s) ? 1 : 0;
    vf.BarColor = clBlue;
    vf.BarColorHigh = clRed;
    vf.VisuType = visuType;

    if (!keepType && (visuType == u' ' || o.ObjArt == u'N')) {
        TDevice* dev = o.DeviceP.get();
        NewKindInput in;
        in.objArt = o.ObjArt;
        in.devCode = o.DevCode;
        in.hdwKind = o.HdwKind;
        in.hasDevice = dev != nullptr;
        if (dev) in.deviceTypeCode = dev->TypeCode;
        if (const std::optional<NewKind> kind = NewRepresentationKind(in)) {
            vf.VisuType = kind->letter;
            vf.OutKindNumIdx = kind->outKindNumIdx;
            if (kind->markSpecial) dev->TypeCode = u"SPECIAL"_s;
        }
    }

    vf.TypInfoB = o.TypInfoB;

    // From the element kind's defaults of the final letter, what the kind copies.
    const QChar kind = vf.VisuType;
    ElementKindDefault* d = m.ElementKindDefaults.of(kind);
    const ControlKindFacts* facts = ControlKindFactsOf(kind);
    if (!d || !facts)
        return;
    if (facts->leastDefaultWidth > 0) {
        // Raises the model's stored default itself, not just this representation's size, so later
        // elements of the kind start from the larger value too.
        d->Width = std::max(d->Width, facts->leastDefaultWidth);
        d->Height = std::max(d->Height, facts->leastDefaultHeight);
    }
    if (facts->newOutForm != 0)
        vf.OutForm = facts->newOutForm;
    // Each bit names a default this kind takes over; where a bit is missing, the value set above
    // remains.
    const unsigned takes = facts->defaults;
    vf.FontHead = d->FontHead; // a button's font, or the panel's head font
    if (takes & DefaultsPanel) {
        vf.Panel = d->Panel;
        vf.FontVal = d->FontVal;
    }
    if (takes & DefaultsHeadline)
        vf.NoHeadline = d->NoHeadline;
    if (takes & DefaultsBarColor)
        vf.BarColor = d->BarColor;
    if (takes & DefaultsValue)
        vf.NoValue = d->NoValue;
    if (takes & DefaultsStretch)
        vf.Stretch = d->Stretch;
    width = d->Width;
    height = d->Height;
}

// The module holds its own cell, because ModulList is given only the raw pointer. The name is
// passed on without a check for duplicates.
PPSModul CreateModule(ProjectModel& m, const QString& name) {
    PPSModul cell = PPSModul::create(std::make_unique<TPSModul>());
    cell->ModulP = cell;
    cell->Name = name;
    m.ModulList.add(name, cell.get());
    return cell;
}

// A null module is accepted: the device then enters DevList but no module's DeviceList.
PDevice AddDevice(ProjectModel& m, const PPSModul& module, const QString& devNam) {
    PDevice cell = PDevice::create(std::make_unique<TDevice>());
    cell->OwnP = cell;
    cell->ModulP = module;
    cell->DevNam = devNam;
    if (TPSModul* mod = module.get())
        mod->DeviceList.append(cell);
    m.DevList.add(devNam, cell.get());
    return cell;
}

} // namespace quintor
