// A program this process starts and may stop: started with an argument list (no shell)
// in a working folder, kept as our child by its process id so that only it is ever
// signalled. One object per child: it signals started and ended, collects the child as
// soon as it ends (no zombie is left while this program runs) and owns the stop
// sequence. The child outlives this object: an engine keeps running when the program
// closes.
#pragma once

#include "common/qt/StopSequence.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;

namespace quintor {

class OwnProgram : public QObject {
    Q_OBJECT
public:
    explicit OwnProgram(QObject* parent = nullptr);
    // The child keeps running.
    ~OwnProgram() override;
    OwnProgram(const OwnProgram&) = delete;
    OwnProgram& operator=(const OwnProgram&) = delete;

    // Starts program with arguments in folder (empty: ours). False when it could not be
    // started; why says so. Started, the child is watched: ended follows (from the
    // event loop) once it has ended, by itself or by a signal from anyone.
    bool start(const QString& program, const QStringList& arguments, const QString& folder,
               QString* why = nullptr);
    // True while the child runs; an ended child is collected and its status kept.
    bool running();
    // SIGTERM / SIGKILL to the child while it runs.
    void terminate();
    void kill();
    // Ends the child with the stop sequence: request (none: SIGTERM first), then SIGTERM
    // after requestTime, SIGKILL after terminateTime; ended follows on context's thread
    // once it has ended (at once when none runs). Nothing waits.
    void stop(QObject* context, std::function<void()> request, std::chrono::milliseconds requestTime,
              std::chrono::milliseconds terminateTime, std::function<void()> ended);
    // The exit status of the ended child (128 + signal when it was ended by one), -1 before.
    int exitStatus() const { return status_; }
    // Calls ended (while context lives) once the running child has ended; nothing
    // when none runs.
    void watchEnd(QObject* context, std::function<void()> ended = {});
    pid_t pid() const { return pid_; }

signals:
    void started();
    // The child has ended and is collected (exitStatus as above).
    void ended(int exitStatus);

private:
    struct Waiter {
        QPointer<QObject> context;
        std::function<void()> ended;
    };
    void watch();
    // The watcher saw a change: the child is collected when it has ended.
    void look();
    void finish();
    void dropSpentWatchers();

    pid_t pid_ = -1;
    pid_t watched_ = -1; // the child the watcher is on until its end is announced
    int status_ = -1;
    int pidfd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    // Watchers of ended children: deleted only while none of them is delivering
    // (a slot further up may still run in one, behind a modal dialog).
    std::vector<QSocketNotifier*> spent_;
    int delivering_ = 0;
    QTimer poll_; // without process descriptors
    TStopSequence sequence_;
    std::vector<Waiter> waiters_;
};

} // namespace quintor
