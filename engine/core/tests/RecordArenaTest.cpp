/*
 * Checks that records created while an arena is open lie in one shared mapping, which goes away
 * with the last of them. Each test notes the mapped bytes, opens an arena of a given size, creates
 * records with make_unique, closes the arena and then frees the records in some order. Sizes are
 * taken relative to the noted value, and at the end the count must be back at it. Where Open
 * returns false, records come from the heap and the tests are skipped.
 */
#include "engine/core/RecordArena.h"
#include "engine/core/Records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// The end is exclusive: a record that starts right behind the last byte is outside.
bool InArena(const void* p, const void* first, std::size_t bytes) {
    const auto* c = static_cast<const char*>(p);
    const auto* base = static_cast<const char*>(first);
    return c >= base && c < base + bytes;
}

TEST(RecordArenaTest, RecordsShareOneMappingThatGoesWithTheLastRecord) {
    const std::size_t before = recordarena::MappedBytes();
    if (!recordarena::Open(sizeof(TRtVariable) + 3 * sizeof(TRtObject)))
        GTEST_SKIP() << "records come from the heap in this build";
    const std::size_t room = recordarena::MappedBytes() - before; // rounded up to whole pages
    // Sizes that are multiples of the alignment let records follow each other without gaps, which
    // the address check below needs.
    static_assert(sizeof(TRtVariable) % alignof(TRtObject) == 0 &&
                  sizeof(TRtObject) % alignof(TRtObject) == 0);
    // Rounding up to pages may leave room for more than the three objects asked for, so the test
    // fills whatever there is.
    const std::size_t fit = (room - sizeof(TRtVariable)) / sizeof(TRtObject);
    ASSERT_GE(fit, 3u);

    auto first = std::make_unique<TRtVariable>();
    std::vector<std::unique_ptr<TRtObject>> objects;
    for (std::size_t i = 0; i < fit; ++i)
        objects.push_back(std::make_unique<TRtObject>());
    auto beyond = std::make_unique<TRtObject>(); // no room left: from the heap
    recordarena::Close();

    for (std::size_t i = 0; i < fit; ++i)
        EXPECT_EQ(reinterpret_cast<char*>(objects[i].get()),
                  reinterpret_cast<char*>(first.get()) + sizeof(TRtVariable) + i * sizeof(TRtObject));
    EXPECT_FALSE(InArena(beyond.get(), first.get(), room));
    EXPECT_EQ(recordarena::MappedBytes() - before, room);

    // Records are usable as any other; the mapping stays until the last one goes.
    objects[1]->Name = std::string(100, 'x');
    first->Name = "Licht.Flur";
    EXPECT_EQ(objects[1]->Name.size(), 100u);
    // Erasing moves only the owning pointers; the remaining records keep their addresses.
    objects.erase(objects.begin());
    beyond.reset();
    first.reset();
    EXPECT_EQ(recordarena::MappedBytes() - before, room);
    objects.clear();
    EXPECT_EQ(recordarena::MappedBytes(), before);

    // Without an open arena records come from the heap; an unused arena goes at once.
    auto loose = std::make_unique<TRtDevice>();
    // The loose device was created before this call, so no record lies in the arena and closing it
    // is enough to unmap it.
    ASSERT_TRUE(recordarena::Open(sizeof(TRtDevice)));
    recordarena::Close();
    EXPECT_EQ(recordarena::MappedBytes(), before);
    loose.reset();
}

// A large arena keeps only the pages its records use once it is closed.
TEST(RecordArenaTest, ClosingGivesBackTheUnusedRest) {
    const std::size_t before = recordarena::MappedBytes();
    if (!recordarena::Open(std::size_t{3} << 20)) GTEST_SKIP() << "records come from the heap in this build";
    EXPECT_GE(recordarena::MappedBytes() - before, std::size_t{3} << 20);
    std::vector<std::unique_ptr<TRtObject>> objects;
    for (int i = 0; i < 100; ++i)
        objects.push_back(std::make_unique<TRtObject>());
    recordarena::Close();
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 50000 bytes of records would keep 13 pages,
    // 53248 bytes.
    EXPECT_EQ(recordarena::MappedBytes() - before, (100 * sizeof(TRtObject) + page - 1) / page * page);
    objects.clear();
    EXPECT_EQ(recordarena::MappedBytes(), before);
}

// A load on one thread while records of the previous load are freed on another.
TEST(RecordArenaTest, RecordsOfAnEarlierArenaFreedOnAnotherThread) {
    const std::size_t before = recordarena::MappedBytes();
    constexpr int kCount = 2000;
    if (!recordarena::Open(kCount * sizeof(TRtDevice)))
        GTEST_SKIP() << "records come from the heap in this build";
    std::vector<std::unique_ptr<TRtDevice>> earlier;
    for (int i = 0; i < kCount; ++i)
        earlier.push_back(std::make_unique<TRtDevice>());
    recordarena::Close();

    // Resets the elements but leaves the vector's size alone; this thread must not touch the
    // vector before the join.
    std::thread freer([&earlier] {
        for (auto& device : earlier)
            device.reset();
    });
    std::vector<std::unique_ptr<TRtDevice>> later;
    {
        // The block makes no Close call of its own and leaves that to the scope object.
        const recordarena::TScope scope;
        ASSERT_TRUE(recordarena::Open(kCount * sizeof(TRtDevice)));
        for (int i = 0; i < kCount; ++i) {
            later.push_back(std::make_unique<TRtDevice>());
            later.back()->Address = "LDX" + std::to_string(i);
        }
    }
    // After the join the earlier records are gone, so what is still mapped belongs to the later
    // ones.
    freer.join();
    EXPECT_GT(recordarena::MappedBytes(), before);
    EXPECT_EQ(later[kCount - 1]->Address, "LDX1999");
    later.clear();
    EXPECT_EQ(recordarena::MappedBytes(), before);
}

} // namespace
