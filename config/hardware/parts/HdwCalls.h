// The hardware window's peer calls with what they wait for: each runs on the peer
// floor's core (TPeerService::callAside), its command named, the waiting told by
// signals. Below the widgets: the window maps the commands to its buttons and
// shows the waiting; the FHZ and gateway parts start their calls here.
#pragma once

#include "config/peers/PeerService.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace quintor {

// The commands a call keeps busy (none: a call of no command).
enum class THdwCommand { None, TestCentral, TestGateway, HueKey, EnoLearn, TestFhz2000, FhtCode };

class THdwCalls : public QObject {
    Q_OBJECT
public:
    THdwCalls(TPeerService& peers, QObject* parent = nullptr);
    // Gives up every call of the part (their done never follows).
    ~THdwCalls() override;

    TPeerService& peers() { return peers_; }
    // Why the communication library could not be opened; empty when it is open.
    QString libraryError() const;

    // call runs on a worker; done follows on this thread with its result, or with
    // nothing when the deadline passed. command is busy meanwhile; the waiting
    // shows what (when given, else "Bitte warten ...") until cancel. A background
    // call (a state query) is not waited for.
    template <class Call>
    void callAside(THdwCommand command, Call call,
                   std::function<void(std::optional<std::invoke_result_t<Call&>>)> done,
                   bool background = false, const QString& what = {}) {
        auto id = std::make_shared<quint64>(0);
        *id = peers_.callAside(
            std::move(call),
            [this, id, done = std::move(done)](auto value) {
                ended(*id);
                done(std::move(value));
            },
            0, this);
        started(*id, command, background, what);
    }
    // Gives up the running calls (their done never follows), the background ones
    // too when asked.
    void cancel(bool background);
    // A call that is not in the background runs.
    bool waiting() const;
    // What the waiting shows: the latest call's own text, else "Bitte warten ...".
    QString waitText() const;

signals:
    // A call of command started (busy) or ended or was given up (not busy).
    void commandBusy(quintor::THdwCommand command, bool busy);
    // waiting() or waitText() may have changed.
    void waitingChanged();

private:
    void started(quint64 id, THdwCommand command, bool background, const QString& what);
    void ended(quint64 id);

    struct RunningCall {
        quint64 id;
        THdwCommand command;
        bool background;
        QString what;
    };
    TPeerService& peers_;
    QList<RunningCall> calls_;
};

} // namespace quintor
