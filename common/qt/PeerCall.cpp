#include "common/qt/PeerCall.h"

#include "common/WorkerThread.h"

#include <QMetaObject>

#include <mutex>
#include <vector>

// What the worker and the owner share: the owner to post to, cleared when the
// owner gives the call up or is destroyed. The worker holds mutex only while
// it posts (which never blocks), so the owner's thread takes it without waiting
// out a call.
struct TPeerCall::Link {
    std::mutex mutex; // leaf
    TPeerCall* owner = nullptr; // guarded by mutex
    // The answer the worker leaves for the owner, guarded by mutex.
    bool hasAnswer = false;
    quint64 generation = 0;
    QVariant answer;
};

namespace {

// Workers whose calls were given up, joined once their call has returned.
class TGivenUpWorkers {
public:
    void Add(std::unique_ptr<TWorkerThread> worker) {
        const std::lock_guard<std::mutex> lock(mutex_);
        workers_.push_back(std::move(worker));
    }
    // Joins the workers whose body has returned; never one that still blocks.
    void Sweep() {
        std::vector<std::unique_ptr<TWorkerThread>> done;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = workers_.begin(); it != workers_.end();) {
                if ((*it)->Running()) {
                    ++it;
                } else {
                    done.push_back(std::move(*it));
                    it = workers_.erase(it);
                }
            }
        }
        for (auto& worker : done) worker->Stop(); // body returned: only its exit is left
    }
    int Pending() {
        Sweep();
        const std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(workers_.size());
    }
    // Never destroyed: a worker still blocked at the process's end is not joined.
    static TGivenUpWorkers& Shared() {
        static auto* shared = new TGivenUpWorkers;
        return *shared;
    }

private:
    std::mutex mutex_; // leaf: guards workers_, held only to move them
    std::vector<std::unique_ptr<TWorkerThread>> workers_;
};

} // namespace

TPeerCall::TPeerCall(QObject* parent) : QObject(parent), link_(std::make_shared<Link>()) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &TPeerCall::timedOut);
}

TPeerCall::~TPeerCall() {
    giveUp();
}

bool TPeerCall::start(TCall call, std::chrono::milliseconds deadline) {
    if (running_) return false;
    TGivenUpWorkers::Shared().Sweep();
    const quint64 generation = ++generation_;
    link_ = std::make_shared<Link>();
    link_->owner = this;
    worker_ = std::make_unique<TWorkerThread>();
    running_ = true;
    deadline_.start(deadline);
    std::shared_ptr<Link> link = link_;
    worker_->Start([link, generation, call = std::move(call)](TWorkerRun&) {
        QVariant value = call();
        const std::lock_guard<std::mutex> lock(link->mutex);
        if (!link->owner) return; // given up: the result is dropped
        link->answer = std::move(value);
        link->generation = generation;
        link->hasAnswer = true;
        // Queued to the owner's thread by name, so nothing of the answer travels
        // in the posted event: the owner takes it from the link under the mutex.
        // An owner destroyed before it runs drops it with its posted events.
        QMetaObject::invokeMethod(link->owner, "takeAnswer", Qt::QueuedConnection);
    });
    return true;
}

void TPeerCall::takeAnswer() {
    quint64 generation = 0;
    QVariant value;
    {
        const std::lock_guard<std::mutex> lock(link_->mutex);
        if (!link_->hasAnswer) return; // an older call's post, or taken already
        link_->hasAnswer = false;
        generation = link_->generation;
        value = std::move(link_->answer);
        link_->answer = QVariant();
    }
    answered(generation, value);
}

void TPeerCall::answered(quint64 generation, const QVariant& value) {
    if (!running_ || generation != generation_) return;
    running_ = false;
    deadline_.stop();
    {
        const std::lock_guard<std::mutex> lock(link_->mutex);
        link_->owner = nullptr;
    }
    // The body has posted its result and returns: the join is short.
    worker_->Stop();
    worker_.reset();
    emit finished(TPeerCallResult{false, value});
}

void TPeerCall::timedOut() {
    if (!running_) return;
    giveUp();
    emit finished(TPeerCallResult{true, {}});
}

void TPeerCall::cancel() {
    giveUp();
}

bool TPeerCall::running() const {
    return running_;
}

int TPeerCall::givenUpPending() {
    return TGivenUpWorkers::Shared().Pending();
}

void TPeerCall::giveUp() {
    deadline_.stop();
    if (!running_) return;
    running_ = false;
    {
        const std::lock_guard<std::mutex> lock(link_->mutex);
        link_->owner = nullptr;
    }
    TGivenUpWorkers::Shared().Add(std::move(worker_));
    TGivenUpWorkers::Shared().Sweep();
}
