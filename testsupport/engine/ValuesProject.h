// A small project for the value setter, climate control and input tests:
// objects and variables built by hand, the run-time lists allocated, the
// history written into a scratch folder and the setter's app change entries
// watched.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/devices/DeviceExtra.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/logs/History.h"
#include "engine/core/EngineServices.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/Tables.h"
#include "engine/core/values/ValueSetter.h"
#include "testsupport/engine/EngineTestSupport.h"
#include "testsupport/engine/SmallProject.h"
#include "testsupport/engine/TestClock.h"

class ValuesProject : public SmallProject {
protected:
    void SetUp() override {
        SmallProject::SetUp();
        for (int i = 8; i < 18; ++i)
            SpecialObjects.Set(static_cast<SpecialObject>(i), -1);
        PfHistText = folder.Prefix();
        InitLogPaths();
        HistoryLevel = 0;
        CcMaxT = 0.0;
        CcMinT = 0.0;
        CcManTd = 0;
        HeatProfiles = {};
        AppEntries().clear();
        servicesInUse.emplace(appServices);
        CurrentProgram = nullptr;
    }
    void TearDown() override {
        servicesInUse.reset();
        HistoryLevel = 0;
        ReleaseLogPaths();
        PfHistText.clear();
        FreeExecQueueAndChangedList();
        SmallProject::TearDown();
    }

    // Sizes the execution queue and the changed list for the objects built so far.
    static void AllocLists() {
        AllocExecQueue(ObjCount());
        AllocChangedList(ObjCount());
    }

    // A further variable, optionally owned by an object.
    static TRtVariable& AddVar(const std::string& name, TRtValue value, TRtObject* owner = nullptr,
                               std::uint8_t vs = 0) {
        auto v = std::make_unique<TRtVariable>();
        v->Name = name;
        v->Value = std::move(value);
        v->Owner = owner;
        v->OwnerIndex = owner != nullptr ? owner->Index : -1;
        v->VS = vs;
        VarTable.push_back(std::move(v));
        return *VarTable.back();
    }
    static int IndexOf(const TRtVariable& var) {
        for (int i = 0; i < VarCount(); ++i)
            if (VarTable[static_cast<std::size_t>(i)].get() == &var) return i;
        return -1;
    }

    // A list object whose value variable is the object's value (item count n).
    TRtObject& AddList(const std::string& name, int n, int devCode = 0) {
        TRtObject& o = AddObject(name, TRtValueType::rvListItem, devCode);
        o.MaxValue = n;
        o.ValueVar->IsObjectValue = 1;
        o.ValueVar->VS = 1;
        return o;
    }
    TRtObject& AddValueObject(const std::string& name, TRtValueType type, int devCode = 0) {
        TRtObject& o = AddObject(name, type, devCode);
        o.ValueVar->IsObjectValue = 1;
        o.ValueVar->VS = 1;
        return o;
    }

    template <typename T> static T& AttachRecord(TRtDevice& device) {
        device.Extra = std::make_shared<TRtDeviceExtra>();
        device.Extra->Data = T{};
        return *device.Extra->As<T>();
    }

    static bool InChangedList(const TRtObject& o, std::uint8_t source) {
        for (int i = 0; i <= ChangedList.Last; ++i) {
            const TChangedEntry& e = ChangedList.Entries[static_cast<std::size_t>(i)];
            if (e.Object == o.Index && e.Source == source) return true;
        }
        return false;
    }
    static std::vector<int> QueuedPrograms() {
        return {ExecQueue.Entries.begin(), ExecQueue.Entries.begin() + (ExecQueue.Last + 1)};
    }
    std::string History() const { return ReadWhole(folder.Path() / "history.hst"); }

    static std::vector<std::string>& AppEntries() {
        static std::vector<std::string> entries;
        return entries;
    }

    ScratchFolder folder;

private:
    // The engine's services, with the app change entries collected.
    class TAppEntryServices : public TNoEngineServices {
    public:
        void AppendAppChange(const std::string& entry) override { AppEntries().push_back(entry); }
    };
    TAppEntryServices appServices;
    std::optional<TEngineServicesInUse> servicesInUse;
};

inline TRtValue ListItem(int n) {
    return TRtValue::MakeInt(n, TRtValueType::rvListItem);
}
inline TRtValue Text(const std::string& t) {
    return TRtValue::MakeText(t);
}
