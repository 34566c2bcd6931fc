/*
 * Drives XmlRpcDispatch over real socket pairs and checks which sources a pass serves, in what
 * order, and what their answers do to the list of watched sources. Each source holds one end of a
 * pair and can write to itself through the other end, so a pass finds it readable without a server
 * or a network. When an event arrives, the source records it, drains its socket and asks a
 * function given by the test for the answer. The dispatcher takes that answer as the events to
 * watch next, and 0 ends the watch. The last test leaves the dispatcher out and checks reading and
 * writing on a bare pair.
 */
#include "common/xmlrpc/XmlRpcDispatch.h"
#include "common/xmlrpc/XmlRpcSocket.h"
#include "common/xmlrpc/XmlRpcSource.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using XmlRpc::XmlRpcDispatch;
using XmlRpc::XmlRpcSocket;
using XmlRpc::XmlRpcSource;

namespace {

// One end of a socket pair as a source; its answers come from a function.
class PairSource : public XmlRpcSource {
public:
    using Answer = std::function<unsigned(PairSource&, unsigned event)>;
    // The base class gets one end as its descriptor, and the other stays here as the peer. The
    // watched end must not block: handleEvent reads until nothing is left, and on a blocking
    // descriptor that last read would hang the pass.
    explicit PairSource(Answer answer) : answer_(std::move(answer)) {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        setfd(fds[0]);
        peer_ = fds[1];
        XmlRpcSocket::makeNonBlocking(fds[0]);
    }
    // The base class knows nothing of the peer's end, so it is closed here.
    ~PairSource() override { ::close(peer_); }
    unsigned handleEvent(unsigned event) override {
        events.push_back(event);
        // Reading before the answer is given empties the socket, so a source that goes on watching
        // is not readable again until its peer sends more. The second pass of the first test
        // relies on this.
        if (event == XmlRpcDispatch::ReadableEvent) {
            bool eof = false;
            XmlRpcSocket::nbRead(getfd(), received, eof);
        }
        return answer_(*this, event);
    }
    // Counting the calls lets a test tell a source the dispatcher closed from one whose entry it
    // merely dropped.
    void close() override {
        ++closes;
        XmlRpcSource::close();
    }
    void peerSends(const char* text) const { (void)::write(peer_, text, strlen(text)); }

