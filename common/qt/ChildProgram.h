// One child program (the engine, the client, an interface program, the
// compiler), started with an argument list, watched and ended. It signals
// started, listening (its port on 127.0.0.1 answers; polled by a timer) and
// stopped, and owns the stop sequence: the program's own stop request, then
// SIGTERM, then SIGKILL, each after its time, all driven by timers, so the
// window that owns it never waits.
#pragma once

#include "common/qt/StopSequence.h"

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class TPortProbe;

class TChildProgram : public QObject {
    Q_OBJECT
public:
    // How far the stop sequence went.
    using TStopStep = TStopSequence::TStep;

    explicit TChildProgram(QObject* parent = nullptr);
    // A program still running is killed (SIGKILL) and its exit, which follows
    // at once, collected (the one bounded wait, up to 1 s).
    ~TChildProgram() override;

    // Port on 127.0.0.1 whose answer means "listening" (0: none), polled every
    // interval once the program has started.
    void setListenPort(int port, std::chrono::milliseconds interval = std::chrono::milliseconds(100));
    // The program's own way to end (an "end" call, a line on its input); none:
    // the sequence begins with SIGTERM. It must not block: a call goes through
    // a PeerCall.
    void setStopRequest(std::function<void()> request);
    // Time the request and SIGTERM each get before the next step.
    void setStopTimes(std::chrono::milliseconds request, std::chrono::milliseconds terminate);
    // Where the program's output goes (default: this process's own channels).
    QProcess& process() { return *process_; }

    // False (nothing starts) while a program runs; started or startFailed follows.
    bool start(const QString& program, const QStringList& arguments);
    // Begins the stop sequence; stopped follows.
    void stop();
    bool running() const;
    bool isListening() const { return listening_; }
    qint64 pid() const;
    TStopStep stopStep() const { return stopSequence_.step(); }

signals:
    void started();
    void listening();
    // crashed: ended by a signal (SIGTERM and SIGKILL included).
    void stopped(int exitCode, bool crashed);
    void startFailed(const QString& error);

private:
    void pollPort();
    void ended(int exitCode, QProcess::ExitStatus status);

    QProcess* process_;
    QTimer pollTimer_;
    TStopSequence stopSequence_;
    int port_ = 0;
    std::unique_ptr<TPortProbe> probe_; // asks port_ until it answers
    bool listening_ = false;
};
