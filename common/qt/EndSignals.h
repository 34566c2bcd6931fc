// SIGTERM and SIGINT (a session ending, kill, Ctrl-C) as a Qt signal on the
// thread that made this object: the handler only writes the signal's number to a
// socket pair, a QSocketNotifier reads it there, so the program ends as it
// chooses (settings written, children stopped) instead of being cut off.
// One object per process; its end puts the default handling back.
#pragma once

#include <QObject>

class QSocketNotifier;

class TEndSignals : public QObject {
    Q_OBJECT
public:
    explicit TEndSignals(QObject* parent = nullptr);
    ~TEndSignals() override;
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;

    // False when the socket pair could not be made (the default handling stays).
    bool installed() const { return notifier_ != nullptr; }

signals:
    // SIGTERM or SIGINT arrived; each one that arrives is reported.
    void endRequested(int signal);

private:
    void readSignals();

    QSocketNotifier* notifier_ = nullptr;
};
