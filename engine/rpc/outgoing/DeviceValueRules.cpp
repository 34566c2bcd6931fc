/*
 * Decides which datapoint name and typed value an output entry puts on the wire, without sending
 * anything. The rules are tried from top to bottom and the first match wins: special datapoint
 * names come first, then the value's own type decides. An empty result means that no call is to be
 * made. The multi-field datapoints take a comma-separated text apart into a struct instead, and
 * the indexed and IP variants follow shorter rules of their own.
 */
#include "engine/rpc/outgoing/DeviceValueRules.h"
#include "common/DeviceCodes.h"

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/output/Encoders.h"

#include <cctype>

namespace {


// A missing text goes out as an empty string here, whereas ValueTextOrBlank sends one space.
XmlRpc::XmlRpcValue ValueText(const TQueueEntry& entry) {
    return XmlRpc::XmlRpcValue(entry.Value.Text.value_or(std::string()));
}

// A ',' field of at most maxLen characters; empty when longer or missing.
std::string LimitedField(const std::string& text, int n, int maxLen) {
    std::string out;
    CStrField(out, maxLen, n, text, ',');
    return out;
}

} // namespace

std::string ValueTextOrBlank(const TQueueEntry& entry) {
    if (!entry.Value.Text || entry.Value.Text->empty()) return " ";
    return *entry.Value.Text;
}

// The order of the tests is part of the rules. The names tested before the submit line keep their
// own value even in a submit request, and the type switch sees only what no name rule has taken.
std::optional<TSetValueArgs> SetValueArgs(const TQueueEntry& entry, bool submit) {
    const std::string& dp = entry.Datapoint;
    const int kind = entry.InterfaceKind;
    const TRtValue& v = entry.Value;
    if (dp == "STATE") return TSetValueArgs{dp, XmlRpc::XmlRpcValue(v.Payload[0] != 0)};
    // Setpoints go out as doubles whatever type the entry holds, so an integer 21 is sent as 21.0.
    if (dp == "SETPOINT" || dp == "SET_TEMPERATURE" || dp == "SET_POINT_TEMPERATURE")
        return TSetValueArgs{dp, XmlRpc::XmlRpcValue(v.Double())};
    // For other interface kinds these names fall through to the type switch, where an integer
    // level stays an integer.
    if ((dp == "LEVEL" || dp == "LEVEL_2") && kind == IfKind::Central)
        return TSetValueArgs{dp, XmlRpc::XmlRpcValue(v.Double())};
    if (dp == "ILEVEL") return TSetValueArgs{dp, XmlRpc::XmlRpcValue(v.Int())};
    // The value selects the key press: 1 gives PRESS_SHORT, 2 gives PRESS_LONG, and anything else
    // makes no call. For other kinds PRESS is an ordinary datapoint handled further down.
    if (dp == "PRESS" && kind == IfKind::Central) {
        if (v.Int() == 1) return TSetValueArgs{"PRESS_SHORT", XmlRpc::XmlRpcValue(true)};
        if (v.Int() == 2) return TSetValueArgs{"PRESS_LONG", XmlRpc::XmlRpcValue(true)};
        return std::nullopt;
    }
    const bool noText = !v.Text || v.Text->empty();
    if (dp == "HEXSTR")
        return TSetValueArgs{"SUBMIT",
                             XmlRpc::XmlRpcValue(noText ? std::string(" ") : EncodeDisplayText(2, *v.Text))};
    if (dp == "HEXSTR2")
        return TSetValueArgs{"DISPLAY_DATA_STRING",
                             XmlRpc::XmlRpcValue(noText ? std::string(" ") : EncodeDisplayText(0, *v.Text))};
    // With submit set this is skipped, and the submit rule below sends SUBMIT with true instead of
    // the text.
    if (dp == "SUBMIT" && !submit)
        return TSetValueArgs{"SUBMIT", XmlRpc::XmlRpcValue(ValueTextOrBlank(entry))};
    if (dp == "TEXT") return TSetValueArgs{"TEXT", XmlRpc::XmlRpcValue(ValueTextOrBlank(entry))};
    if (dp != "STOP" && submit) return TSetValueArgs{dp, XmlRpc::XmlRpcValue(true)};
    if (dp == "ISTATE") return TSetValueArgs{dp, XmlRpc::XmlRpcValue(v.Int())};
    // The first payload byte is read as signed: 200 is sent as -56 and 255 as -1.
    if (dp == "CVAL")
        return TSetValueArgs{dp,
                             XmlRpc::XmlRpcValue(static_cast<int>(static_cast<std::int8_t>(v.Payload[0])))};
    if (dp == "FS20") return TSetValueArgs{dp, XmlRpc::XmlRpcValue(v.Int())};
    // STOP skips the switch, since its value depends on the interface kind and not on the entry's
    // type.
    if (dp != "STOP") {
        switch (v.Type) {
        case TRtValueType::rvBool:
            return TSetValueArgs{dp, XmlRpc::XmlRpcValue(v.Bool())};
        case TRtValueType::rvListItem:
        case TRtValueType::rvInt:
            return TSetValueArgs{dp, XmlRpc::XmlRpcValue(v.Int())};
        case TRtValueType::rvDouble:
            return TSetValueArgs{dp, XmlRpc::XmlRpcValue(v.Double())};
        case TRtValueType::rvText:
            return TSetValueArgs{dp, ValueText(entry)};
        default:
            return std::nullopt;
        }
    }
    if (kind == IfKind::StopCodeGateway) return TSetValueArgs{"STOP", XmlRpc::XmlRpcValue(67)};
    if (kind == IfKind::Fhz) return TSetValueArgs{"STOP", XmlRpc::XmlRpcValue(v.Int())};
    return TSetValueArgs{"STOP", XmlRpc::XmlRpcValue(true)};
}

