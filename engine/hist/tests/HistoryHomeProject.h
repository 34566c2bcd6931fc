// The project of the history scenarios: four number objects and a text
// object (kTextName) whose changes go to the history service in the folder
// "hist/" beside the engine file.
#pragma once

#include "common/EngineFileBuilder.h"

#include <string>
#include <vector>

namespace histtest {

inline const std::vector<std::string> kNames = {"LAMPE", "HEIZUNG", "FENSTER", "ZAEHLER"};
inline const std::string kTextName = "NOTIZ";

inline enginefile::Project HistoryHome(int port) {
    using namespace enginefile;
    Project p;
    p.config.ownAddress = "127.0.0.1";
    p.config.ownRpcPort = port;
    p.config.version = "1;Historienhaus;01.02.2020;x;4.1-7";
    p.config.historyToService = true;
    p.config.historyHost = "127.0.0.1";
    p.config.historyFolder = "hist/"; // relative: both programs run in the same folder
    p.init.historyLevel = 2;
    for (size_t i = 0; i < kNames.size(); ++i) {
        Variable v;
        v.name = kNames[i] + "." + kNames[i];
        v.owner = static_cast<int>(i);
        v.objectValue = true;
        v.type = ValueType::Int;
        v.startValue = "0";
        p.variables.push_back(v);
        Object o;
        o.name = kNames[i];
        o.kind = 'N';
        o.valueVar = static_cast<int>(i);
        o.history = true;
        p.objects.push_back(o);
    }
    Variable text;
    text.name = kTextName + "." + kTextName;
    text.owner = static_cast<int>(kNames.size());
    text.objectValue = true;
    text.type = ValueType::Text;
    p.variables.push_back(text);
    Object o;
    o.name = kTextName;
    o.kind = 'T';
    o.valueVar = static_cast<int>(kNames.size());
    o.history = true;
    p.objects.push_back(o);
    return p;
}

} // namespace histtest
