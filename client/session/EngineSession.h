// The client's engine session: the one holder of the communication library, its
// lanes (connection, view definitions, the user's values, sign-offs) and the
// callback server. Every engine call goes through it and runs on a lane's
// worker; its done follows on the session's thread. The library's change
// notice comes out as the signal changesWaiting, and takeChanges hands them on as
// records; the engine's end among them is the signal engineEnded. Nothing here
// shows anything (QtCore only). The library's declarations stay in the session's
// source file: this header names only the client's own types, so a window that
// includes it does not reach the library.
#pragma once

#include "client/model/ChangeList.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace lumara {

class TProofKey;

// The library's results the session's callers tell apart (the session's source
// checks them against the library's).
namespace EngineResult {
inline constexpr int Failed = -1;     // nobody answered, or took the connection (or past the deadline)
inline constexpr int Refused = -2;    // the engine refused the call
inline constexpr int Busy = -4;       // the engine's queue was full
inline constexpr int NotChecked = -5; // a user proof the engine did not check
} // namespace EngineResult

// What a call gave: the library's result and the reply text; timedOut when the
// deadline passed first (result Failed, no text).
struct SessionAnswer {
    bool timedOut = false;
    int result = EngineResult::Failed;
    QString text;
};

// Where the engine is: the library's address text and port.
struct SessionTarget {
    QString host;
    int port = 0;
};

// An engine command with its reply (result, text) on the caller's thread; false
// when it could not start. The view windows' dialogs get one of these.
using SessionCommand = std::function<bool(int code, const QString& text, int size,
                                          std::function<void(int, const QString&)> reply)>;

class TEngineSession : public QObject {
    Q_OBJECT
public:
    enum class Lane { Connection, View, Value, SignOff };
    using Done = std::function<void(const SessionAnswer&)>;
    using Ms = std::chrono::milliseconds;

    // target: where the engine is, asked at each call (the settings may change it).
    TEngineSession(std::function<SessionTarget()> target, QObject* parent = nullptr);
    ~TEngineSession() override;

    // Binds libSkervil.so of the program folder (false: bindError says why), with
    // the library's connect and reply limits; nobody pushes before acceptPushesFrom.
    bool bind(const QString& programDir, int connectMs, int replyMs);
    bool bound() const;
    QString bindError() const;
    SessionTarget target() const { return target_(); }

    // The callback server on the own address and port (empty: every address); one
    // running on another address or port is stopped and started there. True while
    // it runs where asked.
    bool startCallbackServer(const QString& ownAddress, int ownPort);
    // Stops the callback server and the library's notices (the client's end; also
    // when the session goes).
    void close();
    bool callbackServerRunning() const { return serverRunning_; }
    // The addresses whose pushes the callback server takes (';' between; empty: none).
    void acceptPushesFrom(const QString& addresses);
    // The callers the library's server refused since it was loaded (0 when not bound).
    int refusedCalls() const;

    // One engine command on the lane; false (done dropped) while the lane runs or
    // the library is not bound.
    [[nodiscard]] bool command(Lane lane, int code, const QString& text, int size, Ms deadline, Done done);
    bool running(Lane lane) const;
    // Gives up the lane's call: its done never follows.
    void cancel(Lane lane);

    // The object definitions of a view (1010) or of all objects (1020), the reply
    // buffer grown until it holds them, on the view lane.
    [[nodiscard]] bool fetchDefinitions(int code, const QString& argument, Ms deadline, Done done);
    // The user's values ("setobjvalidx" for source) one after the other on the
    // value lane; a failed connection ends the batch (the rest keeps Failed). done
    // gets each value's result, or timedOut past the deadline.
    struct OutgoingValue {
        int objIdxMain = 0;
        QString text;
        int result = EngineResult::Failed;
    };
    using ValuesDone = std::function<void(const std::vector<OutgoingValue>&, bool timedOut)>;
    [[nodiscard]] bool sendValues(int source, std::vector<OutgoingValue> values, Ms deadline,
                                  ValuesDone done);
    // The own address the route to the engine goes out from (answer.text; empty
    // when unknown), on the connection lane.
    [[nodiscard]] bool localAddressTowards(Ms deadline, Done done);
    // Derives a user's proof key on the connection lane's worker (the password
    // goes no further); done gets the key, empty when the challenge gets no proof,
    // or null past the deadline.
    [[nodiscard]] bool deriveProofKey(const QString& name, const QString& password, const QString& challenge,
                                      Ms deadline, std::function<void(std::shared_ptr<TProofKey>)> done);

    // The alive check (1300) of the slot for the own address and port, on the
    // connection lane: checked follows when the engine answered (true: the slot is
    // still the client's); an answer of 2 to 4 (the slot went to another caller)
    // is the signal slotLost, no answer the signal lost.
    [[nodiscard]] bool checkAlive(const QString& slotText, const QString& ownAddress, int ownPort,
                                  Ms deadline);

    // Hands the changes the engine pushed to apply, oldest first (none while not
    // bound). The engine's end among them stops there: the signal engineEnded
    // follows (before takeChanges returns), and what came after it is dropped, as
    // it belongs to no execution.
    void takeChanges(const std::function<void(const PushedChange&)>& apply);
    // Takes the changes and drops them (they belong to an execution before a loss,
    // its end among them).
    void dropChanges();

    // A lane of its own for a window's dialogs, gone (its call given up) with
    // owner; busy says when a call starts and ends, cancel gives its call up.
    struct SideLane {
        SessionCommand command;
        std::function<void()> cancel;
    };
    SideLane sideLane(QObject* owner, std::function<void(bool)> busy, Ms deadline);

signals:
    // An alive check came back (or past its deadline).
    void aliveChecked();
    // The engine answered the alive check: the slot is not the client's any more.
    void slotLost();
    // Nobody answered the alive check: the engine is gone (crashed, killed, its
    // computer away).
    void lost();
    // The engine pushed changes (takeChanges reads them); no further notice comes
    // while some wait.
    void changesWaiting();
    // The engine's execution ended (its end was among the changes taken).
    void engineEnded();
    // A call started (true) or ended (false) on one of the session's lanes.
    void busyChanged(bool busy);

protected:
    bool event(QEvent* event) override;

private:
    struct Library; // the library, its notices and lanes (EngineSession.cpp)

    std::function<SessionTarget()> target_;
    std::unique_ptr<Library> d_;
    bool serverRunning_ = false;
    QString serverAddress_; // where it runs
    int serverPort_ = 0;
};

} // namespace lumara
