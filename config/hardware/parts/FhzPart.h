// The hardware window's FHZ part: the project's FHZ interfaces (at most three, an
// FHZ2000 first) with the entry being edited and its FHT code, the interface
// programs' states (the FHZ2000 program's interface count, polled every 5 s
// while fewer answer than the project has) and the BidCoS service's control.
// Below the widgets: its results come as signals, what a person must read as
// message; its peer calls go through the window's THdwCalls.
#pragma once

#include "config/model/UserPrompts.h"
#include "config/peers/FhzProgram.h"

#include <QObject>
#include <QString>

class QTimer;

namespace quintor {

class ProjectModel;
struct ProgramSettings;
class TInterfacePrograms;
class THdwCalls;
class THdwInterface;

// An FHZ entry as the editor holds it: its name, address, type (0 FHZ2000,
// 1 FHZ1xxxPC, 2 FHZ1300WLAN) and FHT code; row is the entry edited.
struct TFhzEntry {
    QString name;
    QString address;
    int type = 0;
    int fhtCode = 0;
    int row = -1;
};

// The address as typed, in capitals; a COM port (type 1) named "COMn" ("ttyS0"
// becomes "COMS0").
QString FhzAddressTyped(const QString& text, int type);

class THdwFhzPart : public QObject {
    Q_OBJECT
public:
    THdwFhzPart(ProjectModel& model, ProgramSettings& settings, TInterfacePrograms& programs,
                THdwCalls& calls, QObject* parent = nullptr);

    // The list has room for one more entry (three at most).
    bool canAdd() const;
    // An entry other than row is an FHZ1xxxPC (there is one at most).
    bool has1xxxBesides(int row) const;
    // A new entry is edited; false when the list is full.
    bool beginNew();
    // The entry at row is edited; nothing (and "Kein Eintrag ausgewählt") when
    // there is none.
    const THdwInterface* beginEdit(int row);
    // The entry at row, unless an FHZ2000, has its FHT code read from the FHZ1xxx
    // program (started first when none is there): fhtCodeRead follows.
    void askFhtCode(int row);
    // The editing ends without storing.
    void endEdit();
    bool editing() const { return editing_; }
    // Stores the entry edited (a changed FHT code is sent to the FHZ1xxx program;
    // a rename takes the modules and channels bound to it along), puts an FHZ2000
    // first, counts the interfaces and starts the programs the project needs.
    // False, with the reason as message and the entry still edited, when another
    // interface has the name.
    bool storeEntry(const TFhzEntry& entry);
    // Removes the entry at row; false (and "Kein Eintrag ausgewählt") when there is none.
    bool deleteEntry(int row);
    // At the window's close: counts the interfaces and binds the FS20 channels to
    // the entries listed (a missing one to the first, with a message).
    void closeEntries();

    // Starts or stops an interface program (a start that cannot be made says why).
    void start(TFhzProgram which);
    void stop(TFhzProgram which);
    void startForProject();
    // Asks whether the programs run: fhz2000State, fhz1xxxState follow.
    void lookAtFhz2000();
    void lookAtFhz1xxx();
    // The FHZ2000 poll follows the central: off while the engine runs in the
    // central, on in PC mode when the project has FHZ2000 interfaces.
    void followCentral(bool engineInCentral);
    void stopPolling();
    // "IFCOUNT" at the engine's FHZ2000 program: how many are signed on, as message.
    void testFhz2000();

    bool bidCosRunning() const;
    // Starts the BidCoS service (bidCosState follows; a failure is a warning).
    bool startBidCos();
    void stopBidCos();
    // Starts it unless it runs, a start that fails shown only as its state.
    void keepBidCosRunning();
    // Starts the BidCoS configuration program (with a reminder while the service runs).
    void openBidCosConfig(bool serviceRunning);

signals:
    // The FHZ2000 program runs (with the number of its interfaces, 0: none or
    // unknown) or not.
    void fhz2000State(bool runs, int interfaces);
    void fhz1xxxState(bool runs);
    void bidCosState(bool running);
    // The FHT code read for the entry edited.
    void fhtCodeRead(int code);
    // The list of entries changed.
    void entriesChanged();
    void message(quintor::MessageKind kind, const QString& text);

private:
    void reassignInterfaces();

    ProjectModel& model_;
    ProgramSettings& settings_;
    TInterfacePrograms& programs_;
    THdwCalls& calls_;
    QTimer* poll_;
    bool editing_ = false;
    bool newEntry_ = false;
    // The FHT code as read: only a changed one is sent.
    int fhtCodeRead_ = 0;
};

} // namespace quintor
