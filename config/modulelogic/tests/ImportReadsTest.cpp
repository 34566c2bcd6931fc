// The import over what was read before: the channel requests a list's import
// makes are all among those read first, and the import comes out as over the
// peer itself.

#include "config/modulelogic/ImportReads.h"
#include "config/modulelogic/tests/ImportFixture.h"

namespace quintor {

namespace {

const TDevice* DeviceAt(const ProjectModel& m, const QString& address) {
    for (int i = 0; i < m.DevList.count(); ++i)
        if (const TDevice* d = m.DevList.object(i); d && d->AdrS == address) return d;
    return nullptr;
}

class ImportReadsTest : public ImportFixture {
protected:
    // Reads what the pre-scan names through the fixture's peer, as the window's
    // reader does, and imports the list of port 2001 over those answers.
    std::shared_ptr<ImportReads> readAndImport() {
        auto reads = std::make_shared<ImportReads>();
        reads->setList(2001, peer.deviceList("127.0.0.1", 2001, kFirstListBuffer));
        const std::vector<ImportChannelRequest> requests =
            ImportChannelRequests(model, QStringLiteral("127.0.0.1"), 2001, lists[2001]);
        for (const ImportChannelRequest& r : requests) {
            ++asked;
            reads->setAnswer(r, r.kind == ImportChannelRequest::Kind::ParamSet
                                    ? peer.paramSet(r.channel, r.ip, r.key, r.port)
                                    : peer.valueIdType(r.channel, r.ip, r.port));
        }
        ModuleImport run = makeRun();
        run.setPeer(ReadAnswers(reads));
        run.CreateModulsfromCent(-1, 2001, false);
        return reads;
    }
    int asked = 0;
};

TEST_F(ImportReadsTest, MetersAndCounterInputsAreAnsweredFromWhatWasRead) {
    model.ModuleTable.push_back(CatalogueRec(6000, 6065, "HM-ES-CNT", 2, "Eingang", 6601));
    peer.valueIdType = [](const QString& channel, const QString&, int) {
        return channel.startsWith(QStringLiteral("FEQ1")) ? QStringLiteral("FREQUENCY:FLOAT") : QString();
    };
    lists[2001] = DeviceRecords("MEQ1", "HM-ES-TX-WM", 1) + DeviceRecords("FEQ1", "HM-ES-CNT", 2) +
                  DeviceRecords("FEQ2", "HM-ES-CNT", 2) + DeviceRecords("KEQ1", "HM-LC-Sw1-FM", 1);
    const std::shared_ptr<ImportReads> reads = readAndImport();
    EXPECT_TRUE(reads->misses().isEmpty()) << reads->misses().join(u'\n').toStdString();
    EXPECT_GT(asked, 0);
    ASSERT_TRUE(DeviceAt(model, "MEQ1:1"));
    EXPECT_EQ(DeviceAt(model, "MEQ1:1")->ValueType, "ENERGY_COUNTER"); // METER_TYPE from the MASTER set
    ASSERT_TRUE(DeviceAt(model, "FEQ1:1") && DeviceAt(model, "FEQ2:1"));
    EXPECT_EQ(DeviceAt(model, "FEQ1:1")->ValueType, "FREQUENCY");
    EXPECT_EQ(DeviceAt(model, "FEQ1:1")->HdwDetail, u'K');
    EXPECT_EQ(DeviceAt(model, "FEQ2:1")->HdwDetail, u'O');

    // Read again for the modules the project has now: still nothing left out.
    asked = 0;
    const std::shared_ptr<ImportReads> again = readAndImport();
    EXPECT_TRUE(again->misses().isEmpty()) << again->misses().join(u'\n').toStdString();
}

TEST_F(ImportReadsTest, WhatWasNotReadAnswersAsAFailedCall) {
    auto reads = std::make_shared<ImportReads>();
    const ImportPeer answers = ReadAnswers(reads);
    EXPECT_EQ(answers.deviceList("10.0.0.1", 2001, kFirstListBuffer).result, -1);
    EXPECT_TRUE(answers.paramSet("X:1", "10.0.0.1", "MASTER", 2001).isEmpty());
    EXPECT_EQ(reads->misses().size(), 2);
    reads->setList(2001, {123, QString()});
    EXPECT_EQ(answers.deviceList("10.0.0.1", 2001, 123 + 8).result, 123); // the final reply for any buffer
}

} // namespace

} // namespace quintor
