// The engine's sign-on reply and view list as the client reads them.
#pragma once

#include "client/model/ClientTypes.h"

#include <QString>

#include <memory>
#include <vector>

namespace lumara {

struct SignOnReply {
    bool noFreeSlot = false; // the reply "-1"
    QString slotText;        // field 1 as sent
    int slot = -1;           // field 1 as a number, -1 when it is none
    QString PgmName, PgmDate;
    std::vector<TUsers> users;
    QString challenge; // the text after "@CHL:", empty without users
};

// Reads a reply of command 1001. User entries are "User=name;<password field>;rights";
// the password field is not read.
SignOnReply ParseSignOnReply(const QString& reply);

// Why the engine refused a sign-on with "*A": the own address the client named
// (its setting) is not the one the engine sees it come from. seen: this computer's
// address towards the engine, empty when unknown; when it equals the own address a
// router or container between translates it, and the engine's view is unknown here.
QString OwnAddressRefusedText(const QString& own, const QString& seen);
// The engine has no client slot left (or none the client accepts).
QString TooManyClientsText();
// The engine checked none of the tries made for one password (it is busy
// refusing guesses): no wrong password, the person may try again.
QString NotCheckedText();
// The seconds an unchecked user check ("*R:seconds") says the engine holds the
// name's proofs back; 0 when it says none.
int NotCheckedWaitSeconds(const QString& reply);
// "Anmeldung in N s wieder möglich": the wait the engine told.
QString SignOnWaitText(int seconds);
// The user's other clients hold as many slots as the engine gives one user.
QString UserSlotsFullText(const QString& user);
// The user holds fewer, but the slots left are kept for users who signed on
// lately ("*K"): she waits until a device signs off.
QString SlotsKeptText();

// A right user check's reply: the rights, and the device token the engine gave
// with them ("@DTK:<32 hex digits>#rights"); an empty token when it gave none.
struct UserCheckReply {
    QString rights;
    QString deviceToken;
};
UserCheckReply ParseUserCheckReply(const QString& reply);
// What a user check adds to "slot;name;proof": it reads the engine's wait ("W"),
// the slots kept for others ("K") and device tokens ("T"), and gives the device
// token it holds (empty: none).
QString UserCheckFields(const QString& deviceToken);

// A view name's rights in a user's rights text: false when the view is not listed;
// inputOK false for ":0".
bool ViewAllowed(const QString& rights, const QString& viewName, bool& inputOK);

struct ViewListResult {
    bool ok = false;           // false: the object count was no integer, the old list stays
    bool missingCount = false; // no "(": "Update der Dravix erforderlich"
    std::vector<TViewInfo> views;
};

// Reads a reply of command 1000 for the signed-on user (null: no user check) and
// adds the all-objects view when asked for or when no view is listed.
ViewListResult ParseViewList(const QString& reply, const TUsers* user, bool usersExist, bool showAllObjects);

// The list text of a view entry: "Alle Objekte" for the all-objects view.
QString ViewListText(const TViewInfo& view);

// The program name as a file name: empty when it holds '/', '\', ".." or control
// characters, or is empty.
QString SafeFileName(const QString& name);

} // namespace lumara
