/*
 * Answers single lookups under a read guard that lasts for one call. The methods treat unusable
 * input differently: a variable name that is not a text gives -1, while the object and setting
 * lookups return without touching the result.
 */
#include "engine/rpc/served/VarReadMethods.h"
#include "engine/rpc/served/CallerAccess.h"

#include "common/NumberText.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/rpc/served/EngineReadGuard.h"
#include "engine/rpc/served/VariableLookup.h"

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

void xmlComGetVarValueI::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    const int index = parameters[0].asInt();
    const TCallerAccess access = CurrentCallerAccess(*this);
    std::string text;
    {
        TValueReadGuard guard;
        const TRtObject* object = ObjectAt(index);
        // The access check needs the object itself, so it runs under the guard; an index without
        // an object gives an empty text.
        if (object && !MayUseObject(access, *object, false)) RefuseCaller(*this, access.Address);
        if (object && object->ValueVar) {
            const TRtVariable& var = *object->ValueVar;
            // A list variable is answered with its number, the others with their value as text.
            if (var.Value.Type == TRtValueType::rvListItem)
                text = IntToString(var.Value.Int());
            else
                text = GetVarValueAs(var, TRtValueType::rvText).Text.value_or(std::string());
        }
    }
    result[0] = std::move(text);
}

void xmlGetObjIdx::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    const XmlRpcValue& name = parameters[0];
    if (name.type() != XmlRpcValueType::String) return;
    TTableReadGuard guard(EngineLock);
    result[0] = FindObjectByName(name.getString());
}

void xmlGetVarIdx::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    const XmlRpcValue& name = parameters[0];
    if (name.type() != XmlRpcValueType::String) {
        result[0] = -1;
        return;
    }
    // The lookup compares its name index with the variable table, so the tables have to be held
    // during the call.
    TTableReadGuard guard(EngineLock);
    result[0] = FindVariableIndex(name.getString());
}

void xmlGetCfgVal::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    if (parameters[0].asString() != "HISTPATH") return;
    TTableReadGuard guard(EngineLock);
    result[0] = PfHistText;
}
