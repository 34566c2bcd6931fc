// One request to a lamp gateway and its reply over TcpExchange, its blocking
// steps on a worker (peer calls) and its pauses as timers: connect, a pause,
// the request, a pause, then the reply. One request per object; deleting it
// drops whatever is under way (no signal follows).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>

class TPeerCall;

namespace quintor {

class TcpExchange;

class TLampRequest : public QObject {
    Q_OBJECT
public:
    struct Pacing {
        int connectMs = 3000;      // the connect's time
        int beforeRequestMs = 100; // pause after the connect
        int firstPauseMs = 0;      // pause after the request, before the reply is read
        int timeoutMs = 0;         // from the request on: time for the first data
        int settleMs = 0;          // then the reply ends after this much silence
    };
    // The longest reply taken (the rest is dropped).
    static constexpr qsizetype kMaxReply = 65535;

    explicit TLampRequest(QObject* parent = nullptr);
    ~TLampRequest() override;

    void start(const QString& host, int port, const QByteArray& request, const Pacing& pacing);

signals:
    // No connection within the connect's time.
    void refused();
    // The reply (empty when nothing came in time).
    void replied(const QByteArray& reply);

private:
    void send();
    void read();
    void run(std::function<QVariant()> step, std::chrono::milliseconds deadline);

    TPeerCall* call_;
    std::shared_ptr<TcpExchange> tcp_;
    QByteArray request_;
    Pacing pacing_;
};

} // namespace quintor
