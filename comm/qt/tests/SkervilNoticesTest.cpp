/*
 * Checks the path from a notice on a foreign thread to an event on the target's thread, and that
 * detach() ends it. The tests call notify() directly from a std::thread in place of the library.
 * Posted events reach the Recorder only when the test thread runs processEvents(), so its vectors
 * need no lock.
 */
#include "comm/qt/SkervilNotices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class Recorder : public QObject {
public:
    std::vector<long> lparams;
    std::vector<Qt::HANDLE> threads;
    bool event(QEvent* e) override {
        if (e->type() != SkervilNoticeEvent::kType) return QObject::event(e);
        lparams.push_back(static_cast<SkervilNoticeEvent*>(e)->lparam());
        threads.push_back(QThread::currentThreadId());
        return true;
    }
};

// At file scope because QCoreApplication keeps references to argc and argv for its whole life.
int argc = 1;
char arg0[] = "skervilqt_tests";
char* argv[] = {arg0, nullptr};

QCoreApplication& app() {
    static QCoreApplication instance(argc, argv);
    return instance;
}

} // namespace

TEST(SkervilNotices, NoticesFromAnotherThreadArriveOnTheTargetsThread) {
    app();
    Recorder target;
    SkervilLibrary library; // not loaded: attach only records the state; outlives the notices
    SkervilNotices notices(&target);
    notices.attach(library);
    std::thread server([&] {
        SkervilNotices::notify(&notices, SKERVIL_WM_DLLEVENT, SKERVIL_CHANGES_WAITING);
        SkervilNotices::notify(&notices, SKERVIL_WM_DLLEVENT, SKERVIL_EVENTS_WAITING);
    });
    server.join();
    QCoreApplication::processEvents();
    ASSERT_EQ(target.lparams, (std::vector<long>{SKERVIL_CHANGES_WAITING, SKERVIL_EVENTS_WAITING}));
    for (auto id : target.threads) EXPECT_EQ(id, QThread::currentThreadId());
}

TEST(SkervilNotices, NothingIsPostedAfterDetachReturns) {
    app();
    Recorder target;
    SkervilLibrary library;
    // Declared after target, so it is destroyed first and detaches while the target still exists.
    SkervilNotices notices(&target);
    notices.attach(library);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread server([&] {
        while (!stop.load()) {
            SkervilNotices::notify(&notices, SKERVIL_WM_DLLEVENT, SKERVIL_CHANGES_WAITING);
            sent.fetch_add(1);
        }
    });
    while (sent.load() < 100) std::this_thread::yield();
    notices.detach();
    // Delivers what was posted before the detach, so that seen is the final count.
    QCoreApplication::processEvents();
    const size_t seen = target.lparams.size();
    // Waiting for 100 more calls proves that the thread kept sending notices after the detach.
    const int sentAtDetach = sent.load();
    while (sent.load() < sentAtDetach + 100) std::this_thread::yield();
    stop = true;
    server.join();
    QCoreApplication::processEvents();
    // Without this the test would also pass if no notice had ever arrived.
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(target.lparams.size(), seen);
}
