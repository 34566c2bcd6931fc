// Project-wide settings of the engine file's configuration section that the
// start-up, the main loop and the log files read. The loader fills them while
// it holds EngineLock exclusively; the texts are read by other threads only
// while a project is loaded.
#pragma once

#include <array>
#include <atomic>
#include <string>

// HDWIP=: the default device central, the engine's own address and its RPC
// port. The start-up sets them empty and 2110 before the first load.
extern std::string CentralAddress;
extern std::string OwnAddress;
extern std::atomic<int> OwnRpcPort;

// Interfaces of type below 50 (HIF= lines); 0 registers with the default central.
extern std::atomic<int> CentralIfCount;

// SAVEVAL=1: values are saved to the state file at stop and restored at start.
extern std::atomic<bool> SaveValues;
// NOHDWREQ=: above 0, the devices are not read at start unless saved values are old.
extern std::atomic<int> NoHdwReq;
// LIMSTART=: age in seconds of saved values above which the devices are read at start.
extern std::atomic<int> LimStart;

// ALARMOBJ=, upper-cased: name of the alert object, looked up at start-up.
extern std::string AlarmObjectName;

// SQLADDR=: host of the history service (logs/HistoryService.h), "127.0.0.1" by
// default. Written by the loader only.
extern std::string HistoryServiceHost;

// VER=: ';' fields 2 project name, 3 creation date, 5 version of the
// configuration program. Empty when the project has none.
extern std::string ProjectVersion;

// PFHIST= and PFWRITE=: folders of the history and log files and of the files
// macros write, as the engine file gives them.
extern std::string PfHistText;
extern std::string PfWriteText;

// The engine's version text, reported to clients and in UlmoInfo.txt.
inline constexpr const char* EngineVersion = "3.79 - 201021";

// The remaining keys of the configuration section. SmsCode, VpnToken and
// AppSignOn are secrets: never logged, never shown.
extern std::string GroupsText;     // GROUPS=: object group names for app clients
extern double CcMaxT;              // CCMAXT=: upper limit of set points that thermostats report
extern double CcMinT;              // CCMINT=: read by the climate control
extern int CcManTd;                // CCMANTD=: duration of a manual set point, seconds
struct THeatProfile {              // HEATPR=: hysteresis profile of the climate control
    double Low = 0.0;
    double High = 0.0;
};
extern std::array<THeatProfile, 7> HeatProfiles;
extern std::string SmsCode;        // SMSCode=
extern std::string VpnToken;       // VPNTOKEN=
extern std::string VpnSubdomain;   // VPNSUBDOMAIN=
extern std::string VpnServer;      // VPNSERVER=
extern std::string AppSignOn;      // APPUP1=: the app sign-on text
extern std::string AlarmMailAddress; // ALARMMAILADDR=
// The line NOHOMEMATIC: no registration with the device centrals. Cleared
// before every load.
extern std::atomic<bool> NoCentralRegistration;
// FIVIO= of @INIT, read by the app data lists.
extern int Fivio;

// The configuration values that every reading of the engine file decides
// afresh; all other values keep what the previous load gave them.
void ResetConfigBeforeRead();
