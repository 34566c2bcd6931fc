/*
 * Reduces an object and its layout to the facts ControlLetter decides on, and works out the grid
 * of the all-objects view. Both functions depend on their arguments alone.
 */
#include "client/model/ClientViewRules.h"

#include "controls/viewrules/ControlLetter.h"

#include <algorithm>

namespace lumara {

QChar ChooseVisuType(const TPSObj& obj, const TVisuForm* layout, bool allObjects) {
    ControlKindInput in;
    using Value = ControlKindInput::Value;
    const TValueType t0 = obj.ValDataList.empty() ? TValueType::None : obj.ValDataList.front().OrgType;
    // A numeric object type wins over the type of the first value part, which is asked only
    // otherwise.
    if (obj.ValType == TValueType::TypeInt || obj.ValType == TValueType::TypeDouble)
        in.value = Value::Number;
    else if (t0 == TValueType::TypeString)
        in.value = Value::Text;
    else if (t0 != TValueType::None)
        in.value = Value::State;
    in.button = obj.ObjKind == u'B';
    in.devCode = obj.DevCode;
    in.allObjects = allObjects;
    in.hasLayout = layout != nullptr;
    if (layout) {
        in.outKindNumIdx = layout->OutKindNumIdx;
        in.outForm = layout->OutForm;
    }
    // The layout's own state pictures count first; without them the object's decide.
    in.picturesEmpty = layout && !layout->TypInfoB.isEmpty() ? false : obj.TypInfoB.isEmpty();
    return ControlLetter(in);
}

AutoArrangement ArrangeAutoColumns(int windowWidth, int widestNeed, int objectCount) {
    AutoArrangement a;
    a.columnWidth = std::max(widestNeed, 110) + 30;
    // At least one column, which also keeps the divisions below from dividing by zero. Window
    // 1000, need 200, 25 objects: width 230, 1000 / 260 = 3 columns, 9 rows.
    a.columns = std::max(1, windowWidth / (a.columnWidth + 30));
    a.rowsPerColumn = objectCount / a.columns + (objectCount % a.columns ? 1 : 0);
    return a;
}

} // namespace lumara
