// The live views' bookkeeping without a window: definitions fetched through
// the function given and read into the objects (all objects once), pushed
// changes stored and painted once, instructions handed on, and the views open
// at a loss kept with their places until they reopen.

#include "client/live/LiveViews.h"

#include "client/model/ChangeList.h"
#include "common/qt/tests/waits/QtLoopTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace lumara {

namespace {

TViewInfo View(const QString& name) {
    TViewInfo view;
    view.Name = name;
    return view;
}

struct LiveViewsFixture : ::testing::Test {
    LiveViewsFixture() { TestCoreApp(); }
    // The engine's definitions by request argument; an argument not listed
    // cannot be fetched.
    std::map<QString, QString> replies{
        {QStringLiteral("Wohnen"), QStringLiteral("Wohnen=[3&Licht& &N&0&0&0&0&1&0;0&3&7]]")},
        {QStringLiteral("ALL"),
         QStringLiteral("ALL=[3&Licht& &N&0&0&0&0&1&0;0&3&7][4&Heizung& &N&0&0&0&0&1&0;0&3&7]]")}};
    std::vector<std::pair<int, QString>> fetched;
    TLiveViews live{[this](int code, const QString& argument, std::function<void(int, const QString&)> done) {
                        const auto reply = replies.find(argument);
                        if (reply == replies.end()) return false;
                        fetched.emplace_back(code, argument);
                        done(1, reply->second);
                        return true;
                    },
                    [] { return false; }};
};

TEST_F(LiveViewsFixture, AViewsDefinitionsAreFetchedAndReadAndAllObjectsOnlyOnce) {
    live.setViews({View(QStringLiteral("Wohnen")), View(QStringLiteral("Keller"))});
    std::optional<bool> loaded;
    live.load(0, [&loaded](bool ok) { loaded = ok; });
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(*loaded);
    EXPECT_TRUE(live.views()[0].Loaded);
    EXPECT_GE(FindObjByIdx(live.objects(), 3), 0);
    // a view the engine cannot be asked for
    loaded.reset();
    live.load(1, [&loaded](bool ok) { loaded = ok; });
    EXPECT_EQ(loaded, std::optional<bool>(false));
    // all objects: fetched once
    loaded.reset();
    live.load(-99, [&loaded](bool ok) { loaded = ok; });
    EXPECT_EQ(loaded, std::optional<bool>(true));
    EXPECT_GE(FindObjByIdx(live.objects(), 4), 0);
    loaded.reset();
    live.load(-99, [&loaded](bool ok) { loaded = ok; });
    EXPECT_EQ(loaded, std::optional<bool>(false));
    EXPECT_EQ(fetched, (std::vector<std::pair<int, QString>>{{1010, QStringLiteral("Wohnen")},
                                                             {1020, QStringLiteral("ALL")}}));
    // the views and objects go together: all objects are fetched again after
    live.clear();
    EXPECT_TRUE(live.objects().empty());
    live.load(-99);
    EXPECT_EQ(fetched.size(), 3u);
}

TEST_F(LiveViewsFixture, AChangedObjectIsPaintedOnceAndAnInstructionIsHandedOn) {
    live.setViews({View(QStringLiteral("Wohnen"))});
    live.load(0);
    live.tick().start();
    QStringList instructions;
    QObject::connect(&live, &TLiveViews::instruction,
                     [&instructions](const QString& p) { instructions << p; });
    live.apply({3, u'D', QStringLiteral("21")});
    live.apply({3, u'D', QStringLiteral("22")});
    live.apply({99, u'D', QStringLiteral("1")}); // no such object: nothing
    live.apply({0, u'I', QStringLiteral("SA=Hallo")});
    int painted = 0;
    live.paintChanged([&painted](TPSObj& obj) {
        ++painted;
        EXPECT_EQ(obj.ObjIdxMain, 3);
        EXPECT_TRUE(obj.Refresh);
    });
    EXPECT_EQ(painted, 1);
    EXPECT_FALSE(live.objects()[static_cast<std::size_t>(FindObjByIdx(live.objects(), 3))]->Refresh);
    live.paintChanged([&painted](TPSObj&) { ++painted; });
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(instructions, QStringList{QStringLiteral("SA=Hallo")});
    live.tick().stop();
}

TEST_F(LiveViewsFixture, TheViewsOpenAtALossReopenWhereTheyWereAlsoAfterASecondLoss) {
    live.setViews({View(QStringLiteral("Wohnen")), View(QStringLiteral("Keller"))});
    EXPECT_TRUE(live.startPending());
    EXPECT_TRUE(live.takeFirstStart());
    EXPECT_FALSE(live.takeFirstStart());
    live.windowOpened(1);
    const QRect place(321, 234, 500, 380);
    live.rememberOpen([&place](int index) -> std::optional<QRect> {
        if (index == 1) return place;
        return std::nullopt;
    });
    live.clear();
    // a second loss before the reopen keeps the view
    live.rememberOpen([](int) { return std::nullopt; });
    live.setViews({View(QStringLiteral("Keller")), View(QStringLiteral("Wohnen"))});
    EXPECT_EQ(live.toReopen(), std::vector<int>{1});
    EXPECT_FALSE(live.windowOpen(1));
    // the kept place goes with the name, not the list position
    EXPECT_EQ(QRect(live.views()[0].Left, live.views()[0].Top, live.views()[0].Width, live.views()[0].Height),
              place);
    live.windowOpened(1);
    EXPECT_TRUE(live.toReopen().empty());
    EXPECT_TRUE(live.windowOpen(1));
    live.windowClosed(1);
    EXPECT_FALSE(live.windowOpen(1));
    // a disconnect forgets the places
    live.forgetPlaces();
    live.setViews({View(QStringLiteral("Keller"))});
    EXPECT_EQ(live.views()[0].Left, View(QString()).Left);
}

} // namespace

} // namespace lumara
