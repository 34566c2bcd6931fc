#include "engine/rpc/served/DoorTable.h"

#include "common/NumberText.h"
#include "common/xmlrpc/XmlRpcException.h"
#include "engine/core/Tables.h"
#include "engine/rpc/served/ComDravix.h"
#include "engine/rpc/served/TimeTableCommands.h"
#include "engine/rpc/served/ViewCommands.h"

#include <algorithm>
#include <iterator>

using XmlRpc::XmlRpcValue;

namespace {

constexpr TRefusal kNotAllowed{TRefusal::TKind::NotAllowed};
constexpr TRefusal kNotAccepted{TRefusal::TKind::NotAccepted};
constexpr TRefusal kStarA{TRefusal::TKind::Text, "*A"};
constexpr TRefusal kNone{}; // an open door refuses nobody

// The one list of the served methods (a method registered in ServedMethods.cpp
// without a row here, or a row without its method, fails the DoorTable tests,
// as does a row the manual's table of doors does not show). First match wins. The
// reads of values, names and indices and the sets of variables run where they were
// parsed (TRun::WhereParsed); everything else keeps its order on the server thread.
const TDoorRow kDoors[] = {
    // The engine command method by code: sign-on and state are open (each
    // within its slot rules), control needs the Control ladder, the views and
    // time tables the user's rights; any other code is answered empty.
    {"comdravix", CmdStartExecution, CmdStartExecution, TDoor::Control, kStarA},
    {"comdravix", CmdStopExecution, CmdStopExecution, TDoor::Control, kStarA},
    {"comdravix", CmdQuitEngine, CmdQuitEngine, TDoor::Control, kStarA},
    {"comdravix", CmdVisuSignOn, CmdVisuUserCheck, TDoor::Open, kNone},
    {"comdravix", CmdGetViewList, CmdWriteMacroTimes, TDoor::Values, kStarA},
    {"comdravix", -1, -1, TDoor::Open, kNone},
    {"appreq", -1, -1, TDoor::Open, kNone}, // its own sign-on (AppRequests.h)
    // Values and objects within the user's rights (the method checks the object).
    {"getvarvali", -1, -1, TDoor::Values, kNotAllowed, TRun::WhereParsed},
    {"setobjvalidx", -1, -1, TDoor::Values, kNotAllowed},
    {"setobjvalname", -1, -1, TDoor::Values, kNotAllowed},
    // Every object and variable: every right.
    {"getvarbyname", -1, -1, TDoor::EveryRight, kNotAllowed, TRun::WhereParsed},
    {"getvarbyidx", -1, -1, TDoor::EveryRight, kNotAllowed, TRun::WhereParsed},
    {"setvarbyname", -1, -1, TDoor::EveryRight, kNotAllowed, TRun::WhereParsed},
    {"setvarbyidx", -1, -1, TDoor::EveryRight, kNotAllowed, TRun::WhereParsed},
    {"getvaridx", -1, -1, TDoor::EveryRight, kNotAllowed, TRun::WhereParsed},
    {"getobjidx", -1, -1, TDoor::EveryRight, kNotAllowed, TRun::WhereParsed},
    {"getcfgval", -1, -1, TDoor::EveryRight, kNotAllowed, TRun::WhereParsed},
    {"startmacroidx", -1, -1, TDoor::EveryRight, kNotAllowed},
    {"gettimetable", -1, -1, TDoor::EveryRight, kNotAllowed},
    {"settimetable", -1, -1, TDoor::EveryRight, kNotAllowed},
    {"createvarlist", -1, -1, TDoor::EveryRight, kNotAllowed}, // to a file: Control as well
    // Control, files and code.
    {"setmacro", -1, -1, TDoor::Control, {TRefusal::TKind::Text, "ERROR"}},
    {"workfile", -1, -1, TDoor::Control, {TRefusal::TKind::Number, "", -1}},
    // The central's, the gateways' and the interface processes' callbacks.
    {"event", -1, -1, TDoor::CallbackPeer, kNotAccepted},
    {"enoevent", -1, -1, TDoor::CallbackPeer, kNotAccepted},
    {"newhdwmsg", -1, -1, TDoor::CallbackPeer, kNotAccepted},
    {"interfacestart", -1, -1, TDoor::CallbackPeer, kNotAccepted},
    {"getinterfaces", -1, -1, TDoor::CallbackPeer, kNotAccepted},
    {"datetimerequest", -1, -1, TDoor::CallbackPeer, kNotAccepted},
    {"getcentraltype", -1, -1, TDoor::CallbackPeer, kNotAccepted},
    {"listDevices", -1, -1, TDoor::CallbackPeer, kNotAccepted},
    {"newDevices", -1, -1, TDoor::CallbackPeer, kNotAccepted},
    {"deleteDevices", -1, -1, TDoor::CallbackPeer, kNotAccepted},
    {"updateDevices", -1, -1, TDoor::CallbackPeer, kNotAccepted},
    {"replaceDevices", -1, -1, TDoor::CallbackPeer, kNotAccepted},
    {"readdedDevices", -1, -1, TDoor::CallbackPeer, kNotAccepted},
    {"NotifyAlert", -1, -1, TDoor::CallbackPeer, {TRefusal::TKind::Number, "", -1}},
};

const TDoorRow kClosed{"", -1, -1, TDoor::Closed, kNotAllowed};

// Loads one after the other while a call runs: after this many decisions the
// caller is refused rather than answered from a project it was not decided on.
constexpr int kDecisionAttempts = 8;

// params[0] as an int, or -1.
int CodeOf(const XmlRpcValue& parameters) {
    if (parameters.type() != XmlRpc::XmlRpcValueType::Array || parameters.size() < 1) return -1;
    const XmlRpcValue& first = parameters.checkedAt(0);
    return first.type() == XmlRpc::XmlRpcValueType::Int ? first.getInt() : -1;
}

// The door in front of one method: registered with the server under the
// method's name.
class TDoorMethod : public XmlRpc::XmlRpcServerMethod {
public:
    TDoorMethod(XmlRpc::XmlRpcServerMethod& method, XmlRpc::XmlRpcMethodHost& server)
        : XmlRpcServerMethod(method.name(), &server), method_(method) {}

