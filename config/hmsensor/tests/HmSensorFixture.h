// The key sensor editor over the device editors' scratch program folder, with
// SimCentral as the gateway or as the PC's BidCoS service on the radio and HmIP
// ports.
#pragma once

#include "common/qt/SettingsStore.h"
#include "config/hmsensor/TBinSensorF.h"
#include "config/peers/BidCosService.h"
#include "testsupport/windows/DevEditFixture.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTextStream>

namespace quintor {

class HmSensorFixture : public DevEditFixture {
protected:
    void TearDown() override {
        // Not running is fine: a test may never have started it.
        if (programs && programs->bidCos().state() == TBidCosState::Running) {
            EXPECT_TRUE(programs->bidCos().stop());
        }
        DevEditFixture::TearDown();
    }

    // A key module: count channels of the bus (2001 radio, 2010 HmIP), addresses
    // "<serial>:<n>" or blank.
    PPSModul keyModule(const QString& name, int modId, int count, int busTyp, const QString& modTyp,
                       const QString& serial = QString()) {
        PPSModul module = addModule(name, modId, count, 6000);
        module->ModTyp = modTyp;
        module->AdrS = serial;
        for (int i = 0; i < count; ++i) {
            TDevice& dev = *module->DeviceList[i];
            dev.BusTyp = busTyp;
            dev.ValueType = QStringLiteral("PRESS");
            dev.AdrS = serial.isEmpty() ? QString() : serial + u':' + QString::number(i + 1);
            dev.HdwInterf = model.HdwInterfList.count() ? model.HdwInterfList.text(0) : QString();
        }
        return module;
    }
    std::unique_ptr<TBinSensorF> open(const PPSModul& module, int minChannel = -1, int maxChannel = -1) {
        auto editor = std::make_unique<TBinSensorF>(services);
        editor->Init({module, minChannel, maxChannel, 0, module->ModID});
        editor->show();
        return editor;
    }

    // The gateway "CCU" (a CCU with radio, wired and HmIP ports) at SimCentral; the
    // PC's BidCoS service switched off. refused: addresses whose value usage the
    // central refuses.
    // asGateway false: the project has no gateway, and SimCentral is the central
    // (127.0.0.1) the events come from.
    std::unique_ptr<SimProcess> startGateway(const QStringList& refused = {}, bool asGateway = true) {
        if (asGateway)
            addGateway(QStringLiteral("CCU"), 10, 6000, QStringLiteral("127.0.0.1"), 0);
        else
            model.EinstData.IPCentr = QStringLiteral("127.0.0.1");
        model.EinstData.DeactivateBidCos = true;
        const QString fixture = folder.path() + QStringLiteral("/refused.txt");
        QFile file(fixture);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString& address : refused)
            file.write("refuse " + address.toLatin1() + '\n');
        file.close();
        QStringList args;
        for (int port : {2001, 2010, 2000})
            args << QStringLiteral("--xmlrpc") << QString::number(TestPort(port))
                 << QStringLiteral("--devices") << fixture;
        auto central = std::make_unique<SimProcess>(QStringLiteral("SimCentral"),
                                                    args << QStringLiteral("--log") << centralLog());
        EXPECT_TRUE(central->started());
        EXPECT_TRUE(WaitForListener(TestPort(2000)));
        return central;
    }
    // SimCentral as the PC's BidCoS service (radio and HmIP ports), started by the editor.
    void configureBidCos() {
        model.EinstData.DeactivateBidCos = false;
        auto key = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Quintorix\\INITALL"),
                                     SettingsRoot::CurrentUser, true);
        ASSERT_TRUE(key);
        key->writeText(QStringLiteral("BIDCOSPGM"), QStringLiteral(HA_BIN_DIR "/SimCentral"));
        key->writeText(QStringLiteral("BIDCOSARGS"), QStringLiteral("--xmlrpc %1 --xmlrpc %2 --log %3")
                                                         .arg(TestPort(2001))
                                                         .arg(TestPort(2010))
                                                         .arg(centralLog()));
        key->flush();
    }
    QString centralLog() const { return folder.path() + QStringLiteral("/central.log"); }
    // The value usages the central recorded: "<port> [address,datapoint,count]".
    QStringList valueUsages() const {
        static const QRegularExpression line(QStringLiteral("^\\d+ (\\d+) reportValueUsage (.*)$"));
        QStringList out;
        for (const QString& text : LogLines(centralLog()))
            if (const auto m = line.match(text); m.hasMatch()) out << m.captured(1) + u' ' + m.captured(2);
        return out;
    }
    bool centralEvent(int port, const char* address, const char* datapoint) {
        return SimCall(TestPort(port), "sim.event", XmlRpc::Params({address, datapoint, true}));
    }
    static void shot(QWidget& window, const QString& name) {
        WritePicture(window, QStringLiteral("shots/hmsensor"), name);
    }
};

} // namespace quintor
