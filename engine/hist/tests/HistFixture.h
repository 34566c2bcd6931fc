// The fixture of the tests that run DravixHist as a process: a fresh folder
// (the service's working folder) with a "data" folder in it, and the service;
// and one that starts it keeping every row and writes the engine's batches.
#pragma once

#include "common/xmlrpc/XmlRpcValue.h"
#include "testsupport/hist/HistProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace histtest {

class HistFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = folder.path() / "data";
        fs::create_directory(data);
    }
    // Starts the service in the folder (on the port of the last start when
    // samePort is set); the test fails when it does not start.
    void Start(std::vector<std::string> extra = {}, bool samePort = false) {
        ASSERT_TRUE(hist.start(folder.path(), std::move(extra), samePort)) << hist.output();
    }

    EngineTest::TempFolder folder;
    fs::path data;
    HistProcess hist;
};

// The service started keeping every row, fed the engine's "writehistrows"
// batches of rows numbered on from the last one sent.
class HistBatchTest : public HistFolderTest {
protected:
    void SetUp() override {
        HistFolderTest::SetUp();
        Start();
    }
    void Start() { HistFolderTest::Start({"--keep-days", "0"}, true); }
    // One "writehistrows" of count rows numbered on from the last; its answer.
    XmlRpc::XmlRpcValue Write(int count, bool* fault = nullptr) {
        return hist.call("writehistrows", Batch(count), fault);
    }
    // The params of a "writehistrows" of count rows numbered on from the last.
    XmlRpc::XmlRpcValue Batch(int count) {
        XmlRpc::XmlRpcValue rows, params;
        rows.ensureArraySize(0);
        for (int i = 0; i < count; ++i) {
            const int seq = ++sent;
            XmlRpc::XmlRpcValue& row = rows[i];
            row["seq"] = std::to_string(seq);
            row["time"] = 1700000000 + seq;
            row["utc"] = 1700000000 - 3600 + seq;
            row["name"] = "Objekt" + std::to_string(seq % 8);
            row["kind"] = "N";
            row["value"] = std::to_string(seq);
            row["text"] = "Wert " + std::to_string(seq);
            row["source"] = "1";
        }
        params[0] = data.string();
        params[1] = "4242";
        params[2] = rows;
        return params;
    }
    // count rows in batches of 250, each answered without a fault.
    void WriteMany(int count) {
        for (int done = 0; done < count; done += 250) {
            bool fault = true;
            const XmlRpc::XmlRpcValue answer = Write(std::min(250, count - done), &fault);
            ASSERT_FALSE(fault) << answer.writeXml();
        }
    }

    int sent = 0;
};

} // namespace histtest
