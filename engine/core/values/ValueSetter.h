// The one setter for variable values and the propagation of a change.
//
// Every write of a variable's value goes through AssignVarValue or its short
// forms. The setter converts the value to the variable's type, limits list
// numbers, decides whether the value changed, stores it and then propagates
// the change: the owner is marked changed (ChangedList), programs are queued
// (ExecQueue), change times and the automatic reset are stamped, shutter runs
// are planned, the history is written and the app change texts are fed.
//
// Threads: the execution thread writes most values; the RPC server, the job
// and the polling sides write single values. The setter holds ValueLock while
// it stores and propagates one write, so concurrent writers never interleave;
// readers that may meet another thread's write take it too. The lock order
// and the rule against blocking under a lock are in Tables.h.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "common/BiasedMutex.h"
#include "engine/core/RtValue.h"

struct TRtObject;
struct TRtVariable;

// Change sources: who writes. 3 and above are requests from outside; a
// request's source is also its origin.
namespace ChangeSource {
inline constexpr std::uint8_t Silent = 0;       // store only, no propagation
inline constexpr std::uint8_t Program = 1;      // a program or an engine timer
inline constexpr std::uint8_t Device = 2;       // a device report
inline constexpr std::uint8_t RpcSet = 5;       // RPC set request
inline constexpr std::uint8_t RpcSetDevice = 6; // RPC set request treated as a device report
inline constexpr std::uint8_t Climate = 10;     // climate control
inline constexpr std::uint8_t FirstClient = 11; // visualisation client slot 1
inline constexpr std::uint8_t LastClient = 18;  // visualisation client slot 8
} // namespace ChangeSource

// Origins: what the history records beside a change.
namespace ChangeOrigin {
inline constexpr std::uint8_t Program = 1;
inline constexpr std::uint8_t Device = 2;
inline constexpr std::uint8_t MailFailure = 3; // also status reports of devices
inline constexpr std::uint8_t TimeTable = 4;
inline constexpr std::uint8_t Thermostat = 6;
inline constexpr std::uint8_t StateFile = 9;
inline constexpr std::uint8_t Climate = 10;
} // namespace ChangeOrigin

extern TBiasedMutex ValueLock;

// The setter. value is read only (its text stays the caller's). force makes
// the write count as a change even when the value is equal; noMark suppresses
// every MarkObjectChanged call (callers that mark the object themselves).
// Returns true when the value was stored as a change (changed or forced);
// nothing happens for a null variable.
bool AssignVarValue(TRtVariable* var, const TRtValue& value, std::uint8_t source, std::uint8_t force,
                    std::uint8_t origin, std::uint8_t noMark);
// The setter's fast path for a program's write (source and origin Program,
// no force), with ValueLock held by the caller: stores the value into a
// variable that nothing watches (no owner, or a further variable of its
// object without the change, history, app and output flags) and returns true.
// Returns false, with nothing done, for every other variable: the caller
// releases ValueLock and calls SetVarValue.
bool StoreUnwatchedLocked(TRtVariable& var, const TRtValue& value);
// StoreUnwatchedLocked for the sum of a numeric expression written to an int
// variable (truncated and saturated) or a double variable. False, with
// nothing done, for other types and watched variables.
bool StoreUnwatchedSumLocked(TRtVariable& var, double sum);
// Stores n into an int value; an attached text is dropped where n differs
// and kept where it does not. The payload's other bytes stay 0, as SetInt
// leaves them. The caller holds ValueLock and has checked that nothing
// watches the variable.
inline void StoreIntPayload(TRtValue& present, std::int32_t n) {
    if (present.Text) [[unlikely]] {
        std::int32_t old;
        std::memcpy(&old, present.Payload.data(), sizeof old);
        if (n == old)
            return;
        present.Text.reset();
    }
    std::array<std::uint8_t, 8> payload{};
    std::memcpy(payload.data(), &n, sizeof n);
    present.Payload = payload;
}
// StoreUnwatchedLocked for an int written to an int variable. False, with
// nothing done, for other types and watched variables.
bool StoreUnwatchedIntLocked(TRtVariable& var, std::int32_t n);
// StoreUnwatchedLocked for a text written to a text variable: text is moved
// in when it differs. False, with nothing done (text untouched), for other
// types and watched variables.
bool StoreUnwatchedTextLocked(TRtVariable& var, std::string&& text);
// AssignVarValue with noMark 0.
bool SetVarValue(TRtVariable* var, const TRtValue& value, std::uint8_t source, std::uint8_t force,
                 std::uint8_t origin);
// AssignVarValue with origin = source and noMark 0.
bool SetVarValueBySource(TRtVariable* var, const TRtValue& value, std::uint8_t source, std::uint8_t force);

// ORs flags into the object's change flags, appends (object, source) to
// ChangedList unless the object is already in it, sets the output-pending flag
// for device writes from outside and, with flags bit 0, the value-changed flag
// and the program run of EX= bit 1. False for no object or a full list.
bool MarkObjectChanged(std::uint8_t source, TRtObject* object, std::uint8_t forceOutput, int flags);

// Appends the object's program to ExecQueue unless it is queued already. A
// restart makes a suspended program start from its beginning. False when the
// queue is full, the index is invalid or ExecQueueBusy stays taken.
bool QueueObjectProgram(int objectIndex, std::uint8_t restart);

// The app change entry of the variable's present value ("name=...%06"); empty
// when the variable has no text form.
std::string BuildAppChangeEntry(const TRtVariable& var);

// Hands a ready app change entry to the services' AppendAppChange (under
// ValueLock).
void PassAppChangeEntry(const std::string& entry);
