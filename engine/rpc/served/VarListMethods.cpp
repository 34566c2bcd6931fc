/*
 * Answers a list request by resolving its fields one after the other and appending an entry for
 * each variable found. The two methods share ReadList and differ in the lookup they hand to it.
 * Fields without a variable are left out, so a client has to match answers by the field text and
 * not by position.
 */
#include "engine/rpc/served/VarListMethods.h"
#include "engine/rpc/served/CallerAccess.h"

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/rpc/served/EngineReadGuard.h"
#include "engine/rpc/served/VariableLookup.h"

#include <optional>

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

bool TypedRequest(XmlRpcValue& parameters) {
    return parameters[0].type() == XmlRpcValueType::Int && parameters[1].type() == XmlRpcValueType::String;
}

// "field=entry;" for each field whose variable find() gives.
template <typename Find> std::string ReadList(int level, const std::string& list, Find&& find) {
    std::string out;
    // Taken before the first lookup and held to the end, since find() reads the tables and the
    // pointers it gives are used right after.
    TValueReadGuard guard;
    for (const std::string& field : ListFields(list)) {
        const TRtVariable* var = find(field);
        if (!var) continue;
        out += field;
        out += '=';
        out += VarReadEntry(*var, level);
        out += ';';
    }
    return out;
}

} // namespace

std::string VarReadEntry(const TRtVariable& var, int level) {
    const bool isList = var.Value.Type == TRtValueType::rvListItem;
    std::string entry;
    if (level > 2 && isList) {
        entry = IntToString(var.Value.Int());
    } else {
        const std::optional<std::string> text = GetVarValueAs(var, TRtValueType::rvText).Text;
        // A text variable without a text still gives a pair of quotes; another type without one
        // gives an empty entry.
        if (var.Value.Type == TRtValueType::rvText)
            entry = "\"" + text.value_or(std::string()) + "\"";
        else if (text)
            entry = *text;
    }
    if (level > 1 && isList) {
        std::string names = ListItemNames(ClientListText(var));
        // ';' ends an entry in the answer, so names such as "Off;On" go out as "[Off&On]".
        StrReplaceCharInPlace(names, ';', '&');
        entry += "[" + names + "]";
    }
    return entry;
}

void xmlGetVarByIdx::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    std::string out;
    if (TypedRequest(parameters)) {
        out = ReadList(parameters[0].getInt(), parameters[1].getString(),
                       [](const std::string& field) { return VariableAt(StringToInt(field)); });
        if (!out.empty()) out.pop_back();
    }
    result[0] = std::move(out);
}

void xmlGetVarByName::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    std::string out;
    if (TypedRequest(parameters)) {
        std::optional<TVariableIndex> index; // made once the tables are held
        out = ReadList(parameters[0].getInt(), parameters[1].getString(), [&index](const std::string& field) {
            // Building the index compares the whole variable table, so one index serves all names
            // of the request.
            if (!index) index.emplace();
            return index->FindVariable(field);
        });
    }
    // The shortest possible entry, "a=;", has 3 characters, so this holds whenever something was
    // found. The version is therefore given only when no variable answered, and it needs no valid
    // level.
    if (out.size() >= 3) {
        out.pop_back();
    } else if (parameters[1].asString() == "!VERSION") {
        TTableReadGuard guard(EngineLock);
        out = ProjectVersion;
    }
    result[0] = std::move(out);
}
