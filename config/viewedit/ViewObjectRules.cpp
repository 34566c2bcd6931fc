/*
 * Answers the placement questions of the view editor from the project model. A placement names its
 * representation, and that pair leads to the control letter, which in turn selects the defaults a
 * new representation copies. FreeViewSpot gathers the rectangles already on a view and leaves the
 * search to FirstFreeSpot, which knows nothing of the model. Apart from CopyKindDefaults, which
 * fills the representation it is given, the functions only read.
 */
#include "config/viewedit/ViewObjectRules.h"

#include <QRect>

#include <algorithm>
#include <vector>

#include "controls/viewrules/ControlKindFacts.h"
#include "controls/viewrules/ControlLetter.h"

namespace quintor {

int PlanIndexOf(const TPSObj& obj, const QString& view) {
    for (size_t i = 0; i < obj.Plan.size(); ++i)
        if (obj.Plan[i].Name == view) return static_cast<int>(i);
    return -1;
}

int VisuIndexOf(const TPSObj& obj, const QString& view) {
    const int p = PlanIndexOf(obj, view);
    if (p < 0) return -1;
    const QString& name = obj.Plan[static_cast<size_t>(p)].VisuName;
    for (size_t i = 0; i < obj.VisuForm.size(); ++i)
        if (obj.VisuForm[i].VisuName == name) return static_cast<int>(i);
    return obj.VisuForm.empty() ? -1 : 0;
}

QChar ControlLetterOf(const TPSObj& obj, const TVisuForm& r) {
    using Value = ControlKindInput::Value;
    ControlKindInput in;
    switch (obj.ObjArt.unicode()) {
    case u'N':
    case u'F':
    case u'I':
        in.value = Value::Number;
        break;
    case u'S':
        in.value = Value::Text;
        break;
    default:
        in.value = Value::State;
        break;
    }
    in.button = obj.ObjArt == u'B';
    in.devCode = obj.DevCode;
    in.hasLayout = true;
    in.outKindNumIdx = r.OutKindNumIdx;
    in.outForm = r.OutForm;
    // The object's picture text stands in for an empty one of the representation, so both must be
    // empty.
    in.picturesEmpty = r.TypInfoB.isEmpty() && obj.TypInfoB.isEmpty();
    return ControlLetter(in);
}

void CopyKindDefaults(const TElementKindDefaults& defaults, QChar letter, TVisuForm& r) {
    const ElementKindDefault* d = defaults.of(DefaultsLetter(letter));
    if (!d) return;
    r.Width = d->Width;
    r.Height = d->Height;
    const unsigned takes = CopiedDefaults(letter);
    // The size above is copied for every letter with defaults; without the panel flag only the
    // heading font follows, and the flags further down are not looked at.
    if (!(takes & DefaultsPanel)) {
        r.FontHead = d->FontHead;
        return;
    }
    r.Panel.Color = d->Panel.Color;
    r.Panel.BevelInnerIdx = d->Panel.BevelInnerIdx;
    r.Panel.BevelOuterIdx = d->Panel.BevelOuterIdx;
    r.Panel.BevelWidth = d->Panel.BevelWidth;
    r.Panel.BorderWidth = d->Panel.BorderWidth;
    r.Panel.Border = d->Panel.Border;
    r.FontHead = d->FontHead;
    r.FontVal = d->FontVal;
    if (takes & DefaultsHeadline) r.NoHeadline = d->NoHeadline;
    if (takes & DefaultsValue) r.NoValue = d->NoValue;
    if (takes & DefaultsStretch) r.Stretch = d->Stretch;
    if (takes & DefaultsBarColor) r.BarColor = d->BarColor;
}

TPSObj* FirstGroupMember(const ProjectModel& m, const QString& group) {
    for (int i = 0; i < m.ObjList.count(); ++i)
        if (TPSObj* o = m.ObjList.object(i); o && o->Groups.contains(group)) return o;
    return nullptr;
}

ListRowObject ListRowObjectOf(const ProjectModel& m) {
    // The returned function refers to the model, which must outlive it. No result means no such
    // object, as distinct from an object whose list is empty.
    return [&m](const ListRow& row) -> std::optional<QString> {
        const TPSObj* o = nullptr;
        if (row.group) {
            o = FirstGroupMember(m, row.name);
        } else {
            const int i = m.ObjList.indexOf(row.name);
            o = i >= 0 ? m.ObjList.object(i) : nullptr;
        }
        if (!o) return std::nullopt;
        return o->SysVars;
    };
}

// Example: a 64 x 32 box with (5, 5, 64, 48) and (80, 5, 100, 30) taken. At x 5 the first is in
// the way and ends at 68, so x becomes 74; there the second is too near and ends at 179, so x
// becomes 185, which is free.
QPoint FirstFreeSpot(const std::vector<QRect>& taken, const QSize& size, int right, int bottom) {
    constexpr int kGap = 5;
    for (int y = kGap; y + size.height() <= bottom; y += kGap) {
        for (int x = kGap; x + size.width() <= right;) {
            const QRect box(QPoint(x, y), size);
            const auto hit = std::find_if(taken.begin(), taken.end(), [&](const QRect& t) {
                return t.adjusted(-kGap, -kGap, kGap, kGap).intersects(box);
            });
            if (hit == taken.end()) return box.topLeft();
            // The blocking rectangle, grown by the gap, reaches x or beyond, so x always increases
            // and the row ends.
            x = hit->right() + 1 + kGap; // past the object in the way
        }
    }
    return {kGap, kGap};
}

QPoint FreeViewSpot(const ProjectModel& m, const QString& view, const QSize& size, const TPSObj* placed) {
    std::vector<QRect> taken;
    for (int i = 0; i < m.ObjList.count(); ++i) {
        const TPSObj* o = m.ObjList.object(i);
        if (!o || o == placed) continue;
        // A placement without width or height counts as one pixel and so still keeps its
        // surroundings clear.
        for (const TPlan& plan : o->Plan)
            if (plan.Name == view) taken.emplace_back(plan.Left, plan.Top, std::max(plan.Width, 1), std::max(plan.Height, 1));
    }
    // An object larger than the screen widens the area: 1100 wide on 1024 gives 1110, so the
    // column at x 5 can still be tried.
    const int right = std::max(m.EinstData.VisuScreenX > 0 ? m.EinstData.VisuScreenX : 1024, size.width() + 10);
    const int bottom = std::max(m.EinstData.VisuScreenY > 0 ? m.EinstData.VisuScreenY : 768, size.height() + 10);
    return FirstFreeSpot(taken, size, right, bottom);
}

} // namespace quintor
