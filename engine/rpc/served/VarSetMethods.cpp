/*
 * Sets variables from a text of assignments. The by-index method splits the list itself and hands
 * each field to SetIndexField, which picks the value's type and calls the setter; the by-name
 * method passes the whole text on. A field that cannot be used is skipped and the rest still run.
 */
#include "engine/rpc/served/VarSetMethods.h"
#include "engine/rpc/served/CallerAccess.h"

#include "common/NumberText.h"
#include "engine/core/values/OutputValueQueue.h"
#include "engine/core/values/ValueSetter.h"
#include "engine/rpc/served/EngineReadGuard.h"
#include "engine/rpc/served/VariableLookup.h"
#include "engine/rpc/served/VariablesByText.h"

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

constexpr std::uint8_t kOriginByIndex = 7;

// One index=value field; a field without '=' sets nothing.
void SetIndexField(const TKeyValueField& field) {
    if (!field.HasValue) return;
    TRtVariable* var = VariableAt(StringToInt(field.Key));
    if (!var) return;
    std::string value = field.Value;
    const bool quoted = !value.empty() && value.front() == '"';
    // A value of "on" with its quotes has 4 characters and gives the 2 inside; a lone quote gives
    // an empty text.
    if (quoted) value = value.size() < 2 ? std::string() : value.substr(1, value.size() - 2);
    TRtValue newValue;
    // Quotes force a text even for a list variable. Without them a list variable takes only a
    // number, and the field is dropped otherwise.
    if (quoted || LockedValueType(*var) != TRtValueType::rvListItem) {
        newValue = TRtValue::MakeText(std::move(value));
    } else {
        bool ok = false;
        const int number = CStrToIntOk(value, ok);
        if (!ok) return;
        newValue = TRtValue::MakeInt(number, TRtValueType::rvListItem);
    }
    SetVarValue(var, newValue, ChangeSource::Program, 1, kOriginByIndex);
}

} // namespace

void xmlSetVarByIdx::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    if (parameters[0].type() != XmlRpcValueType::String) {
        result[0] = 0;
        return;
    }
    {
        // Declared before the guard so that it is destroyed after it; swapping the two lines would
        // end the deferral with the tables still held.
        TOutputDeferral deferral; // device output waits for the queue after the lock
        TTableReadGuard guard(EngineLock);
        for (const std::string& field : ListFields(parameters[0].getString()))
            SetIndexField(SplitAssignment(field));
    }
    // Says only that the parameter was a text, not that a variable was set.
    result[0] = 1;
}

void xmlSetVarByName::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    if (parameters[0].type() != XmlRpcValueType::String) {
        result[0] = 0;
        return;
    }
    result[0] = setVariablesByText(parameters[0].getString());
}
