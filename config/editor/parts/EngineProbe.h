// The main window's engine probe: whether an engine answers for this program (the
// version request, code 10, at the engine's address on a peer call's worker), asked
// once per window. Below the widgets: the answer comes as the signal answered; the
// window shows it and starts the autostart.
#pragma once

#include <QObject>
#include <QString>

namespace quintor {

class ProjectModel;
class TPeerService;

class TEngineProbe : public QObject {
    Q_OBJECT
public:
    explicit TEngineProbe(ProjectModel& model, QObject* parent = nullptr);

    // Asks the engine, unless there is nothing to ask (no peer floor, the engine in
    // a central at another address than our own) or it was asked already: then
    // done holds at once and nothing is answered.
    void start(TPeerService* peers);
    // The probe answered, or there was nothing to ask.
    bool done() const { return done_; }

signals:
    // The engine's answer: result > 0 with its version when one runs (the library's
    // failure code when none answered). done holds from then on.
    void answered(int result, const QString& version);

private:
    void answer(int result, const QString& version);

    ProjectModel& model_;
    bool started_ = false;
    bool done_ = false;
};

} // namespace quintor
