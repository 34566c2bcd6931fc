// The module's address follows a channel's typed address; the address change after a device exchange.

#include "config/hmkeys/ModuleAddress.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"
#include "testsupport/config/QueuedPrompts.h"

#include <gtest/gtest.h>

namespace quintor {

namespace {

// Each test starts with a module of three channels. Two have a normal address, and the third has
// "OLD", without a ':', to exercise the numbering by position.
class ModuleAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.setPrompts(&prompts);
        module = CreateModule(model, QStringLiteral("Taster"));
        for (const char* address : {"ABC0001234:1", "ABC0001234:2", "OLD"}) {
            PDevice dev = AddDevice(model, module, QString::fromLatin1(address).remove(u':'));
            // AdrS is set by hand afterwards, because AddDevice was given the text without its
            // ':'.
            dev->AdrS = QString::fromLatin1(address);
        }
        module->AdrS = QStringLiteral("ABC0001234");
    }
    // Members are destroyed in reverse order, prompts before model, so the model must let go of
    // its pointer first.
    void TearDown() override { model.setPrompts(nullptr); }
    QStringList addresses() const {
        QStringList out;
        for (const PDevice& dev : module->DeviceList)
            out << dev->AdrS;
        return out;
    }
    ProjectModel model;
    QueuedPrompts prompts;
    PPSModul module;
};

// ":1" and ":2" are kept, while "OLD" at index 2 becomes ":3".
TEST_F(ModuleAddressTest, ChannelAddressWithAnotherModulePartMovesTheWholeModule) {
    EXPECT_TRUE(hmkeys::MoveModuleToChannelAddress(*module, QStringLiteral("XYZ0009999:2")));
    EXPECT_EQ(module->AdrS, QStringLiteral("XYZ0009999"));
    EXPECT_EQ(addresses(), QStringList({"XYZ0009999:1", "XYZ0009999:2", "XYZ0009999:3"}));
}

// Three reasons to refuse: no ':', nothing in front of it, and the module part the module already
// has, even with a channel number that none of its channels uses.
TEST_F(ModuleAddressTest, AddressWithoutModulePartMovesNothing) {
    for (const char* typed : {"XYZ0009999", ":2", "ABC0001234:7"})
        EXPECT_FALSE(hmkeys::MoveModuleToChannelAddress(*module, QString::fromLatin1(typed))) << typed;
    EXPECT_EQ(module->AdrS, QStringLiteral("ABC0001234"));
    EXPECT_EQ(addresses(), QStringList({"ABC0001234:1", "ABC0001234:2", "OLD"}));
}

// The No must leave the function at false; the second call then takes the typed address. SerNo is
// checked too, although only AskNewModuleAddress can have set it, as the caller rewrites just the
// channels.
TEST_F(ModuleAddressTest, AddressChangeAsksFirstAndKeepsTheChannelParts) {
    prompts.answers.push_back(MessageAnswer::No);
    EXPECT_FALSE(hmkeys::AskAndChangeModuleAddress(model, *module));
    prompts.inputs.push_back(QStringLiteral("NEW0000001"));
    EXPECT_TRUE(hmkeys::AskAndChangeModuleAddress(model, *module));
    EXPECT_EQ(module->SerNo, QStringLiteral("NEW0000001"));
    EXPECT_EQ(addresses(), QStringList({"NEW0000001:1", "NEW0000001:2", "NEW0000001:3"}));
}

} // namespace

} // namespace quintor