    void execute(XmlRpcValue& parameters, XmlRpcValue& result) override {
        const TDoorRow& row = DoorRowOf(name(), parameters);
        if (row.Door == TDoor::Open) {
            method_.execute(parameters, result);
            return;
        }
        const std::string address = server() ? server()->currentPeerAddress() : std::string();
        // The decision and the reads it lets through see one loaded project: a
        // read guard that finds the tables changed since the decision (a load
        // came between) stops the method before it reads, and the door
        // decides again on the new project.
        for (int attempt = 1;; ++attempt) {
            const std::uint64_t tables = EngineLock.HoldsEnded();
            TCallerAccess caller = CallerAccessAt(address);
            caller.Tables = tables;
            if (!Passes(row.Door, caller) || attempt > kDecisionAttempts) {
                Refuse(row, caller.Address, parameters, result);
                return;
            }
            const TCallerScope scope(caller);
            try {
                method_.execute(parameters, result);
                return;
            } catch (const TDoorDecisionOutdated&) {
                result = XmlRpcValue(); // nothing of the outdated run is answered
            }
        }
    }
    std::string helpText() override { return method_.helpText(); }
    // The row's thread, or the I/O thread for a call the method itself says
    // needs no order (its door is decided there as well).
    bool runsWhereParsed(const XmlRpcValue& parameters) const override {
        return DoorRowOf(name(), parameters).Run == TRun::WhereParsed || method_.runsWhereParsed(parameters);
    }

private:
    void Refuse(const TDoorRow& row, const std::string& address, const XmlRpcValue& parameters,
                XmlRpcValue& result) const {
        LogRefusedCaller(row.FirstCode >= 0 ? name() + " " + IntToCStr(CodeOf(parameters)) : name(), address);
        switch (row.Refusal.Kind) {
        case TRefusal::TKind::NotAllowed:
            ThrowCallerNotAllowed(name(), address);
        case TRefusal::TKind::NotAccepted:
            throw XmlRpc::XmlRpcException(name() + ": caller not accepted", -1);
        case TRefusal::TKind::Text:
            result.ensureArraySize(1);
            result[0] = row.Refusal.Text;
            return;
        case TRefusal::TKind::Number:
            result.ensureArraySize(1);
            result[0] = row.Refusal.Number;
            return;
        }
    }

    XmlRpc::XmlRpcServerMethod& method_;
};

} // namespace

bool Passes(TDoor door, const TCallerAccess& caller) {
    switch (door) {
    case TDoor::Open:
        return true;
    case TDoor::CallbackPeer:
        return caller.Callbacks;
    case TDoor::Values:
        return caller.Kind != TCallerAccess::TKind::None;
    case TDoor::EveryRight:
        return caller.Kind == TCallerAccess::TKind::All;
    case TDoor::Control:
        return caller.Control;
    case TDoor::Closed:
        break;
    }
    return false;
}

std::span<const TDoorRow> DoorRows() {
    return kDoors;
}

std::vector<std::string_view> ServedMethodNames() {
    std::vector<std::string_view> names;
    for (const TDoorRow& row : kDoors)
        if (std::find(names.begin(), names.end(), row.Method) == names.end()) names.push_back(row.Method);
    return names;
}

const TDoorRow& DoorRowOf(std::string_view method, const XmlRpcValue& parameters) {
    int code = -2; // read once, for the rows that have codes
    for (const TDoorRow& row : kDoors) {
        if (row.Method != method) continue;
        if (row.FirstCode < 0) return row;
        if (code == -2) code = CodeOf(parameters);
        if (code >= row.FirstCode && code <= row.LastCode) return row;
    }
    return kClosed;
}

TDoorHost::~TDoorHost() = default;

void TDoorHost::registerMethod(XmlRpc::XmlRpcServerMethod* method) {
    doors_[method] = std::make_unique<TDoorMethod>(*method, server_);
}

void TDoorHost::unregisterMethod(XmlRpc::XmlRpcServerMethod* method) {
    doors_.erase(method);
}

bool TDoorHost::IsDoor(const XmlRpc::XmlRpcServerMethod* method) const {
    for (const auto& [served, door] : doors_)
        if (door.get() == method) return true;
    return false;
}

XmlRpc::XmlRpcServerMethod* TDoorHost::findMethodByName(const std::string& name) const {
    return server_.findMethodByName(name);
}

void TDoorHost::listMethodNames(XmlRpc::XmlRpcValue& result) const {
    server_.listMethodNames(result);
}
