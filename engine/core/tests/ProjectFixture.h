// A tiny loaded project for the value tests: a list object with its value
// variable, a variable typed by a @TYPES entry, and a plain variable.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Tables.h"

class ProjectFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEngineTables();
        auto light = std::make_unique<TRtObject>();
        light->Index = 0;
        light->Name = "Licht";
        light->ViewFields.edit().ListText = "Licht;1Z:Aus;1V:B30;2Z:Ein;2V:B45;3Z:Gr\xFCn;";
        light->MaxValue = 3;
        light->Decimals = 2;
        auto lightValue = std::make_unique<TRtVariable>();
        lightValue->Name = "Licht";
        lightValue->IsObjectValue = 1;
        lightValue->OwnerIndex = 0;
        lightValue->Owner = light.get();
        lightValue->Value = TRtValue::MakeInt(1, TRtValueType::rvListItem);
        light->ValueVar = lightValue.get();
        light->ValueVarIndex = 0;

        TypeTable.push_back({"Stufen", ";1Z:Aus;2Z:Halb;3Z:Voll;MAX=3;"});
        auto typed = std::make_unique<TRtVariable>();
        typed->Name = "Stufe";
        typed->TypeIndex = 0;

        auto plain = std::make_unique<TRtVariable>();
        plain->Name = "Zahl";
        plain->Decimals = 2;

        lightObject = light.get();
        lightVar = lightValue.get();
        typedVar = typed.get();
        plainVar = plain.get();
        ObjTable.push_back(std::move(light));
        VarTable.push_back(std::move(lightValue));
        VarTable.push_back(std::move(typed));
        VarTable.push_back(std::move(plain));
    }

    void TearDown() override { FreeEngineTables(); }

    TRtObject* lightObject = nullptr;
    TRtVariable* lightVar = nullptr; // value variable of a list object, 3 items
    TRtVariable* typedVar = nullptr; // list items from @TYPES, MAX=3
    TRtVariable* plainVar = nullptr; // no owner, NK=2
};
