// One running client per user: a second start hands its engine address and
// engine file to the first and ends. The first comes to the front and, when it
// was given an engine it does not serve yet, follows it (the configuration
// program's "Visualisierung" for another project); the second ends with the code
// that says which happened. The probe runs on signals: the event loop runs while
// it waits.
//
// On the local socket, one line each way: the later start sends "raise" (no
// address nor engine file given) or "follow ADDRESS FILE" (each percent-encoded,
// empty when not given); the first answers "follow" when it follows them, else
// "same".
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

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
    // The second start's exit codes.
    static constexpr int kRaised = 0;  // the running client came to the front (it serves that engine)
    static constexpr int kFollows = 3; // the running client follows the engine handed over

    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    // Looks for a running instance and hands it the request: otherRunning follows
    // with its answer, alone when none answered (this one then serves the requests
    // of later starts).
    void probe(const Request& request = {});
    // The first instance's answer to a later start's request: true when it follows
    // the engine handed over. Called on this object's thread; without one the
    // request only raises.
    void serveRequests(std::function<bool(const Request&)> take) { take_ = std::move(take); }

    static QByteArray requestLine(const Request& request);
    // A request line read back into request; false when it is none.
    static bool readRequestLine(const QByteArray& line, Request& request);

signals:
    // Another instance took the request; followed: it follows the engine handed over.
    void otherRunning(bool followed);
    void alone();

private:
    void becomeFirst();
    void serve(QLocalSocket* socket);
    void answered(bool followed);

    QString name_;
    QLocalSocket* probe_ = nullptr;
    QLocalServer* server_ = nullptr;
    bool decided_ = false;  // first, or another one runs
    bool finished_ = false; // otherRunning was emitted
    QByteArray answer_;
    std::function<bool(const Request&)> take_;
};

} // namespace lumara
