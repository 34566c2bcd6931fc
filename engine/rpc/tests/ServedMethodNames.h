#pragma once

#include <array>
#include <string_view>

// The names the engine serves besides the system methods, in the order it creates them.
inline constexpr std::array<std::string_view, 32> kServedMethodNames = {
    "getvarvali",     "setobjvalidx",   "setobjvalname", "getobjidx",      "createvarlist",   "getvarbyidx",
    "setvarbyidx",    "startmacroidx",  "getvarbyname",  "setvarbyname",   "getvaridx",       "gettimetable",
    "settimetable",   "setmacro",       "getcfgval",     "appreq",         "workfile",        "newhdwmsg",
    "comdravix",      "event",          "listDevices",   "newDevices",     "deleteDevices",   "updateDevices",
    "replaceDevices", "readdedDevices", "enoevent",      "interfacestart", "datetimerequest", "NotifyAlert",
    "getinterfaces",  "getcentraltype",
};
