// The real engine at its start removes the temporary state files a kill left
// while it was writing; other files beside it stay.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/EngineFileBuilder.h"
#include "testsupport/TestProject.h"
#include "testsupport/ServedEngineFixture.h"

namespace {

using namespace EngineTest;
using enginefile::ValueType;

TEST(DravixLeftovers, StaleStateFileTemporariesGoAtTheStart) {
    const NumberHome home;
    ASSERT_FALSE(home.file.empty()) << home.failure;
    const char* stale[] = {"haus.###.a1B2c3", "haus.###.Zz09xY"};
    const char* kept[] = {"haus.###", "haus.###.abc", "garten.###.a1B2c3", "haus.QVP.a1B2c3"};
    for (const char* name : stale)
        std::ofstream(home.folder.path() / name) << "1000\nZAHL=5\n";
    for (const char* name : kept)
        std::ofstream(home.folder.path() / name) << "1000\n";

    EngineProcess engine;
    ASSERT_TRUE(engine.start(home.folder.path(), home.file, home.port)) << engine.output();
    for (const char* name : stale)
        EXPECT_FALSE(fs::exists(home.folder.path() / name)) << name;
    for (const char* name : kept)
        EXPECT_TRUE(fs::exists(home.folder.path() / name)) << name;
    EXPECT_EQ(engine.stop(), EngineProcess::kQuitStatus) << engine.output();
}

} // namespace
