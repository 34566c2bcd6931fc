// Learning a device's address from its own telegrams: the FHZ interface programs
// started in configuration mode and the registration at them, the EnOcean
// gateway's teach-in mode, and the wait for a matching device event with the
// cancel window shown. One per editor; Release() takes the registrations and the
// teach-in mode back when the editor closes.
#pragma once

#include "config/peers/DeviceEvents.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace quintor {

struct DevEditServices;
class TLearnCancelF;

class AddressLearning {
public:
    // What a rule makes of one record.
    enum class Verdict {
        Next,     // not this one: the next record
        DropRest, // taken: the rest of the copy is dropped, the wait goes on
        End,      // taken: the wait ends
        EndAfterCopy // taken: the rest of the copy is walked, then the wait ends
    };
    using Rule = std::function<Verdict(const EventRecord&)>;

    AddressLearning(DevEditServices& services, QWidget* editor, QLabel* status);
    ~AddressLearning();

    // Starts Ambrel2 / Ambrel1 with "CFG" unless the engine runs in the central
    // or the program runs already.
    void StartConfigPrograms();
    // Registers at the FHZ interface programs ("10070" on 12000, "10071" on
    // 12001); true when one registration succeeded.
    bool ConnectFHZInterfaces();
    // Puts the EnOcean gateway into teach-in mode (with the editors' messages).
    bool ConnectEno(const QString& gateway);
    // Unregisters and ends the teach-in mode (when this editor set them up).
    void Release(const QString& enoGateway);

    // Waits for a record the rule takes, or "Abbruch". disabled: the widgets
    // switched off meanwhile. True when a rule ended the wait.
    bool Wait(const QString& prompt, const Rule& rule, const QList<QWidget*>& disabled);

    // The cancel window while a wait runs (tests press its button).
    TLearnCancelF* cancelWindow() const;

    bool ConfigConnect2000 = false;
    bool ConfigConnect1xxx = false;
    bool EnoConfig = false;
    bool TempConnectToFHZ2000 = false;
    bool TempConnectToFHZ1xxx = false;

private:
    void error(const QString& text);

    DevEditServices& services_;
    QPointer<QWidget> editor_;
    QPointer<QLabel> status_;
    TLearnCancelF* cancel_;
};

// The interface programs the editors started in configuration mode keep running
// after the editor closes; they end with the program (or here, for tests).
void EndConfigModePrograms();

} // namespace quintor
