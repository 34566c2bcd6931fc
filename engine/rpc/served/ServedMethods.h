#pragma once
// The engine's served methods: created explicitly, in table order, with the
// server they register with; destroyed in reverse order, each unregistering
// its name.

#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The method names in the order the methods are created.
inline constexpr std::array<std::string_view, 32> kServedMethodNames = {
    "getvarvali",     "setobjvalidx",   "setobjvalname", "getobjidx",      "createvarlist",   "getvarbyidx",
    "setvarbyidx",    "startmacroidx",  "getvarbyname",  "setvarbyname",   "getvaridx",       "gettimetable",
    "settimetable",   "setmacro",       "getcfgval",     "appreq",         "workfile",        "newhdwmsg",
    "comdravix",      "event",          "listDevices",   "newDevices",     "deleteDevices",   "updateDevices",
    "replaceDevices", "readdedDevices", "enoevent",      "interfacestart", "datetimerequest", "NotifyAlert",
    "getinterfaces",  "getcentraltype",
};

class TServedMethods {
public:
    explicit TServedMethods(XmlRpc::XmlRpcServer& server);
    ~TServedMethods();
    TServedMethods(const TServedMethods&) = delete;
    TServedMethods& operator=(const TServedMethods&) = delete;

    // The names in creation order.
    std::vector<std::string> Names() const;

private:
    std::vector<std::unique_ptr<XmlRpc::XmlRpcServerMethod>> methods_;
};
