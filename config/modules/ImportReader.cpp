/*
 * Reads names, device lists and channel data one request at a time, so an import can later run
 * over stored answers. start fills a queue, next sends its front request, and each answer is
 * stored in the job's ImportReads before next is called again. A list that was read puts its
 * channel requests at the front of the queue, ahead of the following list. Every start and cancel
 * raises a generation number, and answers that carry an older one are dropped.
 */
#include "config/modules/ImportReader.h"

#include <QPointer>
#include <QTimer>

namespace quintor {

// The callbacks keep the peer alive through the shared pointer. A missing deviceList or names
// stays empty in the source, which the reader checks before asking.
ImportSource PostedImportSource(ImportPeer peer, std::function<QString(const QString&)> names) {
    auto shared = std::make_shared<ImportPeer>(std::move(peer));
    auto post = [](std::function<void()> step) { QTimer::singleShot(0, std::move(step)); };
    ImportSource source;
    if (shared->deviceList)
        source.deviceList = [shared, post](const QString& address, int port, int size, auto done) {
            // The peer is called at once, while the capture is built; only done waits for the
            // event loop. A slow peer therefore still blocks the caller.
            post([reply = shared->deviceList(address, port, size), done] { done(reply); });
        };
    // Always set, even if the peer lacks the matching function; the answer is then an empty text.
    source.channel = [shared, post](const ImportChannelRequest& r, std::function<void(QString)> done) {
        QString answer;
        if (r.kind == ImportChannelRequest::Kind::ParamSet && shared->paramSet)
            answer = shared->paramSet(r.channel, r.ip, r.key, r.port);
        else if (r.kind == ImportChannelRequest::Kind::ValueType && shared->valueIdType)
            answer = shared->valueIdType(r.channel, r.ip, r.port);
        post([answer, done] { done(answer); });
    };
    if (names)
        source.names = [names, post](const QString& address,
                                     std::function<void(std::optional<QString>)> done) {
            // The text is wrapped into the optional, so an empty text still arrives as names that
            // were read.
            post([text = names(address), done] { done(text); });
        };
    return source;
}

// The model is held by reference and must outlive the reader.
TImportReader::TImportReader(const ProjectModel& model, QObject* parent) : QObject(parent), model_(model) {}

// For each job the names come first, then its ports in the given order. Channel requests are not
// known yet; they join the queue as the lists arrive.
bool TImportReader::start(std::vector<ImportReadJob> jobs) {
    if (running_) return false;
    ++generation_;
    jobs_ = std::move(jobs);
    queue_.clear();
    channelsDone_ = channelsTotal_ = 0;
    for (std::size_t j = 0; j < jobs_.size(); ++j) {
        if (!jobs_[j].namesFrom.isEmpty() && source_.names) queue_.push_back({Request::Kind::Names, j, 0, 0, {}});
        for (int port : jobs_[j].ports)
            queue_.push_back({Request::Kind::List, j, port, kFirstListBuffer, {}});
    }
    running_ = true;
    // The first request goes from the loop: the caller's own steps end first.
    QTimer::singleShot(0, this, [this, generation = generation_] {
        // A cancel before the loop gets here has raised the generation. Without the check a quick
        // cancel and new start would set two chains of requests going on one queue.
        if (generation == generation_) next();
    });
    return true;
}

void TImportReader::cancel() {
    if (!running_) return;
    // Raised before the source is told to give up, so an answer it delivers during that call is
    // already out of date.
    ++generation_;
    running_ = false;
    queue_.clear();
    if (source_.cancel) source_.cancel();
}

// Wraps a callback with the generation current at the time of the request. The guarded pointer
// covers a reader deleted before the answer comes and must be tested first, since the generation
// is read through it.
template <typename T> std::function<void(T)> TImportReader::answer(std::function<void(T)> body) {
    return [self = QPointer<TImportReader>(this), generation = generation_, body = std::move(body)](T value) {
        if (!self || generation != self->generation_) return;
        body(std::move(value));
    };
}

void TImportReader::next() {
    // Requests the source cannot ask are answered here, in this loop.
    for (;;) {
        if (queue_.empty()) {
            // Cleared before the signal, so that a slot on finished can call start again at once.
            running_ = false;
            emit finished();
            return;
        }
        // A copy, because pop_front destroys the element and the request is still needed below.
        const Request request = queue_.front();
        queue_.pop_front();
        ImportReadJob& job = jobs_[request.job];
        switch (request.kind) {
        case Request::Kind::Names:
            emit progress(QStringLiteral("Lese die Namen von %1 …").arg(job.namesFrom));
            source_.names(job.namesFrom, answer<std::optional<QString>>(
                                             [this, into = job.into](std::optional<QString> names) {
                                                 // The job's ImportReads is captured as a shared
                                                 // pointer; the answer is stored before the next
                                                 // request goes out.
                                                 into->setNames(std::move(names));
                                                 next();
                                             }));
            return;
        case Request::Kind::List:
            if (!source_.deviceList) {
                // Stored as a failed call, so the import over these reads finds an answer for this
                // port.
                job.into->setList(request.port, {-1, QStringLiteral("ERROR: keine Geräteliste")});
                continue;
            }
            emit progress(
                QStringLiteral("Lese die Geräteliste von %1 (Port %2) …").arg(job.address).arg(request.port));
            source_.deviceList(job.address, request.port, request.size,
                               answer<ImportPeer::ListReply>([this, request](ImportPeer::ListReply reply) {
                                   listAnswered(request, std::move(reply));
                               }));
            return;
        case Request::Kind::Channel:
            // Counted when the request is taken up, answered or not. The total grows with each
            // list: after 3 requests from the first list and 2 from the second, the next text
            // reads 4 of 5.
            ++channelsDone_;
            if (!source_.channel) {
                job.into->setAnswer(request.channel, {});
                continue;
            }
            emit progress(
                QStringLiteral("Lese die Kanaldaten %1 von %2 …").arg(channelsDone_).arg(channelsTotal_));
            source_.channel(request.channel,
                            answer<QString>([this, into = job.into, channel = request.channel](QString text) {
                                into->setAnswer(channel, std::move(text));
                                next();
                            }));
            return;
        }
    }
}

void TImportReader::listAnswered(const Request& request, ImportPeer::ListReply reply) {
    ImportReadJob& job = jobs_[request.job];
    // Too small a buffer: once more with the size the peer asked for.
    if (reply.result > 0 && request.size == kFirstListBuffer && !reply.text.startsWith(QStringLiteral("ERROR")) &&
        static_cast<long long>(reply.result) + 8 < kListBufferLimit) {
        // Only a first request is repeated this way, which keeps a peer that names ever larger
        // sizes from causing an endless loop. A needed size of 100000 is asked for as 100008.
        Request again = request;
        again.size = reply.result + 8;
        // At the front, so that this list is finished before anything else in the queue.
        queue_.push_front(again);
        next();
        return;
    }
    if (reply.result == 0) {
        // The list's import asks these next; they come before the following list.
        const std::vector<ImportChannelRequest> channels =
            ImportChannelRequests(model_, job.address, request.port, reply.text);
        // Walked backwards because each one is pushed to the front: for a, b, c the pushes are c,
        // b, a, and the queue then starts with a, b, c.
        for (auto it = channels.rbegin(); it != channels.rend(); ++it)
            if (!job.into->has(*it)) {
                // Channels the job already holds an answer for, for instance from an earlier port,
                // are not asked again.
                queue_.push_front({Request::Kind::Channel, request.job, request.port, 0, *it});
                ++channelsTotal_;
            }
    }
    // Comes after the channel requests are worked out, since the move empties the reply. Failed
    // and oversized replies are stored too, so the import sees the same result as from the peer.
    job.into->setList(request.port, std::move(reply));
    next();
}

} // namespace quintor
