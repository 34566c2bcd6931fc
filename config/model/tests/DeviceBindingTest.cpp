/*
 * Binds an object to a module, which creates a channel device linked to both, and checks where the
 * new channel's values come from. Channel settings are then read from a device as dialog indexes
 * and texts, changed and applied back, which also updates the bound object.
 */
#include "config/model/DeviceBinding.h"

#include "config/model/NewObject.h"
#include "config/model/ObjectOperations.h"
#include "config/model/TypeTables.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

class DeviceBinding : public ::testing::Test {
protected:
    // The type tables are filled before the lamp is planned by its type name Licht. The module
    // starts without channels; its SysID of 6000 is what a first channel takes over.
    DeviceBinding() {
        m.InitGlobalDefs();
        LoadStateInfoList(m);
        LoadTypStrRec(m);
        RebuildTypList(m);
        lamp = CreateNewObject(m, PlanNewObject(u"Lampe"_s, u"Licht"_s), u"Lampe"_s);
        module = CreateModule(m, u"Aktor1"_s);
        module->AdrS = u"LEQ0001"_s;
        module->SysID = 6000;
    }
    ProjectModel m;
    PPSObj lamp;
    PPSModul module;
};

TEST_F(DeviceBinding, AnEmptyModuleGivesBusZeroAndOneChannel) {
    const PDevice d = BindObjectToModule(m, lamp, module);
    ASSERT_TRUE(d);
    EXPECT_EQ(module->CntDev, 1);
    EXPECT_EQ(d->BusTyp, 0);
    EXPECT_EQ(d->DevNam, u"Lampe"_s);
    EXPECT_EQ(d->HdwTyp, 2);
    EXPECT_EQ(d->AdrTyp, 1);
    EXPECT_EQ(d->SysID, 6000);
    EXPECT_EQ(d->OrdNo, int(lamp->OrdNo));
    EXPECT_TRUE(lamp->DeviceP == d);
    EXPECT_TRUE(d->ObjP.get() == lamp.get());
    EXPECT_TRUE(d->ModulP.get() == module.get());
    EXPECT_EQ(m.DevList.find(u"Lampe"_s), d.get());
    EXPECT_EQ(module->DeviceList.size(), 1);
    // A bound object is not bound twice.
    EXPECT_FALSE(BindObjectToModule(m, lamp, module));
}

TEST_F(DeviceBinding, ANewChannelCopiesTheLastChannelsBus) {
    const PDevice first = AddDevice(m, module, u"K1"_s);
    first->BusTyp = 2010;
    first->DevID = 77;
    first->HdwInterf = u"CCU"_s;
    first->IPPort = 2010;
    // Set by hand to count K1, so that the lamp becomes channel 2.
    module->CntDev = 1;
    const PDevice d = BindObjectToModule(m, lamp, module);
    ASSERT_TRUE(d);
    EXPECT_EQ(module->CntDev, 2);
    EXPECT_EQ(d->BusTyp, 2010);
    EXPECT_EQ(d->DevID, 77u);
    EXPECT_EQ(d->HdwInterf, u"CCU"_s);
    EXPECT_EQ(d->IPPort, 2010);
}

TEST_F(DeviceBinding, ChannelSettingsReadAndWritten) {
    const PDevice d = BindObjectToModule(m, lamp, module);
    // Hardware types 1 and 2 give kind 0 and 1, the others tried here kind 2. Bus types 2001, 2000
    // and 2010 give index 0, 1 and 2; 1000 and 0 fall to index 3.
    struct Row {
        int hdwTyp, busTyp, kind, bus;
    } rows[] = {{0, 2000, 2, 1}, {1, 2001, 0, 0}, {2, 2010, 1, 2}, {3, 1000, 2, 3}, {-1, 0, 2, 3}};
    for (const Row& r : rows) {
        d->HdwTyp = r.hdwTyp;
        d->BusTyp = r.busTyp;
        const ChannelSettings s = ReadChannelSettings(*module, *d);
        EXPECT_EQ(s.kindIndex, r.kind) << r.hdwTyp;
        EXPECT_EQ(s.busIndex, r.bus) << r.busTyp;
    }
    d->AdrS = u"LEQ0001:4"_s;
    ChannelSettings s = ReadChannelSettings(*module, *d);
    EXPECT_EQ(s.channel, u"4"_s);
    EXPECT_EQ(s.moduleName, u"Aktor1"_s);
    // The spaces are trimmed, and the address is put together again from the module's LEQ0001, a
    // colon and the channel.
    s.channel = u" 5 "_s;
    s.valueKey = u" STATE "_s;
    s.kindIndex = 0;
    s.busIndex = 2;
    ApplyChannelSettings(*module, *d, s);
    EXPECT_EQ(d->AdrS, u"LEQ0001:5"_s);
    EXPECT_EQ(d->ValueType, u"STATE"_s);
    EXPECT_EQ(d->HdwTyp, 1);
    // The kind is written to the bound object too, so device and object stay in step.
    EXPECT_EQ(lamp->HdwTyp, 1);
    EXPECT_EQ(d->BusTyp, 2010);
    // Index -1 means no choice and leaves the bus type as it was.
    s.busIndex = -1;
    ApplyChannelSettings(*module, *d, s);
    EXPECT_EQ(d->BusTyp, 2010);
}

} // namespace

} // namespace quintor
