// What the key editor makes of the device events it waits for (records of the
// hardware window, f2 the channel address, f3 the datapoint): learning a key's
// address from its press, and the end of a key registration. The fields are only
// compared and stored as address text.
#pragma once

#include <QString>

namespace quintor {

namespace hmkeys {

// PRESS_SHORT, PRESS_LONG and SEQUENCE_OK: the records that learning counts.
bool IsLearnedPress(const QString& datapoint);

enum class LearnStep {
    Skip,      // not a key press, or an address already written from this copy
    Same,      // the row's own address: beep, the wait ends
    TakeBlank, // the row was blank: write it, beep, walk on through the copy
    Ask        // the row holds another address: ask before writing
};
// current: the row's address when the wait began; written: what this wait wrote
// into the row so far (empty: nothing).
LearnStep LearnVerdict(const QString& datapoint, const QString& sender, const QString& current,
                       const QString& written);

enum class RegisterStep {
    Skip,          // someone else's event
    ConfigPending, // the registered key's device asks for its configuration key
    Registered     // the registered key was pressed
};
RegisterStep RegisterVerdict(const QString& datapoint, const QString& sender, const QString& registered);
// The sender belongs to the device of the registered channel address: both agree
// up to the registered address's ':' (false when it has none).
bool SameDevice(const QString& sender, const QString& registered);

// How a key registration ends once the gateway accepted it, by the module type.
enum class KeyRegistrationEnd {
    AtOnce,        // HmIP-MIO16-PCB: registered
    PressOnDevice, // HmIP-WRCD: the user finishes it at the device
    WaitForPress   // any other: wait for the key's own event
};
KeyRegistrationEnd KeyRegistrationKind(const QString& modTyp);

// The texts of the waits and their outcomes.
QString LearnPrompt();
QString LearnQuestion(const QString& sender);
// A key row that shows another channel: an address there would bind nothing of its own.
QString RowWithoutChannel(int row);
QString KeyRegisterPrompt();
QString ConfigPendingPrompt();
QString KeyRegistered();
QString PressOnDeviceText();
QString RegistrationRefused(const QString& gatewayAddress, int port);

} // namespace hmkeys

} // namespace quintor
