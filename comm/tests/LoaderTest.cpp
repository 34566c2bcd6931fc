// Binding the library from a program folder, and the texts shown when that fails.

#include "comm/Skervil.h"

#include "testsupport/RpcTestSupport.h"
#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// One object goes through all three loads, so each failed load must also undo or replace the state
// left by the one before.
TEST(Loader, BindsEveryEntryOrNamesTheFailure) {
    SkervilLibrary lib;
    ASSERT_EQ(lib.load(HA_BIN_DIR), SkervilLibrary::Status::Loaded);
    EXPECT_TRUE(lib.loaded());
    EXPECT_NE(lib.DeviceList, nullptr);
    EXPECT_EQ(lib.GetLibraryCounter(99), SKERVIL_BAD_ARGUMENT);

    // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
    // writable storage.
    std::string pattern = (fs::temp_directory_path() / "skervil-loader-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    // The folder is still empty, so the file is absent. The earlier binding must be gone too,
    // leaving DeviceList null again.
    EXPECT_EQ(lib.load(folder.string()), SkervilLibrary::Status::Missing);
    EXPECT_FALSE(lib.loaded());
    EXPECT_EQ(lib.DeviceList, nullptr);
    const std::string path = (folder / "libSkervil.so").string();
    EXPECT_EQ(lib.configurationErrorText(),
              "Schwerer Fehler. DLL " + path + " nicht gefunden. Programm bitte beenden");
    EXPECT_EQ(lib.clientErrorText(), "Skervil.DLL not found");

    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the load. A file that exists but cannot be bound gives Unloadable instead of Missing.
    std::ofstream(path) << "not a library";
    EXPECT_EQ(lib.load(folder.string()), SkervilLibrary::Status::Unloadable);
    EXPECT_EQ(lib.configurationErrorText(),
              "Schwerer Fehler. DLL " + path + " konnte nicht geladen werden. Programm bitte beenden");
    EXPECT_EQ(lib.clientErrorText(), "Error loading Skervil.DLL");
    fs::remove_all(folder);
}

TEST(Loader, ServerStartReportsABusyPort) {
    SkervilLibrary lib;
    ASSERT_EQ(lib.load(HA_BIN_DIR), SkervilLibrary::Status::Loaded);
    int busy = 0;
    // holder has to stay in scope, as it keeps the port taken during the start attempt below.
    RpcTest::Socket holder = RpcTest::Socket::listenOn(busy);
    EXPECT_EQ(lib.StartXMLServer(busy), 0);
    EXPECT_EQ(lib.StartXMLServer(-1), 0);
    const int port = FreeLoopbackPort();
    EXPECT_EQ(lib.StartXMLServer(port), 1);
    EXPECT_EQ(lib.StartXMLServer(port), 1); // already running there
    EXPECT_TRUE(RpcTest::Socket::connectTo(port).valid());
    // The connect follows at once, so the port must be closed by the time this returns.
    lib.StopXMLServer();
    EXPECT_FALSE(RpcTest::Socket::connectTo(port).valid());
}

} // namespace
