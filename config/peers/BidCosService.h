// The BidCoS service stand-in: the program named in the settings (INITALL values
// BIDCOSPGM, a name in the program folder or an absolute path, and BIDCOSARGS, its
// arguments separated by blanks), started, watched and ended by this program as
// its own child (SIGTERM, SIGKILL 5 s later). One for the whole program, owned by
// the interface programs (InterfacePrograms.h).
#pragma once

#include <QObject>
#include <QString>

class TChildProgram;

namespace quintor {

// Running also while it is to start once the one stopped before has ended.
enum class TBidCosState { Running, Stopped, NotNamed };

class TBidCosService : public QObject {
    Q_OBJECT
public:
    explicit TBidCosService(QObject* parent = nullptr);

    // A stopped one counts as stopped at once: a start may follow without waiting.
    TBidCosState state() const;
    // False when none is named or it already runs.
    [[nodiscard]] bool start();
    // False when it does not run.
    [[nodiscard]] bool stop();

signals:
    // Started, ended or told to end.
    void stateChanged();

private:
    void ended();

    TChildProgram* program_;
    bool stopping_ = false;     // told to end, not ended yet
    bool startPending_ = false; // starts once the one stopping has ended
};

} // namespace quintor
