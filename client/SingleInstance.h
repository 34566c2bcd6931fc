// One running client per user: a second start asks the first to come to the front
// and ends. The probe runs on signals: the event loop runs while it waits.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace lumara {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    // Looks for a running instance: otherRunning follows when one took the request
    // to come to the front, alone when none answered (this one then serves the
    // requests of later starts).
    void probe();

signals:
    void otherRunning();
    void alone();
    void raiseRequested();

private:
    void becomeFirst();

    QString name_;
    QLocalSocket* probe_ = nullptr;
    QLocalServer* server_ = nullptr;
    bool decided_ = false;
};

} // namespace lumara
