// The fixture of the tests that run DravixHist as a process: a fresh folder
// (the service's working folder) with a "data" folder in it, and the service.
#pragma once

#include "testsupport/hist/HistProcess.h"

#include <gtest/gtest.h>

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

} // namespace histtest
