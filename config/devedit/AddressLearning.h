// Learning a device's address from its own telegrams: the FHZ interface programs
// started in configuration mode and the registration at them, the EnOcean
// gateway's teach-in mode, and the wait for a matching device event with the
// cancel window shown. One per editor; Release() takes the registrations and the
// teach-in mode back when the editor closes.
//
// Every step is asynchronous: it hands its result to a callback on the GUI
// thread, and the window stays painted and takes input meanwhile. A callback
// never runs once this object is gone (the editor closed). An editor brackets
// one talk with the devices by Begin() and End(), so that a second press while
// one runs does nothing, and finished() tells when it is over. It is a child of
// the editor ("AddressLearning"), which may own it.
#pragma once

#include "config/peers/DeviceEvents.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QWidget;

namespace quintor {

struct DevEditServices;
class TLearnCancelF;

class AddressLearning : public QObject {
    Q_OBJECT
public:
    // What a rule makes of one record.
    enum class Verdict {
        Next,        // not this one: the next record
        DropRest,    // taken: the rest of the copy is dropped, the wait goes on
        End,         // taken: the wait ends
        EndAfterCopy // taken: the rest of the copy is walked, then the wait ends
    };
    using Rule = std::function<Verdict(const EventRecord&)>;

    AddressLearning(DevEditServices& services, QWidget* editor, QLabel* status);
    ~AddressLearning() override;

    // A talk with the devices begins (false, and nothing begins, while one runs).
    bool Begin();
    // It is over: finished follows.
    void End();
    bool busy() const { return busy_; }
    // A Wait runs (not a Connect).
    bool waiting() const { return waiting_; }
    // fn, run only while this object lives: for answers that may come after
    // the editor has closed.
    template <typename F> auto guard(F fn) {
        return [self = QPointer<AddressLearning>(this), fn](auto&&... args) {
            if (self) fn(std::forward<decltype(args)>(args)...);
        };
    }
    // then, ms later (a timer; never once this object is gone).
    void after(int ms, std::function<void()> then);

    // Starts Ambrel2 / Ambrel1 with "CFG" unless the engine runs in the central
    // or the program runs already; then follows once each started program
    // listens on its port, failed to start, ended, or 10 s have passed.
    void StartConfigPrograms(std::function<void()> then);
    // Registers at the FHZ interface programs ("10070" on 12000, "10071" on
    // 12001), one after the other; done(true) when one registration succeeded.
    // Each shows what it waits for in the cancel window: "Abbruch" ends the
    // talk (End()) and done never follows. The failures are told in one message
    // before done, naming each interface and its address, and with failureHint
    // when none answered (or none is in the project).
    void ConnectFHZInterfaces(std::function<void(bool)> done, const QString& failureHint = {});
    // Puts the EnOcean gateway into teach-in mode (with the editors' messages),
    // with the cancel window as ConnectFHZInterfaces.
    void ConnectEno(const QString& gateway, std::function<void(bool)> done);
    // Unregisters and ends the teach-in mode (when this editor set them up); the
    // calls run on after the editor has gone.
    void Release(const QString& enoGateway);

    // Runs a connection step, which hands its result to the done it gets, with
    // the cancel window showing prompt (what it waits for): "Abbruch" ends it at
    // once, done(nothing), and the step's late result is dropped.
    template <class R>
    void Connect(const QString& prompt, std::function<void(std::function<void(R)>)> step,
                 std::function<void(std::optional<R>)> done) {
        auto result = std::make_shared<std::optional<R>>();
        connectStarted(
            prompt,
            [step = std::move(step), result](std::function<void()> answered) {
                step([result, answered = std::move(answered)](R r) {
                    result->emplace(std::move(r));
                    answered();
                });
            },
            [result, done = std::move(done)] { done(std::move(*result)); });
    }
    // Waits for a record the rule takes, or "Abbruch", with the cancel window
    // shown and the widgets disabled switched off; done(true) when a rule ended
    // the wait, after the end pause. After ConnectEno the wait asks the EnOcean
    // gateway every second whether it is there: one that no longer answers ends
    // the wait, done(false), with a message that names it.
    void Wait(const QString& prompt, Rule rule, const QList<QWidget*>& disabled,
              std::function<void(bool)> done);

    // The cancel window while a wait runs (tests press its button).
    TLearnCancelF* cancelWindow() const;

    bool ConfigConnect2000 = false;
    bool ConfigConnect1xxx = false;
    bool EnoConfig = false;
    bool TempConnectToFHZ2000 = false;
    bool TempConnectToFHZ1xxx = false;

signals:
    // The talk begun by Begin() has ended.
    void finished();

private:
    void error(const QString& text);
    void takeEvents(const QList<EventRecord>& records);
    void walkPending();
    void endWait(bool matched);
    // Connect without its result: ended follows once, when the step answered
    // or at "Abbruch".
    void connectStarted(const QString& prompt, std::function<void(std::function<void()>)> step,
                        std::function<void()> ended);
    void endConnect();
    // A Connect whose "Abbruch" ends the talk (End()); done gets the step's result.
    template <class R>
    void connectStep(const QString& prompt, std::function<void(std::function<void(R)>)> step,
                     std::function<void(R)> done) {
        Connect<R>(prompt, std::move(step), [this, done = std::move(done)](std::optional<R> r) {
            if (r)
                done(*r);
            else
                End();
        });
    }
    // Shows the cancel window with text over the middle of the editor.
    void showCancel(const QString& text);
    // The watched gateway asked once more; gone when it did not answer.
    void askWatched();

    // The EnOcean gateway in teach-in mode, which a wait watches.
    struct WatchedGateway {
        QString name;
        QString address;
        int port = 0;
    };

    DevEditServices& services_;
    QPointer<QWidget> editor_;
    QPointer<QLabel> status_;
    TLearnCancelF* cancel_;
    bool busy_ = false;

    // The running wait.
    bool waiting_ = false;
    bool walking_ = false; // a rule runs (it may show a message meanwhile)
    Rule rule_;
    QList<QPointer<QWidget>> disabled_;
    std::function<void(bool)> waitDone_;
    QList<QList<EventRecord>> pending_; // copies that came while a rule ran
    QMetaObject::Connection events_;
    QTimer raise_;
    std::optional<WatchedGateway> watched_;
    QTimer watch_;           // the next question to the watched gateway
    quint64 waitNumber_ = 0; // the running wait's, so that a late answer finds it ended

    // The running Connect.
    std::function<void()> connectDone_;
    quint64 connectGeneration_ = 0;
};

} // namespace quintor
