/*
 * Completes the tables once reading is over: indices stored while reading become pointers between
 * variables and objects, empty slots and texts are filled, and objects are adjusted for the
 * modules, devices and special settings that refer to them. The functions work on the shared
 * global tables; LinkVariableOwners also uses up the links that wait in the context.
 */
#include "engine/core/file/EngineFileLink.h"

#include <string>

#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/Tables.h"

void LinkVariableOwners(TEngineFileContext& ctx) {
    // Links that IV= and IC= would have made while reading come first; the
    // owner indices then decide, as for every other variable.
    for (const auto& obj : ObjTable) {
        if (!obj || obj->ValueVar) continue;
        if (TRtVariable* var = VariableAt(obj->ValueVarIndex)) {
            obj->ValueVar = var;
            var->Owner = obj.get();
        }
    }
    for (const auto& [obj, index] : ctx.PendingChangeTimeVars) {
        // The first link wins. If an object has two waiting entries, the second finds
        // ChangeTimeVar set and is skipped.
        if (TRtVariable* var = VariableAt(index); var && !obj->ChangeTimeVar) {
            obj->ChangeTimeVar = var;
            var->Owner = obj;
        }
    }
    ctx.PendingChangeTimeVars.clear();
    // An owner index other than -1 replaces the owner set above, even when ObjectAt finds no
    // object.
    for (const auto& var : VarTable)
        if (var && var->OwnerIndex != -1) var->Owner = ObjectAt(var->OwnerIndex);
}

int CountActiveObjects() {
    // 1000 objects give 1000, but 1001 objects of which 40 have lines give 40.
    if (ObjCount() < 1001) return ObjCount();
    int count = 0;
    for (const auto& obj : ObjTable)
        if (obj && !obj->ViewFields.get().PLLines.empty()) ++count;
    return count;
}

std::vector<int> NameObjects() {
    std::vector<int> named;
    for (int i = 0; i < ObjCount(); ++i) {
        auto& obj = ObjTable[i];
        if (!obj) {
            obj = std::make_unique<TRtObject>();
            obj->Index = i;
        }
        if (obj->Name.empty()) {
            obj->Name = "Object " + std::to_string(i);
            named.push_back(i);
        }
        if (obj->Description.empty()) obj->Description = " ";
    }
    return named;
}

void LogNamedObjects(const std::vector<int>& indices) {
    for (const int i : indices)
        WriteSysLog(1, LogMsg::NameSetForObject, std::to_string(i));
}

void CompleteDevices() {
    for (const auto& dev : DevTable) {
        if (!dev) continue;
        if (dev->Datapoint.empty()) dev->Datapoint = " ";
        if (dev->Address.empty()) dev->Address = " ";
        const int type = dev->DeviceType;
        // A divisor of 0.1 becomes 1.0, while 10 stays as it is.
        if ((type == 2755 || type == 2765 || type == 2766) && dev->Owner && dev->Owner->AV < 1.0)
            dev->Owner->AV = 1.0;
    }
}

void SetModuleIndices() {
    for (int m = 0; m < ModCount(); ++m) {
        if (!ModTable[m]) continue;
        // Modules run in ascending order, so an object listed in modules 2 and 5 ends with index
        // 5.
        for (const int index : ModTable[m]->ObjectList)
            if (TRtObject* obj = ObjectAt(index)) obj->ModuleIndex = m;
    }
}

void MarkLogSwitchObjects() {
    for (const auto which : {SpecialObject::HistoryLevel, SpecialObject::SysLogSwitch})
        if (TRtObject* obj = ObjectAt(SpecialObjects[which])) obj->IN |= 1;
}
