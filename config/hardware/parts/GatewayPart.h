// The hardware window's gateway part: the project's gateway list with the entry
// being edited (a new one keeps a Hue key registered meanwhile until its OK), the
// connection tests of the central and the gateways, the Hue bridge registration
// and the EnOcean gateways' learning mode (which starts the callback server).
// Below the widgets: the window tells it the list's pick, its results come as
// signals and what a person must read as message; its peer calls go through the
// window's THdwCalls.
#pragma once

#include "config/model/UserPrompts.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace quintor {

class ProjectModel;
struct HueAnswer;
class THdwCalls;
class THdwInterface;

// The type names the editor offers, in their order.
QStringList GatewayTypeTexts();
// The editor's port for a type offered (empty: none).
QString GatewayTypePort(const QString& typeText);
// The names a stored entry's type may show under, the first the editor offers
// first (an entry of type 20 as "Zeph-Box" or "Zentrale").
QStringList GatewayTypeNamesOf(int iType);
// The type is a CCU (its port panel shows) or a Hue bridge (its key panel shows).
bool GatewayTypeIsCcu(const QString& typeText);
bool GatewayTypeIsHue(const QString& typeText);

// A gateway entry as the editor holds it.
struct TGatewayEntry {
    QString name;
    QString description;
    QString address;
    QString typeText; // empty: no type chosen
    QString port;
};

// The list's current row and whether it is selected.
struct TListPick {
    int row = -1;
    bool selected = false;
};

class THdwGatewayPart : public QObject {
    Q_OBJECT
public:
    enum class Stored { Refused, Stored, BadPort };

    THdwGatewayPart(ProjectModel& model, THdwCalls& calls, QObject* parent = nullptr);

    // Where the window's list stands, asked whenever the part needs the entry chosen.
    void setPick(std::function<TListPick()> pick) { pick_ = std::move(pick); }
    // The entry chosen: the current row, selected.
    THdwInterface* selected() const;

    // A new entry is edited.
    void beginNew();
    // The chosen entry is edited; nothing (and "Kein Eintrag ausgewählt") when none is chosen.
    const THdwInterface* beginEdit();
    // The entry last begun is a new one (it stays so after its OK or Cancel).
    bool editingNew() const { return mode_ == Mode::New; }
    // The hint beside "Anmelden" for the entry edited.
    QString hueHint() const;
    // Stores the entry edited: refused without a name or under another entry's
    // name; a renamed one carries its name into the modules bound to it; a bad
    // port keeps the editor open (the rest is stored).
    Stored storeEntry(const TGatewayEntry& entry);
    // Removes the chosen entry; false (and "Kein Eintrag ausgewählt") when none is chosen.
    bool deleteEntry();
    // The Hue key of the entry edited (of the new one until its OK).
    QString hueKey() const;
    void setHueKey(const QString& key);
    // The chosen entry is an EnOcean gateway.
    bool chosenIsEnOcean() const;

    // The central's serial number at address: its answer or the failure, as message.
    void testCentral(const QString& address);
    // The chosen gateway (the only one when none is chosen) answers by its kind.
    void testGateway();
    // Asks the Hue bridge at host for a key: stored into the entry edited.
    void registerHue(const QString& host);
    // Tells every EnOcean gateway where to send its telegrams (the callback server
    // started first); each answer, or its silence, is a message naming it.
    void learnEnOcean();

signals:
    // The list of entries changed (rows may have moved).
    void entriesChanged();
    // The list has to choose row (a test of the only entry).
    void chooseRow(int row);
    void message(quintor::MessageKind kind, const QString& text);

private:
    enum class Mode { None, New, Edit };
    void testHueBridge(int index);
    void testLightifyGateway(int index);
    void hueKeyArrived(const HueAnswer& answer);

    ProjectModel& model_;
    THdwCalls& calls_;
    std::function<TListPick()> pick_;
    Mode mode_ = Mode::None;
    QString newEntryKey_;
};

} // namespace quintor
