#include "engine/rpc/served/ViewCommands.h"

#include "engine/core/EngineFlags.h"
#include "engine/rpc/served/ViewTexts.h"

using XmlRpc::XmlRpcValue;

bool RunViewCommand(int code, XmlRpcValue& parameters, XmlRpcValue& result) {
    if (code != CmdGetViewList && code != CmdGetViewObjects && code != CmdGetAllObjects &&
        code != CmdGetViewValues)
        return false;
    result.ensureArraySize(1);
    if (!Executing.load()) {
        result[0] = "*E";
        return true;
    }
    switch (code) {
    case CmdGetViewList:
        result[0] = ViewListText();
        break;
    case CmdGetViewObjects:
        result[0] = ViewObjectsText(parameters.checkedAt(1).getString());
        break;
    case CmdGetAllObjects:
        result[0] = AllObjectsText(parameters.checkedAt(1).getString());
        break;
    default:
        result[0] = ViewValuesText(parameters.checkedAt(1).getInt());
        break;
    }
    return true;
}
