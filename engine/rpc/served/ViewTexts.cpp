/*
 * Builds the reply texts of the view codes from the engine's tables. Each public function takes a
 * read guard, then finds its view or walks a table and appends to one string. AppendObjectRecord
 * writes an object with the value from ValuePartText, and AppendListViewRecord writes the rows of
 * a list view. The view lists read no variable values and take only the table guard; the other
 * texts use TValueReadGuard. The helpers take no lock and rely on the guard of their caller.
 */
#include "engine/rpc/served/ViewTexts.h"

#include <optional>
#include <vector>

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/ViewTable.h"
#include "engine/core/devices/DeviceExtra.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/rpc/served/EngineReadGuard.h"
#include "engine/rpc/served/ViewRights.h"

namespace {

using T = TRtValueType;

// Ends an item of a list-view row, where ';' and '=' already separate other parts.
constexpr char kItemEnd = '\x07';

// The value's text form, converted with its variable; nothing when it has none.
std::optional<std::string> TextOf(const TRtVariable& var) {
    // The conversion works on a copy, so the variable keeps its stored type and value.
    TRtValue value = var.Value;
    if (!ConvertValue(T::rvText, value, &var)) return std::nullopt;
    return value.Text;
}

std::string TextOrEmpty(const TRtVariable* var) {
    return var ? TextOf(*var).value_or(std::string()) : std::string();
}

// Appends '%' and the integer of each given SV= entry. An entry without a variable is skipped
// together with its '%', so later parts move up: for entries 2 and 3 with no variable at 2, only
// the value of 3 follows.
void AppendSetValueInts(std::string& v, const TRtObject& object, std::initializer_list<int> entries) {
    for (int k : entries)
        if (const TRtVariable* var = SvVariable(object, k)) v += "%" + IntToCStr(var->Value.Int());
}

// The variable whose index stands at int position p of the device's extra record.
const TRtVariable* ExtraVar(const TRtDeviceExtra& extra, int p) {
    const std::optional<int> index = ExtraIntField(extra, p);
    return index ? VariableAt(*index) : nullptr;
}

bool IsOneOf(int code, std::initializer_list<int> codes) {
    for (int c : codes)
        if (c == code) return true;
    return false;
}

// The value text of an object record, by the object's device code.
std::optional<std::string> ValuePartText(const TRtObject& object, const TRtVariable& var) {
    const int dc = object.DevCode;
    // A list item goes out as its number, not as its text. The lamp and dimmer codes are excepted
    // because their value has further parts, added below.
    if (var.Value.Type == T::rvListItem &&
        !IsOneOf(dc, {DevCode::ColourLamp, DevCode::ColourLampPercent, DevCode::TwoPartColourLamp,
                      DevCode::Dimmer, DevCode::ColourTempDimmer}))
        return IntToCStr(var.Value.Int());
    const bool needsDevice = IsOneOf(
        dc, {DevCode::SlatBlind, DevCode::ColourLamp, DevCode::ColourLampPercent, DevCode::TwoPartColourLamp,
             DevCode::Dimmer, DevCode::ColourTempDimmer, DevCode::Thermostat, DevCode::Thermostat11,
             DevCode::Thermostat12, DevCode::Thermostat14, DevCode::Radiator16, DevCode::Radiator17,
             DevCode::EnOceanRoom60, DevCode::EnOceanRoom65, DevCode::Fht});
    // The remaining codes have a single-part value and need no device.
    if (!needsDevice) return TextOf(var);
    // With no text returned, AppendObjectRecord writes a bare 0 as the value.
    if (object.Device == nullptr) return std::nullopt;
    // These codes join integers: a Dimmer at 40 whose SV= entry 2 holds 7 gives "40%7".
    if (dc < DevCode::FirstClimate) {
        std::string v = IntToCStr(var.Value.Int());
        if (dc == DevCode::SlatBlind) AppendSetValueInts(v, object, {1});
        if (dc == DevCode::ColourLamp || dc == DevCode::ColourLampPercent)
            AppendSetValueInts(v, object, {2, 3, 4, 5, 6});
        if (dc == DevCode::TwoPartColourLamp || dc == DevCode::Dimmer) AppendSetValueInts(v, object, {2});
        if (dc == DevCode::ColourTempDimmer) AppendSetValueInts(v, object, {2, 3});
        return v;
    }
    const TRtDeviceExtra* extra = object.Device->Extra.get();
    if (extra == nullptr) return std::nullopt;
    // Positions in the extra record, in the order in which they are sent after the object's own
    // value. For Thermostat14 the text is the value, then the variables at 1, 0, 6 and 8.
    std::vector<int> parts;
    if (dc == DevCode::Thermostat) parts = {1, 0};
    if (dc == DevCode::Thermostat11 || dc == DevCode::Thermostat12) parts = {1, 0, 6, 7};
    if (dc == DevCode::Thermostat14) parts = {1, 0, 6, 8};
    if (dc == DevCode::Radiator16 || dc == DevCode::Radiator17) parts = {0, 5};
    if (dc == DevCode::EnOceanRoom60 || dc == DevCode::EnOceanRoom65) parts = {0};
    if (dc == DevCode::Fht) parts = {0, 2, 3};
    std::optional<std::string> v = TextOf(var);
    if (!v) return std::nullopt;
    // A missing variable still gets its '%', so the later parts keep their places: a Thermostat at
    // 21 with nothing at position 1 and 19 at position 0 gives "21%%19".
    for (int p : parts)
        *v += "%" + TextOrEmpty(ExtraVar(*extra, p));
    // The offer is a plain number in the record, not a variable, so it is added apart from the
    // loop and comes last.
    if (dc == DevCode::Fht) {
        const TRtFhtData* fht = extra->As<TRtFhtData>();
        if (fht) *v += "%" + IntToCStr(fht->KOffer);
    }
    return v;
}

// The first &PL line whose first field is the view's name; lines are tested
// until one without text.
const std::string* PlaceLine(const TRtObject& object, const std::string& viewName) {
    for (const std::string& line : object.ViewFields.get().PLLines) {
        if (line.empty()) break;
        if (StrField(line, 1, ';') == viewName) return &line;
    }
    return nullptr;
}

// For a view reply, place is the object's place line (null when it is in the
// view only through the list view).
void AppendObjectRecord(std::string& out, const TRtObject& object, bool forView, const std::string* place) {
    // The fields up to the value are told apart by position alone, so each is written even when it
    // has no content. The parts from TI= on carry a tag and may be missing.
    out += "[" + IntToCStr(object.Index) + "&" + object.Name + "&";
    out += object.Description.empty() ? std::string(" ") : object.Description;
    out += "&";
    out += object.Kind;
    out += "&" + IntToCStr(object.Decimals) + "&" + IntToCStr(object.OC) + "&" + IntToCStr(object.DevCode) +
           "&" + IntToCStr(object.HT) + "&";
    out += object.VI != 0 ? "1&" : "0&";
    out += object.BE != 0 ? "1;" : "0;";
    out += IntToCStr(object.BI);
    if (object.ValueVar == nullptr) {
        // Type 0 and value 0 hold the two positions when the object has no value variable.
        out += "&0&0";
    } else {
        const TRtVariable& var = *object.ValueVar;
        out += "&" + IntToCStr(static_cast<int>(var.Value.Type));
        // The stored type decides on the quotes, not the converted form. A value without a text
        // form becomes an unquoted 0 even for a text variable.
        const std::optional<std::string> v = ValuePartText(object, var);
        if (!v)
            out += "&0";
        else if (var.Value.Type == T::rvText)
            out += "&'" + *v + "'";
        else
            out += "&" + *v;
    }
    if (!object.ViewFields.get().ListText.empty()) out += "&TI=[" + object.ViewFields.get().ListText + "]";
    const TObjectViewFields& view = object.ViewFields.get();
    if (!view.SI.empty()) out += "&SI=[" + view.SI + "]";
    if (object.BI != 0) out += "&BI=[" + IntToCStr(object.BI) + "]";
    if (!object.Unit.empty()) out += "&OU=[" + object.Unit + "]";
    // In a view, the VI line is the one whose first field equals the second field of the place
    // line: "Hall;b" picks the line that begins with "b;". Without a match, or outside a view, the
    // first VI line is used.
    const std::string* visual = nullptr;
    if (forView) {
        // Written for a view even when empty: the empty brackets show that the object is there
        // only through the list view.
        out += "&PL=[" + (place ? *place : std::string()) + "]";
        if (place) {
            const std::string shownBy = StrField(*place, 2, ';');
            for (const std::string& line : view.VILines)
                if (StrField(line, 1, ';') == shownBy) {
                    visual = &line;
                    break;
                }
        }
    }
    if (visual == nullptr && !view.VILines.empty()) visual = &view.VILines.front();
    if (visual) out += "&VI=[" + *visual + "]";
    if (!view.VM.empty()) out += "&VM=" + view.VM;
    if (object.Kind == 'N') out += "&MI=" + IntToCStr(object.MinValue) + "&MA=" + IntToCStr(object.MaxValue);
    if (object.Device != nullptr) {
        // Loaded once, so the bits tested and the bits sent are the same even if they change in
        // between.
        const unsigned bits = object.Device->StatusBits.load();
        if (bits != 0) out += "&DS=" + std::to_string(bits);
    }
    out += "]";
}

// The variable a list-view item names: value part 0 is the row object's
// value variable, part k its SV= entry k.
const TRtVariable* ItemVariable(const TRtObject* object, int item) {
    if (object == nullptr) return nullptr;
    return item == 0 ? object->ValueVar : SvVariable(*object, item);
}

void AppendListViewRecord(std::string& out, int viewIndex, const TRtView& view) {
    out += "[LI=[" + IntToCStr(viewIndex) + "&" + view.Vals + "&" + view.ColsW + "&" + view.Head + "&" +
           IntToCStr(view.RowCount);
    for (const TRtViewRow& row : view.Rows) {
        // A row without an object is still written, with type 0 for each of its items.
        const TRtObject* object = ObjectAt(row.ObjectIndex);
        out += "&(" + IntToCStr(row.ObjectIndex) + ";" + IntToCStr(row.ItemCount) + ";";
        for (int item : row.Items) {
            const TRtVariable* var = ItemVariable(object, item);
            out += IntToCStr(item) + "=" + IntToCStr(var ? static_cast<int>(var->Value.Type) : 0);
            // Item 0 takes its list text from the object itself, other items from the type entry
            // of their variable, and those only while they hold a list item.
            if (item == 0) {
                if (object && !object->ViewFields.get().ListText.empty()) out += "[" + object->ViewFields.get().ListText + "]";
            } else if (var && var->Value.Type == T::rvListItem) {
                if (const TTypeEntry* type = TypeAt(var->TypeIndex)) out += "[" + type->Attributes + "]";
            }
            out += kItemEnd;
        }
        out += ")";
    }
    // Closes both the LI= bracket and the record's own.
    out += "]]";
}

int FindView(const std::string& name) {
    // With two views of the same name the first one is found.
    for (int i = 0; i < ViewCapacity(); ++i)
        if (const TRtView* view = ViewAt(i); view && ViewName(*view) == name) return i;
    return -1;
}

} // namespace

