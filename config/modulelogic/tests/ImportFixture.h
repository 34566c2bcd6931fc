// A model with a small catalogue and device data in a scratch program folder, and
// a central stand-in that answers the device-list request from a text.
#pragma once

#include "common/LineScramble.h"
#include "config/model/ProjectModel.h"
#include "testsupport/config/QueuedPrompts.h"
#include "config/modulelogic/ModuleImport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace quintor {

// Builds one catalogue entry. The special text goes into ExtDevInfo as it stands, and the count of
// its parts is derived from it, so the two cannot disagree.
inline TModuleRec CatalogueRec(int sysId, std::uint32_t modId, const char* type, int channels,
                               const char* name, int editPgm, const char* special = "") {
    TModuleRec rec;
    rec.SysID = static_cast<std::uint16_t>(sysId);
    rec.ModID = modId;
    rec.ModulTyp = QString::fromLatin1(type);
    rec.CntDev = channels;
    rec.ModulName = QString::fromLatin1(name);
    rec.ModulBez = QString::fromLatin1(name) + QStringLiteral(" (Test)");
    rec.EditPgm = editPgm;
    rec.ExtDevInfo = QString::fromLatin1(special);
    // Splitting an empty string still yields one empty part, hence the separate 0.
    // "_Temp{K}#1;_Feuchte{%}#2;_Extra#3" counts as 3.
    rec.SpezDevCnt = rec.ExtDevInfo.isEmpty() ? 0 : static_cast<int>(rec.ExtDevInfo.split(u';').size());
    return rec;
}

// The device data of the tests: a switch by channel number, an energy meter and
// a motion detector for every channel.
inline const char* const kDeviceData[] = {
    "6001;1S;[<1>,U,1,0,STATE,1,2,1,0,SWITCH,STATE,1,1,,0]",
    "6901;ALL;N;2;3;(0/999999);71;71;171;2;GAUGE;ENERGY_COUNTER;0;1;kWh@Zahl;0",
    "6402;ALL;U;2;0;STATE;2;11;1;0;SONOFF;MOTION;0;1;;1",
    // The siren's passes, out of order so only the key finds them.
    "6595;5X;<2#4>,N,1,0,(0/1),0,0,0,0,SENSOR2,,0,1,,0;<0#0>,N,1,0,(0/1),0,0,0,0,ARM,,0,1,,0;"
    "<0#1>,N,1,0,(0/1),0,0,0,0,ALARM,,0,1,,0;<0#2>,N,1,0,(0/1),0,0,0,0,PANIC,,0,1,,0;"
    "<1#3>,N,1,0,(0/1),0,0,0,0,SENSOR1,,0,1,,0",
    "6670;ALL;N;2;1;(0/9999);55;55;0;0;FLOAT;RAIN_COUNTER;0;1;mm;0",
    "6671;ALL;N;2;1;(0/9999);55;55;0;0;FLOAT;RAIN_TOTAL;0;1;mm;0",
    "6065;1S;[<1>,N,1,0,(0/100),0,0,0,0,GAUGE,,0,1,,0];[<2>,N,2,0,(0/100),0,0,0,0,GAUGE,,0,1,,0];"
    "{<K>&N,1,3,(0/100),0,0,0,0,FREQ,FREQUENCY,0,1,,0}",
    "6316;ALL;N;1;0;(0/100);0;0;0;0;LCD;;0;1;;0",
    "6591;ALL;N;1;0;(0/100);0;0;0;0;KEY;;0;1;;0",
    "6320;1S;[<1>,N,1,0,(0/100),0,0,0,0,LED1,,0,1,,0];[<2>,N,1,0,(0/100),0,0,0,0,LED2,,0,1,,0];"
    "[<17>,N,1,0,(0/100),0,0,0,0,LED17,,0,1,,0];[<18>,N,1,0,(0/100),0,0,0,0,LED18,,0,1,,0]",
};

