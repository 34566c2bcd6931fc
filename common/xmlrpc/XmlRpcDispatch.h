#pragma once
// Waits on a set of sources with one poll call and hands each ready source its events.
// A dispatcher and its sources belong to one thread.

#include <cstddef>
#include <list>

namespace XmlRpc {

class XmlRpcSource;

class XmlRpcDispatch {
public:
    enum EventType : unsigned {
        ReadableEvent = 1,
        WritableEvent = 2,
        Exception = 4,
    };

    XmlRpcDispatch() = default;
    ~XmlRpcDispatch() = default; // drops the list without closing the sources
    XmlRpcDispatch(const XmlRpcDispatch&) = delete;
    XmlRpcDispatch& operator=(const XmlRpcDispatch&) = delete;

    // Appends an entry; the source is not owned.
    void watchSource(XmlRpcSource* source, unsigned eventMask);
    // Removes the first entry that holds the source.
    void unwatchSource(XmlRpcSource* source);
    // One waiting pass: waits at most ms (no limit when ms <= 0), then serves every
    // ready source in list order.
    void work(int ms);
    // Closes every watched source; from inside work, after the pass's walk.
    void closeAllSources();

    std::size_t size() const;
    bool isWatched(const XmlRpcSource* source) const;

private:
    struct MonitoredSource {
        XmlRpcSource* source;
        unsigned mask;
        bool removed = false; // unwatched during a walk; erased after it
    };

    void eraseRemoved();

    std::list<MonitoredSource> sources_;
    bool clearRequested_ = false;
    bool inWork_ = false;
};

} // namespace XmlRpc
