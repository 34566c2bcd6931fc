#include "engine/rpc/served/ComDravix.h"

#include "common/NumberText.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/ExecutionWake.h"
#include "engine/core/Tables.h"
#include "engine/core/logs/CallerLines.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/rpc/served/CallerAccess.h"
#include "engine/rpc/served/TimeTableCommands.h"
#include "engine/rpc/served/ViewCommands.h"
#include "engine/rpc/served/VisuSignOn.h"

#include <mutex>
#include <shared_mutex>

using XmlRpc::XmlRpcValue;

namespace {

constexpr const char* kNotExecuting = "*E";

std::string Argument(XmlRpcValue& parameters) {
    return parameters.checkedAt(1).getString();
}

std::string ProjectVersionCopy() {
    std::shared_lock lock(EngineLock);
    return ProjectVersion;
}

} // namespace

std::string ComDravix::CallerAddress() const {
    return server() ? server()->currentPeerAddress() : std::string();
}

void ComDravix::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    int code = 0;
    try {
        code = parameters.checkedAt(0).getInt();
        switch (code) {
        case CmdGetVersion:
            result.ensureArraySize(1);
            result[0] = EngineVersion;
            break;
        case CmdPing:
            result.ensureArraySize(1);
            result[0] = 100;
            break;
        case CmdStartExecution:
        case CmdStopExecution:
        case CmdQuitEngine:
            result.ensureArraySize(1);
            if (code == CmdStartExecution && !Executing.load()) RestartRequested = true;
            if (code == CmdStopExecution) StopExecution = true;
            if (code == CmdQuitEngine) QuitRequested = true;
            WakeExecutionThread(); // its next cycle wakes the main loop for a quit
            result[0] = "OK";
            break;
        case CmdGetExecState:
            result.ensureArraySize(1);
            result[0] = Executing.load() ? 1 : 2;
            break;
        case CmdVisuSignOn:
        case CmdVisuSignOff:
        case CmdVisuUserCheck: {
            result.ensureArraySize(1);
            if (!Executing.load()) {
                result[0] = kNotExecuting;
                break;
            }
            const std::string argument = Argument(parameters);
            if (code == CmdVisuSignOn)
                result[0] = VisuSignOn(argument, ProjectVersionCopy(), CallerAddress());
            else if (code == CmdVisuSignOff)
                result[0] = VisuSignOff(argument, CallerAddress());
            else
                result[0] = VisuUserCheck(argument, CallerAddress());
            break;
        }
        case CmdCheckVisuSignOn:
            result.ensureArraySize(1);
            result[0] = CheckVisuSignOn(Argument(parameters), CallerAddress());
            break;
        default: {
            // Views and time tables (within the caller's rights, DoorTable.h);
            // any other code leaves the result unset, which the server answers
            // as an empty text.
            const TCallerAccess access = CurrentCallerAccess(*this);
            if (!RunViewCommand(code, parameters, result, access))
                RunTimeTableCommand(code, parameters, result, access);
            break;
        }
        }
    } catch (const std::exception&) {
        static TCallerLines badCommands("comdravix");
        badCommands.Write(1, LogMsg::ErrorReceivingCommand, IntToCStr(code));
    }
}
