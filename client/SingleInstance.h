// One running client per user: a second start hands its engine address and
// engine file to the first and ends. The first comes to the front and decides:
// it follows an engine it does not serve yet only when that can work (the engine
// answers and runs the project asked for, or its user agrees), else it keeps its
// own and says why; the second ends with the code that says which happened and
// a line on standard error. The probe runs on signals: the event loop runs while
// it waits.
//
// On the local socket, one line each way: the later start sends "raise" (no
// address nor engine file given) or "follow ADDRESS FILE" (each percent-encoded,
// empty when not given); the first answers "follow" when it follows them (or
// signs on again to the engine it was asked for), "same" when it serves them
// already, "refused REASON" (percent-encoded) when it stays with its engine; an
// "asking" line before the answer says that its user is asked, and the later start
// waits for the answer a while longer.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace lumara {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // What a later start hands over: the engine address and engine file it was
    // started with (empty: not given).
    struct Request {
        QString address;
        QString engineFile;
    };
    // The second start's exit codes: the running client came to the front (it
    // serves that engine); it follows the engine handed over (or signs on to it
    // again); it keeps its engine (or did not answer), the reason says why.
    static constexpr int kRaised = 0;
    static constexpr int kFollows = 3;
    static constexpr int kRefused = 4;

    // The first instance's answer to one request: one of the codes above, with the
    // reason of a refusal.
    struct Answer {
        int code = kRaised;
        QString reason;
    };
    using Reply = std::function<void(const Answer&)>;

    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    // Looks for a running instance and hands it the request: otherRunning follows
    // with its answer, alone when none answered (this one then serves the requests
    // of later starts).
    void probe(const Request& request = {});
    // The first instance's decision on a later start's request: take answers through
    // reply, at once or later (its user asked meanwhile), on this object's thread.
    // Without one the request only raises.
    void serveRequests(std::function<void(const Request&, Reply)> take) { take_ = std::move(take); }

    static QByteArray requestLine(const Request& request);
    // A request line read back into request; false when it is none.
    static bool readRequestLine(const QByteArray& line, Request& request);
    static QByteArray answerLine(const Answer& answer);
    // An answer line read back; false for none ("asking" is none).
    static bool readAnswerLine(const QByteArray& line, Answer& answer);

signals:
    // Another instance took the request (answer.code: kRaised, kFollows, kRefused).
    void otherRunning(int code, const QString& reason);
    void alone();

private:
    void becomeFirst();
    void serve(QLocalSocket* socket);
    void readAnswer();
    void answered(const Answer& answer);

    QString name_;
    QLocalSocket* probe_ = nullptr;
    QLocalServer* server_ = nullptr;
    QTimer* answerTimer_ = nullptr;
    bool decided_ = false;  // first, or another one runs
    bool finished_ = false; // otherRunning was emitted
    QByteArray answer_;
    std::function<void(const Request&, Reply)> take_;
};

} // namespace lumara
