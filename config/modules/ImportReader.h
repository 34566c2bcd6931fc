// The module import's reads, one request after the other on the callbacks of
// the peer service: names, device lists (a larger buffer when the first is too
// small) and the channel requests each list's import will make. The window
// stays usable meanwhile; cancel drops what is still to come.
#pragma once

#include "config/modulelogic/ImportReads.h"

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quintor {

class ProjectModel;

// What the import asks the central and gateways; each answer follows later on
// the thread that asked (never inside the call).
struct ImportSource {
    std::function<void(const QString& address, int port, int size, std::function<void(ImportPeer::ListReply)> done)>
        deviceList;
    std::function<void(const ImportChannelRequest& request, std::function<void(QString)> done)> channel;
    // The names; nothing when they could not be read.
    std::function<void(const QString& address, std::function<void(std::optional<QString>)> done)> names;
    // Gives up the request under way (optional; its done is dropped anyway).
    std::function<void()> cancel;
};

// A source over answers given at once (tests, other front ends): each answer is
// posted to the event loop.
ImportSource PostedImportSource(ImportPeer peer, std::function<QString(const QString&)> names);

// One gateway's reads: the names at namesFrom (empty: none), then the lists of
// ports at address with their channel requests.
struct ImportReadJob {
    QString address;
    QString namesFrom;
    std::vector<int> ports;
    std::shared_ptr<ImportReads> into = std::make_shared<ImportReads>();
};

class TImportReader : public QObject {
    Q_OBJECT
public:
    explicit TImportReader(const ProjectModel& model, QObject* parent = nullptr);

    void setSource(ImportSource source) { source_ = std::move(source); }
    // Reads the jobs; finished follows once every answer is in. False (nothing
    // starts) while a read runs.
    bool start(std::vector<ImportReadJob> jobs);
    // Gives up the reads: no finished follows, late answers are dropped.
    void cancel();
    bool running() const { return running_; }

signals:
    // What is being read, for the window's status line.
    void progress(const QString& text);
    void finished();

private:
    struct Request {
        enum class Kind { Names, List, Channel } kind;
        std::size_t job = 0;
        int port = 0;
        int size = 0;
        ImportChannelRequest channel;
    };
    void next();
    void listAnswered(const Request& request, ImportPeer::ListReply reply);
    // A done that runs only while the read it belongs to is still the current one.
    template <typename T> std::function<void(T)> answer(std::function<void(T)> body);

    const ProjectModel& model_;
    ImportSource source_;
    std::vector<ImportReadJob> jobs_;
    std::deque<Request> queue_;
    quint64 generation_ = 0;
    bool running_ = false;
    int channelsDone_ = 0;
    int channelsTotal_ = 0;
};

} // namespace quintor