std::optional<XmlRpc::XmlRpcValue> ParamsetStruct(const std::string& datapoint, const std::string& text) {
    XmlRpc::XmlRpcValue s;
    s.requireStruct();
    if (datapoint == "*ASIR") {
        std::string upper = text;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Field three is a number with a unit letter at its end. For "3,1,10s" the selections are
        // 3 and 1, the value is 10, and the unit is 83, the character code of 'S'.
        const std::string third = StrField(text, 3, ',');
        s["ACOUSTIC_ALARM_SELECTION"] = CStrToInt(LimitedField(text, 1, 2));
        s["OPTICAL_ALARM_SELECTION"] = CStrToInt(LimitedField(text, 2, 2));
        // The unit comes from the end of the whole upper-cased text, so the duration has to be the
        // last field. The empty test is needed because back() on an empty string is undefined.
        s["DURATION_UNIT"] = upper.empty() ? 0 : static_cast<int>(static_cast<unsigned char>(upper.back()));
        s["DURATION_VALUE"] = CStrToInt(third.empty() ? third : third.substr(0, third.size() - 1));
        return s;
    }
    if (datapoint == "*WRCD") {
        // The fallback applies to a field that is missing and also to one longer than two
        // characters, because LimitedField returns both as empty.
        auto numberOr = [&](int n, const char* fallback) {
            const std::string field = LimitedField(text, n, 2);
            return CStrToInt(field.empty() ? std::string(fallback) : field);
        };
        // An empty field leaves the member out of the struct altogether, rather than sending a
        // zero for it.
        auto optional = [&](int n, const char* name) {
            const std::string field = LimitedField(text, n, 2);
            if (!field.empty()) s[name] = CStrToInt(field);
        };
        // A text of just "Hello" gives id 3, alignment 1, background 0 and text color 1, with none
        // of the optional members.
        s["DISPLAY_DATA_ID"] = numberOr(2, "3");
        s["DISPLAY_DATA_ALIGNMENT"] = numberOr(3, "1");
        s["DISPLAY_DATA_BACKGROUND_COLOR"] = numberOr(4, "0");
        s["DISPLAY_DATA_TEXT_COLOR"] = numberOr(5, "1");
        optional(6, "DISPLAY_DATA_ICON");
        optional(7, "ACOUSTIC_NOTIFICATION_SELECTION");
        // A text of more than 16 characters is not cut: it comes back empty and is sent as a
        // single space.
        const std::string shown = LimitedField(text, 1, 16);
        s["DISPLAY_DATA_STRING"] = shown.empty() ? std::string(" ") : shown;
        optional(8, "INTERVAL");
        optional(9, "REPETITIONS");
        s["DISPLAY_DATA_COMMIT"] = true;
        return s;
    }
    return std::nullopt;
}

// ALLVALUES is sent as text whatever the value's type. The setpoint names are tested before the
// integer types so that an integer setpoint still goes out as a double. A boolean under any other
// name sends nothing.
std::optional<XmlRpc::XmlRpcValue> IndexedValue(const TQueueEntry& entry) {
    const TRtValue& v = entry.Value;
    const std::string& dp = entry.Datapoint;
    if (v.Type == TRtValueType::rvText || dp == "ALLVALUES") return ValueText(entry);
    if (dp == "SETPOINT" || dp == "SET_TEMPERATURE") return XmlRpc::XmlRpcValue(v.Double());
    if (v.Type == TRtValueType::rvListItem || v.Type == TRtValueType::rvInt)
        return XmlRpc::XmlRpcValue(v.Int());
    if (v.Type == TRtValueType::rvDouble) return XmlRpc::XmlRpcValue(v.Double());
    return std::nullopt;
}

// Unlike IndexedValue, this also sends booleans, treats STRING as text, and has no setpoint rule,
// so an integer setpoint stays an integer.
std::optional<XmlRpc::XmlRpcValue> IpAddressValue(const TQueueEntry& entry) {
    const TRtValue& v = entry.Value;
    const std::string& dp = entry.Datapoint;
    if (v.Type == TRtValueType::rvText || dp == "ALLVALUES" || dp == "STRING") return ValueText(entry);
    if (v.Type == TRtValueType::rvListItem || v.Type == TRtValueType::rvInt)
        return XmlRpc::XmlRpcValue(v.Int());
    if (v.Type == TRtValueType::rvDouble) return XmlRpc::XmlRpcValue(v.Double());
    if (v.Type == TRtValueType::rvBool) return XmlRpc::XmlRpcValue(v.Bool());
    return std::nullopt;
}
