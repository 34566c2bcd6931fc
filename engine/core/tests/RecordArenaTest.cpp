#include "engine/core/RecordArena.h"
#include "engine/core/Records.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

bool InArena(const void* p, const void* first, std::size_t bytes) {
    const auto* c = static_cast<const char*>(p);
    const auto* base = static_cast<const char*>(first);
    return c >= base && c < base + bytes;
}

TEST(RecordArenaTest, RecordsShareOneMappingThatGoesWithTheLastRecord) {
    const std::size_t before = recordarena::MappedBytes();
    const std::size_t room = 3 * sizeof(TRtObject) + 2 * sizeof(TRtVariable);
    if (!recordarena::Open(room)) GTEST_SKIP() << "records come from the heap in this build";

    std::vector<std::unique_ptr<TRtObject>> objects;
    auto first = std::make_unique<TRtVariable>();
    for (int i = 0; i < 3; ++i)
        objects.push_back(std::make_unique<TRtObject>());
    auto second = std::make_unique<TRtVariable>();
    auto beyond = std::make_unique<TRtObject>(); // no room left: from the heap
    recordarena::Close();

    for (const auto& object : objects) {
        EXPECT_TRUE(InArena(object.get(), first.get(), room));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object.get()) % alignof(TRtObject), 0u);
    }
    EXPECT_TRUE(InArena(second.get(), first.get(), room));
    EXPECT_FALSE(InArena(beyond.get(), first.get(), room));
    EXPECT_GT(recordarena::MappedBytes(), before);

    // Records are usable as any other; the mapping stays until the last one goes.
    objects[1]->Name = std::string(100, 'x');
    second->Name = "Licht.Flur";
    objects.erase(objects.begin());
    first.reset();
    beyond.reset();
    EXPECT_GT(recordarena::MappedBytes(), before);
    objects.clear();
    second.reset();
    EXPECT_EQ(recordarena::MappedBytes(), before);

    // Without an open arena records come from the heap; an unused arena goes at once.
    auto loose = std::make_unique<TRtDevice>();
    ASSERT_TRUE(recordarena::Open(sizeof(TRtDevice)));
    recordarena::Close();
    EXPECT_EQ(recordarena::MappedBytes(), before);
    loose.reset();
}

// A load on one thread while records of the previous load are freed on another.
TEST(RecordArenaTest, RecordsOfAnEarlierArenaFreedOnAnotherThread) {
    const std::size_t before = recordarena::MappedBytes();
    constexpr int kCount = 2000;
    if (!recordarena::Open(kCount * sizeof(TRtDevice))) GTEST_SKIP() << "records come from the heap in this build";
    std::vector<std::unique_ptr<TRtDevice>> earlier;
    for (int i = 0; i < kCount; ++i)
        earlier.push_back(std::make_unique<TRtDevice>());
    recordarena::Close();

    std::thread freer([&earlier] {
        for (auto& device : earlier)
            device.reset();
    });
    std::vector<std::unique_ptr<TRtDevice>> later;
    {
        const recordarena::TScope scope;
        ASSERT_TRUE(recordarena::Open(kCount * sizeof(TRtDevice)));
        for (int i = 0; i < kCount; ++i) {
            later.push_back(std::make_unique<TRtDevice>());
            later.back()->Address = "LDX" + std::to_string(i);
        }
    }
    freer.join();
    EXPECT_GT(recordarena::MappedBytes(), before);
    EXPECT_EQ(later[kCount - 1]->Address, "LDX1999");
    later.clear();
    EXPECT_EQ(recordarena::MappedBytes(), before);
}

} // namespace
