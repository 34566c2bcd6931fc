#pragma once
// Waits on a set of sources with one poll call and hands each ready source its events.
// A dispatcher and its sources belong to one thread; only wake may be called from any
// thread.

#include <cstddef>
#include <list>
#include <vector>

struct pollfd;

namespace XmlRpc {

class XmlRpcSource;

class XmlRpcDispatch {
public:
    enum EventType : unsigned {
        ReadableEvent = 1,
        WritableEvent = 2,
        Exception = 4,
    };

    XmlRpcDispatch();
    ~XmlRpcDispatch(); // drops the list without closing the sources
    XmlRpcDispatch(const XmlRpcDispatch&) = delete;
    XmlRpcDispatch& operator=(const XmlRpcDispatch&) = delete;

    // Appends an entry; the source is not owned.
    void watchSource(XmlRpcSource* source, unsigned eventMask);
    // Changes the event mask of the source's entry; a mask of other bits than the three
    // events keeps the entry without waiting for anything on it.
    void setSourceMask(XmlRpcSource* source, unsigned eventMask);
    // Removes the first entry that holds the source.
    void unwatchSource(XmlRpcSource* source);
    // One waiting pass: waits at most ms (no limit when ms <= 0), then serves every
    // ready source in list order. How many descriptors were ready, as workFor.
    int work(int ms);
    // One look at the sources without waiting; true when one was ready (or a wake came).
    bool workNow() { return workFor(0) > 0; }
    // Closes every watched source; from inside work, after the pass's walk.
    void closeAllSources();
    // Ends the current wait of work at once, or the next one when none is running.
    // Safe from any thread and from signal handlers.
    void wake();
    // A descriptor whose readability also ends a wait (never read; -1: none);
    // stopFdReady: it was readable at the end of the last pass.
    void setStopFd(int fd) { stopFd_ = fd; }
    bool stopFdReady() const { return stopFdReady_; }

    std::size_t size() const;
    bool isWatched(const XmlRpcSource* source) const;

private:
    // work with poll's timeout: -1 waits without limit. How many descriptors were
    // ready (the wake's among them), 0 when none.
    int workFor(int timeoutMs);
    struct MonitoredSource {
        XmlRpcSource* source;
        unsigned mask;
        bool removed = false; // unwatched during a walk; erased after it
    };

    void eraseRemoved();

    std::list<MonitoredSource> sources_;
    bool clearRequested_ = false;
    bool inWork_ = false;
    int wakeFd_ = -1;                // an eventfd: readable after wake
    int stopFd_ = -1;
    bool stopFdReady_ = false;
    std::vector<struct pollfd> fds_; // reused by every pass
    std::vector<std::list<MonitoredSource>::iterator> entries_;
};

} // namespace XmlRpc