class ImportFixture : public ::testing::Test {
protected:
    // Attaches the prompts, fills the catalogue, writes the device data and installs the peer's
    // answers. A fatal failure in here makes gtest skip the test body, so no test runs on a
    // half-written folder.
    void SetUp() override {
        model.setPrompts(&prompts);
        model.EinstData.IPCentr = QStringLiteral("127.0.0.1");
        auto& t = model.ModuleTable;
        t.push_back(CatalogueRec(6000, 6001, "HM-LC-Sw1-FM", 1, "Schalter", 6001));
        t.push_back(CatalogueRec(6000, 6901, "HM-ES-TX-WM", 1, "Zaehler", 6601));
        t.push_back(CatalogueRec(6000, 6402, "HmIP-SMI", 2, "Bewegung", 6510));
        t.push_back(CatalogueRec(6000, 6999, "HM-RCV-50", 2, "Zentrale", 6999));
        t.push_back(CatalogueRec(6000, 999, "HM-PB-999", 2, "Ohne", 6001));
        t.push_back(CatalogueRec(6000, 6652, "HM-WDS-652", 1, "Wetter", 6652));
        t.push_back(CatalogueRec(1000, 1001, "CBS-VIRT", 1, "Virtuell", 0));
        // The number in the file name is the SysID of the catalogue records above, 6000. The CBS
        // record with SysID 1000 gets no such file.
        QFile dev(folder.path() + QStringLiteral("/DEV6000.QVX"));
        ASSERT_TRUE(dev.open(QIODevice::WriteOnly));
        dev.write((MakeScrambleHeader(0, 'a', 'b') + "\r\n").c_str());
        for (const char* line : kDeviceData)
            dev.write(QByteArray(line) + "\r\n");
        dev.close();
        // The answer reads lists and neededSize when it is called, so a test may set them after
        // SetUp. Too small a request gets only the needed size back, without text. A port with no
        // entry in lists answers with an empty text.
        peer.deviceList = [this](const QString&, int port, int size) {
            ++listRequests;
            requestedSizes.push_back(size);
            ImportPeer::ListReply reply;
            const QString text = lists.value(port);
            if (neededSize > 0 && size < neededSize) {
                reply.result = neededSize;
                return reply;
            }
            reply.text = text;
            return reply;
        };
        // The MASTER set is the same for each channel asked about; any other key gives an empty
        // text.
        peer.paramSet = [](const QString&, const QString&, const QString& key, int) {
            return key == QLatin1String("MASTER") ? QStringLiteral("{METER_TYPE:1}") : QString();
        };
    }
    // prompts is declared after model and so is destroyed first; without this the model would hold
    // a dangling pointer while it is torn down.
    void TearDown() override { model.setPrompts(nullptr); }

    // Returns a run that is already started, so a test can still set DeviceDataFromCent on it
    // before importing. Each call starts a new run over the same model, which is how the tests
    // import twice.
    ModuleImport makeRun(bool virtualDevices = false) {
        ModuleImport run(model, folder.path(), peer, {});
        run.startRun();
        run.ImportVirtual = virtualDevices;
        return run;
    }
    // Null when no object has this name; the tests rely on that to show that an object was not
    // made.
    TPSObj* object(const QString& name) const { return model.ObjList.find(name); }

    QTemporaryDir folder;
    ProjectModel model;
    QueuedPrompts prompts;
    ImportPeer peer;
    QMap<int, QString> lists; // device list text by port
    int neededSize = 0;       // above 0: a buffer below it gets this size back
    // Counts every call, including those answered only with a size.
    int listRequests = 0;
    std::vector<int> requestedSizes;
};

// A device record and its channel records.
inline QString DeviceRecords(const QString& address, const QString& type, int channels) {
    QStringList children;
    // Channel 0 is named as a child but gets no record of its own, since the loop below starts at
    // 1. For KEQ1 with 1 channel the children are KEQ1:0 and KEQ1:1, followed by a single channel
    // record for KEQ1:1.
    for (int k = 0; k <= channels; ++k)
        children << u'"' + address + u':' + QString::number(k) + u'"';
    QString text = QStringLiteral("[ADDRESS:\"%1\",CHILDREN:{%2},FIRMWARE:\"1.0\",TYPE:\"%3\"]")
                       .arg(address, children.join(u','), type);
    for (int k = 1; k <= channels; ++k)
        text += QStringLiteral("[ADDRESS:\"%1:%2\",DIRECTION:1,PARENT:\"%1\",PARENT_TYPE:\"%3\",TYPE:\"CH\"]")
                    .arg(address)
                    .arg(k)
                    .arg(type);
    return text;
}

} // namespace quintor