std::string ViewListText() {
    TTableReadGuard guard(EngineLock);
    // ObjCount is the bound of the object indexes. Some may have no object, so fewer records than
    // this number can follow in the object texts.
    std::string out = "(" + IntToCStr(ObjCount()) + ");";
    for (const auto& view : ViewTable)
        if (view) out += "[" + view->Line + "];";
    return out;
}

std::string ViewListText(const std::string& rights) {
    TTableReadGuard guard(EngineLock);
    // The object count is that of the whole project, whatever the rights list.
    std::string out = "(" + IntToCStr(ObjCount()) + ");";
    for (const auto& view : ViewTable)
        if (view && ViewRightOf(rights, ViewName(*view)).Listed) out += "[" + view->Line + "];";
    return out;
}

std::string ViewObjectsText(const std::string& viewName) {
    TValueReadGuard guard;
    const int viewIndex = FindView(viewName);
    if (viewIndex < 0) return "View not found";
    const TRtView& view = *ViewAt(viewIndex);
    // Objects in the view through its list view; object 0 never this way.
    std::vector<bool> listed(static_cast<std::size_t>(ObjCount()), false);
    // The row indexes are checked against the table size before they serve as subscripts. Marking
    // them first also means that an object in several rows gets one record.
    for (const TRtViewRow& row : view.Rows)
        if (row.ObjectIndex > 0 && row.ObjectIndex < ObjCount())
            listed[static_cast<std::size_t>(row.ObjectIndex)] = true;
    std::string out = viewName + "=";
    for (int i = 0; i < ObjCount(); ++i) {
        const TRtObject* object = ObjectAt(i);
        if (object == nullptr) continue;
        const std::string* place = PlaceLine(*object, viewName);
        // An object with both a place line and a row is written once, with its place line.
        if (place || listed[static_cast<std::size_t>(i)]) AppendObjectRecord(out, *object, true, place);
    }
    if (view.HasRows) AppendListViewRecord(out, viewIndex, view);
    // This bracket has no opening partner: a view "Hall" without objects or rows gives "Hall=]".
    out += "]";
    return out;
}

