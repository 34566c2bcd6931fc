// Builds a small loaded project by hand: variables of given types, objects
// with value variables, and devices as a "&DEV" block makes them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Tables.h"

class SmallProject : public ::testing::Test {
protected:
    void SetUp() override { FreeEngineTables(); }
    void TearDown() override { FreeEngineTables(); }

    // n variables of one type, each holding a recognisable start value (-7, false).
    void AddVariables(int n, TRtValueType type = TRtValueType::rvInt) {
        for (int i = 0; i < n; ++i) {
            auto v = std::make_unique<TRtVariable>();
            v->Name = "V" + std::to_string(VarCount());
            v->Value = TRtValue::MakeInt(-7, type);
            if (type == TRtValueType::rvDouble) v->Value = TRtValue::MakeDouble(-7.0);
            if (type == TRtValueType::rvBool) v->Value = TRtValue::MakeBool(false);
            VarTable.push_back(std::move(v));
        }
    }

    // An object with a value variable of the given type (appended to VarTable).
    TRtObject& AddObject(const std::string& name, TRtValueType type = TRtValueType::rvInt, int devCode = 0,
                         char kind = 'S') {
        auto var = std::make_unique<TRtVariable>();
        var->Name = name;
        var->Value.Type = type;
        auto obj = std::make_unique<TRtObject>();
        obj->Index = ObjCount();
        obj->Name = name;
        obj->DevCode = devCode;
        obj->Kind = kind;
        obj->ValueVar = var.get();
        obj->ValueVarIndex = VarCount();
        var->Owner = obj.get();
        var->OwnerIndex = obj->Index;
        VarTable.push_back(std::move(var));
        ObjTable.push_back(std::move(obj));
        return *ObjTable.back();
    }

    // What a "&DEV" header does: a new device of the object, appended to DevTable.
    static TRtDevice& AddDevice(TRtObject& object) {
        auto d = std::make_unique<TRtDevice>();
        d->Owner = &object;
        object.Device = d.get();
        DevTable.push_back(std::move(d));
        return *DevTable.back();
    }
};
