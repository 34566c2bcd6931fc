#pragma once
// Base of everything that owns a socket and is watched by a dispatcher.

namespace XmlRpc {

class XmlRpcSource {
public:
    explicit XmlRpcSource(int fd = -1) : fd_(fd) {}
    virtual ~XmlRpcSource();
    XmlRpcSource(const XmlRpcSource&) = delete;
    XmlRpcSource& operator=(const XmlRpcSource&) = delete;

    int getfd() const { return fd_; }
    void setfd(int fd) { fd_ = fd; }
    // When set, the dispatcher stops watching the source without closing it.
    bool getKeepOpen() const { return keepOpen_; }
    void setKeepOpen(bool keepOpen = true) { keepOpen_ = keepOpen; }

    // Closes the socket. Owners may end the source's life here (server connections do):
    // nothing may touch the source after close.
    virtual void close();
    // Handles the events (bits of XmlRpcDispatch::EventType) and answers the new event
    // mask; 0 asks the dispatcher to stop watching the source.
    virtual unsigned handleEvent(unsigned eventType) = 0;
    // Event bits always wanted beside the dispatcher entry's mask.
    virtual unsigned extraEventMask() { return 0; }
    // A source served first: of the sources ready at once, the dispatcher hands these
    // their events before the others.
    bool servedFirst() const { return servedFirst_; }
    void setServedFirst(bool first) { servedFirst_ = first; }

protected:
    void closeSocket();

private:
    int fd_;
    bool keepOpen_ = false;
    bool servedFirst_ = false;
};

} // namespace XmlRpc
