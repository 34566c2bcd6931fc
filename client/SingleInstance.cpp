#include "client/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace lumara {

namespace {

constexpr int kProbeMs = 500;       // a running instance accepts at once; none: we are the first
constexpr int kAnswerMs = 3000;     // the running instance answers at once; later: taken as raised
constexpr int kMaxLine = 64 * 1024; // a request is two names
constexpr int kServeMs = 5000;      // a caller that sends no request by then is dropped

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

QByteArray SingleInstance::requestLine(const Request& request) {
    if (request.address.isEmpty() && request.engineFile.isEmpty()) return QByteArrayLiteral("raise\n");
    return QByteArrayLiteral("follow ") + QUrl::toPercentEncoding(request.address) + ' ' +
           QUrl::toPercentEncoding(request.engineFile) + '\n';
}

bool SingleInstance::readRequestLine(const QByteArray& line, Request& request) {
    QByteArray text = line; // the fields may be empty: only the line's end goes
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    request = {};
    if (text == "raise") return true;
    const QList<QByteArray> parts = text.split(' ');
    if (parts.size() != 3 || parts[0] != "follow") return false;
    request.address = QUrl::fromPercentEncoding(parts[1]);
    request.engineFile = QUrl::fromPercentEncoding(parts[2]);
    return true;
}

void SingleInstance::probe(const Request& request) {
    probe_ = new QLocalSocket(this);
    const QByteArray line = requestLine(request);
    connect(probe_, &QLocalSocket::connected, this, [this, line] {
        decided_ = true; // another instance runs: it answers, or it is taken as raised
        probe_->write(line);
        QTimer::singleShot(kAnswerMs, this, [this] { answered(false); });
    });
    connect(probe_, &QLocalSocket::readyRead, this, [this] {
        answer_ += probe_->readAll();
        if (answer_.contains('\n'))
            answered(answer_.startsWith("follow\n"));
        else if (answer_.size() > kMaxLine)
            answered(false);
    });
    // closed without an answer (an instance that only raises): raised
    connect(probe_, &QLocalSocket::disconnected, this, [this] { answered(answer_.startsWith("follow\n")); });
    connect(probe_, &QLocalSocket::errorOccurred, this, [this] {
        if (decided_)
            answered(answer_.startsWith("follow\n"));
        else
            becomeFirst();
    });
    QTimer::singleShot(kProbeMs, this, [this] { becomeFirst(); });
    probe_->connectToServer(name_);
}

void SingleInstance::answered(bool followed) {
    if (finished_) return;
    finished_ = true;
    probe_->abort();
    emit otherRunning(followed);
}

void SingleInstance::becomeFirst() {
    if (decided_) return;
    decided_ = true;
    probe_->abort();
    // no answer: a socket left by an instance that ended is removed
    QLocalServer::removeServer(name_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (server_->listen(name_)) {
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = server_->nextPendingConnection())
                serve(socket);
        });
    }
    emit alone();
}

void SingleInstance::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kServeMs, socket, [socket] { socket->abort(); });
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf('\n');
        if (end < 0) {
            if (buffer->size() > kMaxLine) socket->abort();
            return;
        }
        // one request a connection: what follows it is not read
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        Request request;
        const bool read = readRequestLine(buffer->left(end), request);
        const bool followed = read && take_ && take_(request);
        socket->write(followed ? "follow\n" : "same\n");
        socket->disconnectFromServer(); // after the answer is written
    });
}

} // namespace lumara