    std::vector<unsigned> events;
    std::string received;
    int closes = 0;

private:
    Answer answer_;
    int peer_;
};

// Answers any event with a wish to go on reading, so the source stays watched.
unsigned keep(PairSource&, unsigned) {
    return XmlRpcDispatch::ReadableEvent;
}

// Five sources cover the possible outcomes of a pass: staying, having no data, ending, ending with
// the descriptor kept, and changing the event waited for.
TEST(XmlRpcDispatch, ServesReadySourcesAndAppliesTheirAnswers) {
    XmlRpcDispatch dispatch;
    PairSource stays(keep);
    PairSource quiet(keep);
    PairSource ends([](PairSource&, unsigned) { return 0u; });
    PairSource endsKeptOpen([](PairSource&, unsigned) { return 0u; });
    // With this set, an answer of 0 still removes the entry but leaves the descriptor open.
    endsKeptOpen.setKeepOpen();
    // Lives for exactly two events: the readable one is answered with a wish to write, the
    // writable one with 0.
    PairSource switches([](PairSource&, unsigned event) {
        return event == XmlRpcDispatch::ReadableEvent ? unsigned(XmlRpcDispatch::WritableEvent) : 0u;
    });
    for (PairSource* s : {&stays, &quiet, &ends, &endsKeptOpen, &switches})
        dispatch.watchSource(s, XmlRpcDispatch::ReadableEvent);
    for (PairSource* s : {&stays, &ends, &endsKeptOpen, &switches})
        s->peerSends("ping");

    // The data is already in the sockets, so the pass does not wait out its limit and serves all
    // four ready sources.
    dispatch.work(1000);
    EXPECT_EQ(stays.received, "ping");
    EXPECT_TRUE(quiet.events.empty());
    EXPECT_EQ(ends.closes, 1);
    EXPECT_EQ(ends.getfd(), -1);
    EXPECT_EQ(endsKeptOpen.closes, 0);
    EXPECT_NE(endsKeptOpen.getfd(), -1);
    // Five were watched and the two that answered 0 are gone, which leaves stays, quiet and
    // switches.
    EXPECT_EQ(dispatch.size(), 3u);
    EXPECT_FALSE(dispatch.isWatched(&ends));
    EXPECT_FALSE(dispatch.isWatched(&endsKeptOpen));

    dispatch.work(1000); // the switched source is now writable, and answers 0
    EXPECT_EQ(switches.events,
              (std::vector<unsigned>{XmlRpcDispatch::ReadableEvent, XmlRpcDispatch::WritableEvent}));
    EXPECT_EQ(switches.closes, 1);
    EXPECT_EQ(stays.events.size(), 1u); // nothing new to read
    // The switched source has already left by its own 0, so these two are the last. Without their
    // removal the unlimited wait below would never end, as neither gets any more data.
    dispatch.unwatchSource(&stays);
    dispatch.unwatchSource(&quiet);
    EXPECT_EQ(dispatch.size(), 0u);
    dispatch.work(0); // nothing watched and no limit: returns at once
}

TEST(XmlRpcDispatch, SourcesServedFirstGetTheirEventsBeforeTheOthers) {
    XmlRpcDispatch dispatch;
    std::vector<const XmlRpcSource*> order;
    // Shared by all three sources, so the order in which they are served ends up in one list.
    const auto note = [&](PairSource& source, unsigned) {
        order.push_back(&source);
        return unsigned(XmlRpcDispatch::ReadableEvent);
    };
    PairSource plain1(note), first(note), plain2(note);
    // The flagged source is watched second, so it can come first in the list only because of the
    // flag, not because of its place.
    first.setServedFirst(true);
    for (PairSource* source : {&plain1, &first, &plain2}) {
        dispatch.watchSource(source, XmlRpcDispatch::ReadableEvent);
        source->peerSends("x");
    }
    // The result counts the events handled in the pass, here one for each source.
    EXPECT_EQ(dispatch.work(1000), 3);
    EXPECT_EQ(order, (std::vector<const XmlRpcSource*>{&first, &plain1, &plain2}));
    // each once per pass
    EXPECT_EQ(first.events.size(), 1u);
    EXPECT_EQ(plain1.events.size(), 1u);
}

TEST(XmlRpcDispatch, CloseAllSourcesFromAnEventWaitsForTheWalk) {
    XmlRpcDispatch dispatch;
    // Closing everything while the dispatcher is still walking its ready sources must not pull
    // entries from under that walk. The answer given afterwards asks to stay, yet the source is
    // closed all the same.
    PairSource first([&dispatch](PairSource&, unsigned) {
        dispatch.closeAllSources();
        return unsigned(XmlRpcDispatch::ReadableEvent);
    });
    PairSource second(keep);
    dispatch.watchSource(&first, XmlRpcDispatch::ReadableEvent);
    dispatch.watchSource(&second, XmlRpcDispatch::ReadableEvent);
    first.peerSends("a");
    second.peerSends("b");
    dispatch.work(1000);
    EXPECT_EQ(second.received, "b"); // served in the same pass before the sources close
    EXPECT_EQ(first.closes, 1);
    EXPECT_EQ(second.closes, 1);
    EXPECT_EQ(dispatch.size(), 0u);
}

TEST(XmlRpcDispatch, ASourceMayReplaceItsOwnEntry) {
    XmlRpcDispatch dispatch;
    // The new entry is made while the event of the old one is still being handled. If the 0 were
    // applied to the new entry, the source would be closed and no longer watched.
    PairSource source([&dispatch](PairSource& self, unsigned) {
        dispatch.unwatchSource(&self);
        dispatch.watchSource(&self, XmlRpcDispatch::WritableEvent);
        return 0u; // ignored: the entry it answers for is gone
    });
    dispatch.watchSource(&source, XmlRpcDispatch::ReadableEvent);
    source.peerSends("x");
    dispatch.work(1000);
    EXPECT_EQ(source.closes, 0);
    EXPECT_TRUE(dispatch.isWatched(&source));
    // A socket with room in its send buffer is writable at once, so this pass shows that the new
    // entry's event is the one in force.
    dispatch.work(1000);
    EXPECT_EQ(source.events.back(), unsigned(XmlRpcDispatch::WritableEvent));
}

TEST(XmlRpcSocket, ReadsToTheEndAndTellsErrorsApart) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    XmlRpcSocket::makeNonBlocking(fds[0]);
    std::string text;
    // Starts as true so that the check below proves nbRead clears it.
    bool eof = true;
    EXPECT_TRUE(XmlRpcSocket::nbRead(fds[0], text, eof)); // nothing there yet
    EXPECT_FALSE(eof);
    (void)::write(fds[1], "last words", 10);
    ::close(fds[1]);
    // One call delivers both the ten bytes still in the socket and the end behind them, and
    // reaching the end counts as success.
    EXPECT_TRUE(XmlRpcSocket::nbRead(fds[0], text, eof));
    EXPECT_TRUE(eof);
    EXPECT_EQ(text, "last words");
    std::size_t written = 0;
    EXPECT_FALSE(XmlRpcSocket::nbWrite(fds[0], "into the void", written)); // EPIPE, without a signal
    // These two checks look at the error the failed write left behind, so no other system call may
    // come between.
    EXPECT_FALSE(XmlRpcSocket::isTransientError());
    EXPECT_EQ(XmlRpcSocket::socketErrorText(), "error " + std::to_string(EPIPE));
    ::close(fds[0]);
}

} // namespace
