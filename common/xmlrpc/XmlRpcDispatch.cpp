/*
 * Turns one poll call into handler calls. A pass collects the descriptors of the watched sources,
 * waits, and hands out the events, first to sources that ask to be served first, then to the
 * others. The mask a handler returns becomes its source's new mask, and zero ends the watch.
 * Handlers may change the list while it is being walked, so during a pass entries are only marked
 * as removed and closing all sources is put off until the walk is over.
 */
#include "common/xmlrpc/XmlRpcDispatch.h"

#include "common/xmlrpc/XmlRpcSource.h"
#include "common/xmlrpc/XmlRpcTools.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace XmlRpc {
namespace {

// The events a source gets for what poll reported. An error goes to the exception
// handler when the source asks for it, otherwise to its read or write handler, whose
// socket call then fails with the error.
unsigned eventsFor(short revents, unsigned mask) {
    // A hang-up alone does not count as failed: it goes to the read or write handler, even for a
    // source that asks for exceptions.
    const bool failed = revents & (POLLERR | POLLNVAL);
    if (failed && (mask & XmlRpcDispatch::Exception)) return XmlRpcDispatch::Exception;
    unsigned events = 0;
    if ((mask & XmlRpcDispatch::ReadableEvent) && (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
        events |= XmlRpcDispatch::ReadableEvent;
    if ((mask & XmlRpcDispatch::WritableEvent) && (revents & (POLLOUT | POLLHUP | POLLERR | POLLNVAL)))
        events |= XmlRpcDispatch::WritableEvent;
    return events;
}

} // namespace

XmlRpcDispatch::XmlRpcDispatch() : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (wakeFd_ < 0) XmlRpcTools::error("Error in XmlRpcDispatch: could not create the wake-up descriptor.");
}

XmlRpcDispatch::~XmlRpcDispatch() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void XmlRpcDispatch::wake() {
    // Wakes add up in the eventfd's counter, so several before the next read end just one wait. A
    // write refused because the counter is full loses nothing: the descriptor is readable already.
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void XmlRpcDispatch::watchSource(XmlRpcSource* source, unsigned eventMask) {
    sources_.push_back({source, eventMask});
}

void XmlRpcDispatch::setSourceMask(XmlRpcSource* source, unsigned eventMask) {
    for (auto& entry : sources_) {
        if (entry.removed || entry.source != source) continue;
        entry.mask = eventMask;
        return;
    }
}

void XmlRpcDispatch::unwatchSource(XmlRpcSource* source) {
    for (auto it = sources_.begin(); it != sources_.end(); ++it) {
        if (it->removed || it->source != source) continue;
        // A running pass holds iterators into the list, and erasing here would leave one dangling.
        if (inWork_)
            it->removed = true;
        else
            sources_.erase(it);
        return;
    }
}

std::size_t XmlRpcDispatch::size() const {
    return static_cast<std::size_t>(
        std::count_if(sources_.begin(), sources_.end(), [](const auto& entry) { return !entry.removed; }));
}

bool XmlRpcDispatch::isWatched(const XmlRpcSource* source) const {
    return std::any_of(sources_.begin(), sources_.end(),
                       [source](const auto& entry) { return !entry.removed && entry.source == source; });
}

void XmlRpcDispatch::eraseRemoved() {
    sources_.remove_if([](const auto& entry) { return entry.removed; });
}

int XmlRpcDispatch::work(int ms) {
    // Zero means no limit here, unlike in workFor, where it means not waiting at all.
    return workFor(ms > 0 ? ms : -1);
}

int XmlRpcDispatch::workFor(int timeoutMs) {
    clearRequested_ = false;
    inWork_ = true;

    // The arrays are members to keep their room, so a handler must not start another pass on this
    // dispatcher: it would overwrite what the walk is reading.
    std::vector<pollfd>& fds = fds_;
    auto& entries = entries_;
    fds.clear();
    entries.clear();
    for (auto it = sources_.begin(); it != sources_.end(); ++it) {
        const unsigned mask = it->mask | it->source->extraEventMask();
        const int fd = it->source->getfd();
        if (fd < 0 || (mask & (ReadableEvent | WritableEvent | Exception)) == 0) continue;
        short events = 0;
        if (mask & ReadableEvent) events |= POLLIN;
        if (mask & WritableEvent) events |= POLLOUT;
        if (mask & Exception) events |= POLLPRI;
        // Both arrays grow together, so fds[k] belongs to entries[k]; skipped sources are in
        // neither.
        fds.push_back({fd, events, 0});
        entries.push_back(it);
    }

    if (fds.empty() && timeoutMs < 0) { // nothing to wait for and no limit: waiting would never end
        inWork_ = false;
        return 0;
    }
    // The stop descriptor follows the sources and the wake descriptor comes last, which is why
    // back() finds it below.
    const std::size_t stopAt = fds.size();
    stopFdReady_ = false;
    if (stopFd_ >= 0) fds.push_back({stopFd_, POLLIN, 0});
    if (wakeFd_ >= 0) fds.push_back({wakeFd_, POLLIN, 0});
    const int result = ::poll(fds.data(), fds.size(), timeoutMs);
    if (result > 0 && stopFd_ >= 0) {
        stopFdReady_ = fds[stopAt].revents != 0;
        fds[stopAt].revents = 0;
    }
    if (result < 0) {
        if (errno != EINTR)
            XmlRpcTools::error("Error in XmlRpcDispatch::work: error in poll (" + std::to_string(result) +
                               ").");
        inWork_ = false;
        return 0;
    }
    if (wakeFd_ >= 0 && fds.back().revents) {
        // Reading sets the counter back to zero; otherwise every later poll would return at once.
        std::uint64_t count;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
    }

    // Sources served first get their events before the others of the same pass.
    for (const bool first : {true, false}) {
        for (std::size_t k = 0; k < entries.size() && result > 0; ++k) {
            const auto it = entries[k];
            // An earlier handler may have unwatched this source and ended its life, so the mark is
            // tested before the pointer is used.
            if (it->removed || fds[k].revents == 0) continue;
            XmlRpcSource* source = it->source;
            if (first && !source->servedFirst()) continue;
            const short revents = fds[k].revents;
            fds[k].revents = 0; // served in this walk
            const unsigned events = eventsFor(revents, it->mask | source->extraEventMask());
            if (events == 0) continue;
            // All bits set means no change. The answers are combined with AND: 1 from the read
            // handler and 3 from the write handler leave 1, but 1 and 2 leave 0 and end the watch.
            unsigned newMask = ~0u;
            for (unsigned event : {ReadableEvent, WritableEvent, Exception}) {
                if (!(events & event)) continue;
                newMask &= source->handleEvent(event);
                if (it->removed) break; // the source re-registered itself
            }
            if (it->removed) continue;
            if (newMask == 0) {
                XmlRpcTools::log(5, "XmlRpcDispatch::work: source asked to stop being watched.");
                // Marked before the close, so that an unwatch made from there finds no live entry.
                it->removed = true;
                if (!source->getKeepOpen()) source->close();
            } else if (newMask != ~0u) {
                it->mask = newMask;
            }
        }
    }
    entries.clear();
    eraseRemoved();

    if (clearRequested_) {
        clearRequested_ = false;
        // Must be false before the call, which would otherwise only note the request again.
        inWork_ = false;
        closeAllSources();
    }
    inWork_ = false;
    return result;
}

void XmlRpcDispatch::closeAllSources() {
    if (inWork_) {
        clearRequested_ = true;
        return;
    }
    // Works on a copy with the list already emptied, because a close may itself watch or unwatch
    // sources.
    std::vector<XmlRpcSource*> closing;
    for (const auto& entry : sources_)
        if (!entry.removed) closing.push_back(entry.source);
    sources_.clear();
    for (XmlRpcSource* source : closing)
        source->close();
}

} // namespace XmlRpc
