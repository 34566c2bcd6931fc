#include "client/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace lumara {

namespace {

constexpr int kProbeMs = 500; // a running instance answers at once; none: we are the first

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

void SingleInstance::probe() {
    probe_ = new QLocalSocket(this);
    connect(probe_, &QLocalSocket::connected, this, [this] { probe_->write("raise\n"); });
    connect(probe_, &QLocalSocket::bytesWritten, this, [this] {
        if (decided_ || probe_->bytesToWrite() > 0) return;
        decided_ = true;
        probe_->disconnectFromServer();
        emit otherRunning();
    });
    connect(probe_, &QLocalSocket::errorOccurred, this, [this] { becomeFirst(); });
    QTimer::singleShot(kProbeMs, this, [this] { becomeFirst(); });
    probe_->connectToServer(name_);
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
            while (QLocalSocket* socket = server_->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                emit raiseRequested();
            }
        });
    }
    emit alone();
}

} // namespace lumara
