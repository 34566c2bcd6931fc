// The engine's pushes taken as records (TakeChanges) from the same queue
// GetInputList reads: in order, cut and cleaned as the change list has them.

#include "comm/tests/LibraryFixture.h"

#include "comm/RecordText.h"
#include "testsupport/RawPush.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Records = std::vector<std::pair<int, std::string>>;

void Collect(void* context, int index, const char* text, int length) {
    static_cast<Records*>(context)->emplace_back(index, std::string(text, static_cast<std::size_t>(length)));
}

class ChangeRecords : public CommTest::LoadedLibrary {};

TEST_F(ChangeRecords, PushesComeAsRecordsInOrderAndTheRestAsTheChangeList) {
    const std::string big = "D" + std::string(5000, 'x');
    const Records pushed = {
        {4, "D12,5"}, {-2, "IE"}, {7, std::string("D1\x07x\x01y")}, {9, big}, {3, "V VI=0"}};
    for (const auto& [index, text] : pushed)
        ASSERT_TRUE(testsupport::PushFrom("127.0.0.1", ownPort, index, text));

    Records taken;
    EXPECT_EQ(lib.TakeChanges(&Collect, &taken, 4), 4);
    ASSERT_EQ(taken.size(), 4u);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].first, pushed[i].first);
        // the text after "index=" of the change item GetInputList would give
        const std::string item = skervil::ChangeItem(pushed[i].first, pushed[i].second);
        EXPECT_EQ(taken[i].second, item.substr(item.find('=') + 1)) << i;
    }
    EXPECT_EQ(taken[2].second, "D1 x y");
    EXPECT_EQ(std::to_string(9).size() + 1 + taken[3].second.size(), skervil::kMaxItemLength);

    // one queue: what was not taken is in the change list, and then nothing is
    std::vector<char> list(8192);
    EXPECT_GT(lib.GetInputList(list.data(), static_cast<int>(list.size())), 0);
    EXPECT_STREQ(list.data(), "3=V VI=0");
    EXPECT_EQ(lib.TakeChanges(&Collect, &taken, 100), 0);
    EXPECT_EQ(taken.size(), 4u);

    EXPECT_EQ(lib.TakeChanges(nullptr, &taken, 1), SKERVIL_BAD_ARGUMENT);
    EXPECT_EQ(lib.TakeChanges(&Collect, &taken, 0), SKERVIL_BAD_ARGUMENT);
}

} // namespace
