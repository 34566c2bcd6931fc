// A program this process starts and may stop: started with an argument list (no shell)
// in a working folder, kept as our child by its process id so that only it is ever
// signalled. It outlives this object: an engine keeps running when the program closes.
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

#include <sys/types.h>

class QObject;

namespace quintor {

class OwnProgram {
public:
    OwnProgram() = default;
    OwnProgram(const OwnProgram&) = delete;
    OwnProgram& operator=(const OwnProgram&) = delete;

    // Starts program with arguments in folder (empty: ours). False when it could not be
    // started; why says so.
    bool start(const QString& program, const QStringList& arguments, const QString& folder,
               QString* why = nullptr);
    // True while the child runs; an ended child is collected and its status kept.
    bool running();
    // SIGTERM / SIGKILL to the child while it runs.
    void terminate();
    void kill();
    // Ends the child with the stop sequence (common/qt's TStopSequence): request
    // (none: SIGTERM first), then SIGTERM after requestTime, SIGKILL after
    // terminateTime; ended follows on context's thread once it has ended (at once
    // when none runs). Nothing waits.
    void stop(QObject* context, std::function<void()> request, std::chrono::milliseconds requestTime,
              std::chrono::milliseconds terminateTime, std::function<void()> ended);
    // The exit status of the ended child (128 + signal when it was ended by one), -1 before.
    int exitStatus() const { return status_; }
    // Collects the child as soon as it ends (no zombie is left while this program
    // runs) and then calls ended on context's thread. Needs a running child.
    void watchEnd(QObject* context, std::function<void()> ended = {});
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

} // namespace quintor
