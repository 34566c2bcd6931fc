/*
 * Defines the configuration values with the defaults that hold until something else is stored.
 * ResetConfigBeforeRead puts six of them back, so a key dropped from the file does not keep its
 * old value.
 */
#include "engine/core/EngineConfig.h"

std::string CentralAddress;
std::string OwnAddress;
std::atomic<int> OwnRpcPort{2110};
std::atomic<int> CentralIfCount{0};
std::atomic<bool> SaveValues{false};
std::atomic<int> NoHdwReq{0};
std::atomic<int> LimStart{900};
std::string AlarmObjectName;
std::string HistoryServiceHost = "127.0.0.1";
std::string ProjectVersion;
std::string PfHistText;
std::string PfWriteText;

std::string GroupsText;
double CcMaxT = 0.0;
double CcMinT = 0.0;
int CcManTd = 0;
std::array<THeatProfile, 7> HeatProfiles{};
std::string SmsCode;
std::string VpnToken;
std::string VpnSubdomain;
std::string VpnServer;
std::string AppSignOn;
std::string AlarmMailAddress;
std::atomic<bool> NoCentralRegistration{false};
int Fivio = 0;

void ResetConfigBeforeRead() {
    CentralIfCount = 0;
    NoHdwReq = 0;
    // Repeats the default of the definition above; both have to change together.
    LimStart = 900;
    SaveValues = false;
    HistoryServiceHost = "127.0.0.1";
    ProjectVersion.clear();
}
