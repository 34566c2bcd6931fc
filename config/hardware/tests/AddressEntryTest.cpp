// The address fields of the hardware window take only addresses (or a network name
// where a central or gateway may be named), and a change of the central type is
// announced to the windows that show the run commands.
#include "config/hardware/AddressValidator.h"
#include "config/hardware/HdwInterfacesF.h"
#include "config/peers/PeerService.h"
#include "testsupport/config/HardwareProjectFixture.h"
#include "testsupport/config/PeerServiceTestAccess.h"
#include "testsupport/qt/GuiTestApp.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace quintor {

namespace {

TEST(AddressValidator, AcceptsAddressesAndNamesRefusesRunTogetherAddresses) {
    struct Row {
        const char* text;
        bool names;
        QValidator::State state;
    };
    const Row rows[] = {
        {"192.168.1.20", true, QValidator::Acceptable},
        {"127.0.0.1", false, QValidator::Acceptable},
        {"", false, QValidator::Acceptable}, // no address
        {"192.168.", false, QValidator::Intermediate},
        {"192.0.2.2127.0.0.1", true, QValidator::Invalid},
        {"192.0.2.2127", true, QValidator::Invalid},
        {"1.2.3.4.5", true, QValidator::Invalid},
        {"256.1.1.1", true, QValidator::Invalid},
        {"ccu3-webui", true, QValidator::Acceptable},
        {"ccu.fritz.box", true, QValidator::Acceptable},
        {"ccu-", true, QValidator::Intermediate},
        {"ccu3-webui", false, QValidator::Invalid},
        {"http://ccu", true, QValidator::Invalid},
        {"ccu:2001", true, QValidator::Invalid},
        {"ccu zentrale", true, QValidator::Invalid},
    };
    for (const Row& r : rows) {
        AddressValidator v(r.names);
        QString text = QString::fromLatin1(r.text);
        int pos = static_cast<int>(text.size());
        EXPECT_EQ(v.validate(text, pos), r.state) << r.text;
    }
}

class AddressEntryTest : public HardwareProjectFixture {
protected:
    // The window opened with the hardware connection off.
    void HardwareOff() {
        settings.ProgramDir = HA_BIN_DIR;
        model.EinstData.DeactivateBidCos = true;
        model.EinstData.HardwareDisabled = true;
    }
};

TEST_F(AddressEntryTest, TypedAddressesStopWhereTheyStopBeingAddresses) {
    settings.ProgramDir = HA_BIN_DIR;
    TestPeerFloor windowPeers(model, settings);
    THdwInterfacesF window(model, settings, windowPeers.core, windowPeers.programs);
    window.show();
    for (const char* name : {"CentIPEd", "IPDravxEd", "NewIPAdrEd", "InterfIPAdrEd"}) {
        auto* edit = window.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        ASSERT_NE(edit->validator(), nullptr) << name;
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("192.0.2.2127.0.0.1"));
        EXPECT_EQ(edit->text(), QStringLiteral("192.0.2.212")) << name;
    }
}

TEST_F(AddressEntryTest, ChangingTheCentralTypeIsAnnounced) {
    HardwareOff();
    TestPeerFloor windowPeers(model, settings);
    THdwInterfacesF window(model, settings, windowPeers.core, windowPeers.programs);
    window.show();
    QSignalSpy changed(&window, &THdwInterfacesF::centralTypeChanged);
    auto* types = window.findChild<QComboBox*>(QStringLiteral("CentTypeCB"));
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(types->findText(QStringLiteral("PC")));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_FALSE(model.EinstData.DravxInCent);
    types->setCurrentIndex(types->findText(QStringLiteral("CCU2")));
    EXPECT_EQ(changed.size(), 2);
    EXPECT_TRUE(model.EinstData.DravxInCent);
}

// In PC mode the engine runs on this PC: its port can be set (a second user of the
// PC moves off the first one's), and the close takes it.
TEST_F(AddressEntryTest, TheEnginePortCanBeSetInPcMode) {
    HardwareOff();
    TestPeerFloor windowPeers(model, settings);
    THdwInterfacesF window(model, settings, windowPeers.core, windowPeers.programs);
    window.show();
    auto* types = window.findChild<QComboBox*>(QStringLiteral("CentTypeCB"));
    auto* port = window.findChild<QLineEdit*>(QStringLiteral("CentPortEd"));
    ASSERT_TRUE(types && port);
    types->setCurrentIndex(types->findText(QStringLiteral("PC")));
    ASSERT_FALSE(model.EinstData.DravxInCent);
    ASSERT_TRUE(port->isEnabled());
    port->setText(QStringLiteral("2117"));
    window.close();
    EXPECT_EQ(model.EinstData.PortDravx, 2117);
}

} // namespace

} // namespace quintor