std::string AllObjectsText(const std::string& argument) {
    TValueReadGuard guard;
    // The argument is only echoed in front and selects nothing.
    std::string out = argument + "=";
    for (int i = 0; i < ObjCount(); ++i)
        if (const TRtObject* object = ObjectAt(i)) AppendObjectRecord(out, *object, false, nullptr);
    out += "]";
    return out;
}

std::string ViewValuesText(int viewIndex) {
    TValueReadGuard guard;
    const TRtView* view = ViewAt(viewIndex);
    if (view == nullptr) return {};
    // A view without rows gives "[];", which differs from the empty text for a missing view.
    std::string out = "[";
    for (const TRtViewRow& row : view->Rows) {
        const TRtObject* object = ObjectAt(row.ObjectIndex);
        for (int item : row.Items) {
            const TRtVariable* var = ItemVariable(object, item);
            // Items without a variable are left out here, although the list-view record names them
            // with type 0.
            if (var == nullptr) continue;
            const std::string v = TextOf(*var).value_or(std::string());
            // An object's value goes by its owner's index, even when the row reached it through an
            // SV= entry. Other variables go by their own index: item 0 uses ValueVarIndex, item 3
            // uses SV[2]. The object is not null here, since ItemVariable gives no variable
            // without one.
            if (var->IsObjectValue != 0 && var->Owner != nullptr)
                out += "O(" + IntToCStr(var->Owner->Index) + ")=" + v + ";";
            else
                out += "V(" +
                       IntToCStr(item == 0 ? object->ValueVarIndex
                                           : object->ViewFields.get().SV[static_cast<std::size_t>(item - 1)]) +
                       ")=" + v + ";";
        }
    }
    out += "];";
    return out;
}
