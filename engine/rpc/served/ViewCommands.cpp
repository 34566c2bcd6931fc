/*
 * Answers the view codes: it checks the code, then that the engine executes, then the caller's
 * rights, and only then has a text function build the reply. The rights helpers release EngineLock
 * on return, before the text function takes it for itself.
 */
#include "engine/rpc/served/ViewCommands.h"

#include "engine/core/EngineFlags.h"
#include "engine/core/ViewTable.h"
#include "engine/rpc/served/CallerAccess.h"
#include "engine/rpc/served/EngineReadGuard.h"
#include "engine/rpc/served/ViewTexts.h"

using XmlRpc::XmlRpcValue;

namespace {

constexpr const char* kNotAllowed = "*A";

bool ViewIndexReadable(const TCallerAccess& access, int index) {
    TTableReadGuard guard(EngineLock);
    const TRtView* view = ViewAt(index);
    // An index without a view counts as not readable, so a limited caller gets "*A" where a caller
    // with all rights gets an empty text.
    return view != nullptr && MayReadView(access, ViewName(*view));
}

bool ViewNameReadable(const TCallerAccess& access, const std::string& name) {
    TTableReadGuard guard(EngineLock);
    return MayReadView(access, name);
}

} // namespace

bool RunViewCommand(int code, XmlRpcValue& parameters, XmlRpcValue& result, const TCallerAccess& access) {
    // Tested first, so a code of another handler leaves the result untouched.
    if (code != CmdGetViewList && code != CmdGetViewObjects && code != CmdGetAllObjects &&
        code != CmdGetViewValues)
        return false;
    result.ensureArraySize(1);
    // Stands before the argument is read: while stopped, even an argument of the wrong type is
    // answered with "*E" and does not throw.
    if (!Executing.load()) {
        result[0] = "*E";
        return true;
    }
    const bool all = access.Kind == TCallerAccess::TKind::All;
    switch (code) {
    case CmdGetViewList:
        result[0] = all ? ViewListText() : ViewListText(access.Rights);
        break;
    case CmdGetViewObjects: {
        const std::string name = parameters.checkedAt(1).getString();
        result[0] = all || ViewNameReadable(access, name) ? ViewObjectsText(name) : kNotAllowed;
        break;
    }
    case CmdGetAllObjects: {
        const std::string argument = parameters.checkedAt(1).getString();
        result[0] = all ? AllObjectsText(argument) : kNotAllowed;
        break;
    }
    // Only CmdGetViewValues arrives here, since the test at the top lets no other code through.
    default: {
        const int index = parameters.checkedAt(1).getInt();
        result[0] = all || ViewIndexReadable(access, index) ? ViewValuesText(index) : kNotAllowed;
        break;
    }
    }
    return true;
}
