#include "engine/core/EngineConfig.h"

std::string CentralAddress;
std::string OwnAddress;
std::atomic<int> OwnRpcPort{2110};
std::atomic<int> CentralIfCount{0};
std::atomic<bool> SaveValues{false};
std::atomic<int> NoHdwReq{0};
std::atomic<int> LimStart{900};
std::string AlarmObjectName;
std::string ProjectVersion;
std::string PfHistText;
std::string PfWriteText;
