// The engine's pushes from the library's server thread to a window's thread: the
// change notice arrives there as a queued event, and the changes taken on it come
// as records, every one, in the order pushed, while pushes go on.

#include "comm/qt/SkervilChanges.h"
#include "comm/qt/SkervilNotices.h"

#include "common/qt/tests/waits/QtLoopTestSupport.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/RawPush.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Takes the changes on each change notice, as the client's main window does.
class Window : public QObject {
public:
    explicit Window(SkervilLibrary& library) : library_(library) {}
    std::vector<SkervilChange> changes;
    bool offThread = false;
    bool event(QEvent* e) override {
        if (e->type() != SkervilNoticeEvent::kType) return QObject::event(e);
        offThread = offThread || QThread::currentThread() != thread();
        if (static_cast<SkervilNoticeEvent*>(e)->lparam() == SKERVIL_CHANGES_WAITING)
            for (SkervilChange& change : TakeSkervilChanges(library_))
                changes.push_back(std::move(change));
        return true;
    }

private:
    SkervilLibrary& library_;
};

TEST(SkervilChanges, PushesArriveAsRecordsOnTheWindowsThreadInTheirOrder) {
    TestCoreApp();
    SkervilLibrary library;
    ASSERT_EQ(library.load(HA_BIN_DIR), SkervilLibrary::Status::Loaded);
    const int port = FreeLoopbackPort();
    ASSERT_EQ(library.StartXMLServerOn("127.0.0.1", port), 1);
    TakeSkervilChanges(library); // nothing left from before
    Window window(library);
    SkervilNotices notices(&window);
    notices.attach(library);

    constexpr int kPushes = 300;
    std::atomic<int> answered{0};
    std::thread engine([&] {
        for (int i = 0; i < kPushes; ++i)
            if (testsupport::PushFrom("127.0.0.1", port, i, "D" + std::to_string(i) + "\xb0"))
                answered.fetch_add(1);
    });
    // the window takes while the pushes go on
    const bool all =
        RunLoopUntil([&] { return window.changes.size() >= static_cast<std::size_t>(kPushes); }, 60000);
    engine.join();
    notices.detach();
    library.StopXMLServer();
    EXPECT_EQ(answered.load(), kPushes);
    ASSERT_TRUE(all) << window.changes.size();
    EXPECT_FALSE(window.offThread);
    for (int i = 0; i < kPushes; ++i) {
        EXPECT_EQ(window.changes[static_cast<std::size_t>(i)].index, i);
        EXPECT_EQ(window.changes[static_cast<std::size_t>(i)].text, QStringLiteral("D%1°").arg(i));
    }
}

} // namespace
