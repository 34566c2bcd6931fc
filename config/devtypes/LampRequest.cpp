#include "config/devtypes/LampRequest.h"

#include "common/qt/PeerCall.h"
#include "config/peers/TcpExchange.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace quintor {

namespace {

using std::chrono::milliseconds;

// What a worker step may take beyond its own bounds before it is given up.
constexpr int kMarginMs = 5000;

} // namespace

TLampRequest::TLampRequest(QObject* parent) : QObject(parent), call_(new TPeerCall(this)) {}

TLampRequest::~TLampRequest() = default;

void TLampRequest::start(const QString& host, int port, const QByteArray& request, const Pacing& pacing) {
    tcp_ = std::make_shared<TcpExchange>();
    request_ = request;
    pacing_ = pacing;
    disconnect(call_, nullptr, this, nullptr);
    connect(call_, &TPeerCall::finished, this, [this](const TPeerCallResult& result) {
        if (result.TimedOut || !result.Value.toBool()) {
            tcp_.reset();
            emit refused();
            return;
        }
        QTimer::singleShot(std::max(pacing_.beforeRequestMs, 0), this, &TLampRequest::send);
    });
    run([tcp = tcp_, host, port, ms = pacing.connectMs] { return QVariant(tcp->connectTo(host, port, ms)); },
        milliseconds(pacing.connectMs + kMarginMs));
}

void TLampRequest::send() {
    disconnect(call_, nullptr, this, nullptr);
    connect(call_, &TPeerCall::finished, this, [this](const TPeerCallResult&) {
        QTimer::singleShot(std::max(pacing_.firstPauseMs, 0), this, &TLampRequest::read);
    });
    run([tcp = tcp_, request = request_] { return QVariant(tcp->write(request)); },
        milliseconds(3000 + kMarginMs));
}

void TLampRequest::read() {
    // The time for the first data counts from the request on, the pause included.
    const int firstData = std::max(pacing_.timeoutMs - pacing_.firstPauseMs, 0);
    disconnect(call_, nullptr, this, nullptr);
    connect(call_, &TPeerCall::finished, this, [this](const TPeerCallResult& result) {
        tcp_.reset();
        emit replied(result.TimedOut ? QByteArray() : result.Value.toByteArray());
    });
    run(
        [tcp = tcp_, settle = pacing_.settleMs, firstData] {
            QByteArray reply = tcp->readReply(settle, firstData);
            tcp->disconnect();
            return QVariant(reply.left(kMaxReply));
        },
        milliseconds(firstData + pacing_.settleMs + kMarginMs));
}

// A step that cannot start (a call of the request still running) ends the
// request as refused, after this call has returned.
void TLampRequest::run(std::function<QVariant()> step, std::chrono::milliseconds deadline) {
    if (call_->start(std::move(step), deadline)) return;
    disconnect(call_, nullptr, this, nullptr);
    QTimer::singleShot(0, this, [this] {
        tcp_.reset();
        emit refused();
    });
}

} // namespace quintor
