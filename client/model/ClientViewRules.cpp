#include "client/model/ClientViewRules.h"

#include "common/DeviceCodes.h"

#include <algorithm>

namespace lumara {

namespace {

bool HeatingCode(int devCode) {
    return DevCode::isRoomController(devCode);
}

} // namespace

QChar ChooseVisuType(const TPSObj& obj, const TVisuForm* layout, bool allObjects) {
    if (allObjects) layout = nullptr;
    const int dc = obj.DevCode;
    const bool numeric = (obj.ValType == TValueType::TypeInt || obj.ValType == TValueType::TypeDouble ||
                          DevCode::isDimmer(dc)) &&
                         dc != DevCode::TwoPartColourLamp;
    if (!numeric) {
        const TValueType t0 = obj.ValDataList.empty() ? TValueType::None : obj.ValDataList.front().OrgType;
        if (t0 == TValueType::TypeString) return u'P';
        if (obj.ObjKind == u'B') return u'B';
        if (DevCode::isColourLamp(dc)) return u'C';
        if (obj.ValDataList.empty() || t0 == TValueType::None) return u' ';
        const QString pictures = layout && !layout->TypInfoB.isEmpty() ? layout->TypInfoB : obj.TypInfoB;
        int form = layout ? layout->OutForm : 0;
        if ((form == 0 && pictures.isEmpty()) || allObjects) form = 2;
        if (form == 1) return u'P';
        if (form == 2) return u'Q';
        return u'I';
    }
    int kind;
    if (!layout) {
        if (dc == DevCode::LevelDimmer || dc == DevCode::RgbwColour || DevCode::isDimmer(dc))
            kind = 3;
        else if (DevCode::isTwoPartBlind(dc))
            kind = 99;
        else if (dc == DevCode::SignedLevel)
            kind = 2;
        else if (HeatingCode(dc)) kind = 4;
        else if (dc == DevCode::Fht)
            kind = 11;
        else kind = 1;
    } else {
        kind = DevCode::isDimmer(dc) ? 3 : layout->OutKindNumIdx;
        if (HeatingCode(dc) && kind == 3) kind = 4;
        if (DevCode::isTwoPartBlind(dc)) kind = 99;
        if (dc == DevCode::Fht && kind == 3) kind = 11;
    }
    switch (kind) {
    case 1: return u'G';
    case 2: return u'R';
    case 3: return u'D';
    case 4:
    case 11: return u'X';
    case 99: return u'J';
    default: return u'P';
    }
}

AutoArrangement ArrangeAutoColumns(int windowWidth, int widestNeed, int objectCount) {
    AutoArrangement a;
    a.columnWidth = std::max(widestNeed, 110) + 30;
    a.columns = std::max(1, windowWidth / (a.columnWidth + 30));
    a.rowsPerColumn = objectCount / a.columns + (objectCount % a.columns ? 1 : 0);
    return a;
}

} // namespace lumara
