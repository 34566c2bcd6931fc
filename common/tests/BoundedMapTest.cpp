// The bounded map of keyed state: its capacity, its drop order (by a walk or
// by its index, alike), a key touched again, and what a dropped key counts as.

#include "common/BoundedMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TKeyed {
    int Rank = 0;
    int Count = 0;
};

struct TByWalk {
    static constexpr std::size_t Capacity = 3;
    static int Rank(const TKeyed& v) { return v.Rank; }
};

struct TByIndex : TByWalk {
    static constexpr bool Indexed = true;
};

struct TFolding : TByWalk {
    static std::string RestKey() { return "rest"; }
    static void Fold(TKeyed& rest, const TKeyed& dropped) {
        rest.Count += dropped.Count;
        rest.Rank = std::max(rest.Rank, dropped.Rank);
    }
};

struct TFoldingIndexed : TFolding {
    static constexpr bool Indexed = true;
};

// One step: the key's entry gets the rank and one more count.
struct TKeyedStep {
    const char* Key;
    int Rank;
};

// "key:count" of each entry, in key order.
template <class Map> std::string KeyedEntries(const Map& map) {
    std::string text;
    for (const auto& [key, value] : map)
        text += (text.empty() ? "" : " ") + key + ":" + std::to_string(value.Count);
    return text;
}

template <class Policy> std::string KeyedRun(const std::vector<TKeyedStep>& steps) {
    TBoundedMap<std::string, TKeyed, Policy> map;
    for (const TKeyedStep& step : steps)
        map.Edit(step.Key, [&](TKeyed& v) {
            v.Rank = step.Rank;
            ++v.Count;
        });
    return KeyedEntries(map);
}

TEST(BoundedMap, DropsTheLowestRankAsItsPolicySays) {
    const struct {
        const char* what;
        std::vector<TKeyedStep> steps;
        const char* forgotten; // without a fold, walk and index alike
        const char* folded;    // folded into "rest"
    } cases[] = {
        {"within capacity nothing goes", {{"a", 1}, {"b", 2}, {"c", 3}}, "a:1 b:1 c:1", "a:1 b:1 c:1"},
        {"a fourth key drops the lowest rank",
         {{"b", 1}, {"a", 2}, {"c", 3}, {"d", 4}},
         "a:1 c:1 d:1",
         "a:1 c:1 d:1 rest:1"},
        {"of equal ranks the first by key order goes",
         {{"c", 1}, {"a", 1}, {"b", 1}, {"d", 2}},
         "b:1 c:1 d:1",
         "b:1 c:1 d:1 rest:1"},
        {"a key touched again is no new key",
         {{"a", 1}, {"b", 2}, {"c", 3}, {"a", 1}, {"a", 1}},
         "a:3 b:1 c:1",
         "a:3 b:1 c:1"},
        {"a raised rank moves the key back in the order",
         {{"a", 1}, {"b", 2}, {"c", 3}, {"a", 9}, {"d", 4}},
         "a:2 c:1 d:1",
         "a:2 c:1 d:1 rest:1"},
        {"a dropped key comes back new",
         {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"a", 5}},
         "a:1 c:1 d:1",
         "a:1 c:1 d:1 rest:2"},
        // the rest gathers every dropped key, and is never dropped itself
        {"the rest outlasts every rank",
         {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}},
         "d:1 e:1 f:1",
         "d:1 e:1 f:1 rest:3"},
        {"the rest used as a key of its own",
         {{"rest", 1}, {"a", 2}, {"b", 3}, {"c", 4}},
         "a:1 b:1 c:1",
         "b:1 c:1 rest:2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyedRun<TByWalk>(c.steps), c.forgotten) << c.what;
        EXPECT_EQ(KeyedRun<TByIndex>(c.steps), c.forgotten) << c.what << " (index)";
        EXPECT_EQ(KeyedRun<TFolding>(c.steps), c.folded) << c.what << " (fold)";
        EXPECT_EQ(KeyedRun<TFoldingIndexed>(c.steps), c.folded) << c.what << " (fold, index)";
    }
}

// An indexed map hands out its entries read-only: a rank changes through Edit
// alone, so the index cannot fall out of step with it.
template <class Map>
concept CFoundWritable = requires(Map& map, const std::string& key) { map.find(key)->second.Rank = 1; };
template <class Map> concept CWalkWritable = requires(Map& map) { map.begin()->second.Rank = 1; };
template <class Map>
concept CTouchWritable = requires(Map& map, const std::string& key) { map.Touch(key).Rank = 1; };
template <class Map> concept CLowestWritable = requires(Map& map) { map.Lowest()->second.Rank = 1; };
template <class Policy> constexpr int kWritableWays = [] {
    using TMap = TBoundedMap<std::string, TKeyed, Policy>;
    return CFoundWritable<TMap> + CWalkWritable<TMap> + CTouchWritable<TMap> + CLowestWritable<TMap>;
}();
static_assert(kWritableWays<TByWalk> == 4 && kWritableWays<TFolding> == 4);
static_assert(kWritableWays<TByIndex> == 0 && kWritableWays<TFoldingIndexed> == 0);

// An indexed map stays in step with its entries through erasures and edits:
// every later drop still takes the lowest rank.
TEST(BoundedMap, TheIndexFollowsErasuresAndEdits) {
    TBoundedMap<std::string, TKeyed, TByIndex> map;
    const auto set = [&](const char* key, int rank) { map.Edit(key, [&](TKeyed& v) { v.Rank = rank; }); };
    set("a", 5);
    set("b", 1);
    set("c", 7);
    map.erase("b");
    map.erase_if([](const std::string&, const TKeyed& v) { return v.Rank == 7; });
    set("d", 2);
    set("e", 3);
    set("a", 0); // a is the lowest now
    set("f", 4);
    EXPECT_EQ(KeyedEntries(map), "d:0 e:0 f:0");
    EXPECT_EQ(map.Lowest()->first, "d");
    EXPECT_EQ(map.find("e")->second.Rank, 3);
    map.Edit("d", [](TKeyed& v) { v.Rank = 9; }); // d above the others now: e is the lowest
    EXPECT_EQ(map.Lowest()->first, "e");
    map.Edit("d", [](TKeyed& v) { v.Rank = 2; });
    map.MakeRoom(); // full: d goes
    EXPECT_EQ(KeyedEntries(map), "e:0 f:0");
    map.clear();
    set("g", 1);
    EXPECT_EQ(map.size(), 1u);
}

} // namespace
