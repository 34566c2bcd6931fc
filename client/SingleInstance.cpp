#include "client/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace lumara {

namespace {

constexpr int kProbeMs = 500;       // a running instance accepts at once; none: we are the first
constexpr int kAnswerMs = 5000;     // the running instance answers at once (or says it asks)
constexpr int kAskedMs = 120000;    // its user answers its question by then; later: refused
constexpr int kMaxLine = 64 * 1024; // a request is two names
constexpr int kServeMs = 5000;      // a caller that sends no request by then is dropped

QString noAnswerText() {
    return QStringLiteral("der laufende Lumara hat nicht geantwortet");
}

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

QByteArray SingleInstance::answerLine(const Answer& answer) {
    if (answer.code == kFollows) return QByteArrayLiteral("follow\n");
    if (answer.code == kRefused)
        return QByteArrayLiteral("refused ") + QUrl::toPercentEncoding(answer.reason) + '\n';
    return QByteArrayLiteral("same\n");
}

bool SingleInstance::readAnswerLine(const QByteArray& line, Answer& answer) {
    QByteArray text = line;
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    answer = {};
    if (text == "follow") {
        answer.code = kFollows;
        return true;
    }
    if (text == "same") return true;
    if (text == "refused" || text.startsWith("refused ")) {
        answer.code = kRefused;
        answer.reason = QUrl::fromPercentEncoding(text.mid(8));
        return true;
    }
    return false;
}

void SingleInstance::probe(const Request& request) {
    probe_ = new QLocalSocket(this);
    answerTimer_ = new QTimer(this);
    answerTimer_->setSingleShot(true);
    connect(answerTimer_, &QTimer::timeout, this, [this] { answered({kRefused, noAnswerText()}); });
    const QByteArray line = requestLine(request);
    connect(probe_, &QLocalSocket::connected, this, [this, line] {
        decided_ = true; // another instance runs: it answers, or it is taken as refusing
        probe_->write(line);
        answerTimer_->start(kAnswerMs);
    });
    connect(probe_, &QLocalSocket::readyRead, this, &SingleInstance::readAnswer);
    // closed without an answer: not handed over
    connect(probe_, &QLocalSocket::disconnected, this, [this] {
        readAnswer();
        answered({kRefused, noAnswerText()});
    });
    connect(probe_, &QLocalSocket::errorOccurred, this, [this] {
        if (decided_)
            answered({kRefused, noAnswerText()});
        else
            becomeFirst();
    });
    QTimer::singleShot(kProbeMs, this, [this] { becomeFirst(); });
    probe_->connectToServer(name_);
}

void SingleInstance::readAnswer() {
    if (finished_) return;
    answer_ += probe_->readAll();
    qsizetype end;
    while ((end = answer_.indexOf('\n')) >= 0) {
        const QByteArray line = answer_.left(end + 1);
        answer_.remove(0, end + 1);
        if (line.trimmed() == "asking") {
            answerTimer_->start(kAskedMs); // its user decides
            continue;
        }
        Answer answer;
        if (!readAnswerLine(line, answer)) answer = {kRefused, noAnswerText()};
        answered(answer);
        return;
    }
    if (answer_.size() > kMaxLine) answered({kRefused, noAnswerText()});
}

void SingleInstance::answered(const Answer& answer) {
    if (finished_) return;
    finished_ = true;
    answerTimer_->stop();
    probe_->abort();
    emit otherRunning(answer.code, answer.reason);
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
    auto* drop = new QTimer(socket);
    drop->setSingleShot(true);
    connect(drop, &QTimer::timeout, socket, [socket] { socket->abort(); });
    drop->start(kServeMs);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, drop] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf('\n');
        if (end < 0) {
            if (buffer->size() > kMaxLine) socket->abort();
            return;
        }
        // one request a connection: what follows it is not read
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        Request request;
        if (!readRequestLine(buffer->left(end), request) || !take_) {
            socket->write(answerLine({}));
            socket->disconnectFromServer();
            return;
        }
        auto answeredYet = std::make_shared<bool>(false);
        Reply reply = [guarded = QPointer<QLocalSocket>(socket), answeredYet](const Answer& answer) {
            if (*answeredYet) return;
            *answeredYet = true;
            if (!guarded) return; // the later start gave up
            guarded->write(answerLine(answer));
            guarded->disconnectFromServer(); // after the answer is written
        };
        take_(request, reply);
        if (!*answeredYet) {
            // its user is asked: the later start waits a while longer
            socket->write("asking\n");
            drop->start(kAskedMs);
        }
    });
}

} // namespace lumara
