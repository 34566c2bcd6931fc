/*
 * Applies a text of assignments to the engine's variables. setVariablesByText splits the text,
 * resolves each key through one name index made for the whole call, and hands the value to
 * SetField, which chooses between a text, a list item number, an object program and a blind stop.
 * EngineLock stays held (shared) over the whole loop, because the index and the variable pointers
 * are valid only under it.
 */
#include "engine/rpc/served/VariablesByText.h"
#include "common/DeviceCodes.h"

#include "common/NumberText.h"
#include "engine/core/Tables.h"
#include "engine/core/values/OutputValueQueue.h"
#include "engine/core/values/ValueSetter.h"
#include "engine/rpc/served/EngineReadGuard.h"
#include "engine/rpc/served/VariableLookup.h"

#include <mutex>
#include <shared_mutex>

namespace {

constexpr std::uint8_t kOriginByText = 8;
constexpr std::uint8_t kSourceListByText = 8;
constexpr int kStopChangeFlag = 16;

bool IsBlindCode(int devCode) {
    return devCode >= DevCode::Blind && devCode <= DevCode::LastBlind;
}

// A value quoted with '"' or '\': without its first and last characters.
bool Unquote(std::string& value) {
    if (value.empty() || (value.front() != '"' && value.front() != '\\')) return false;
    // The last character goes without being compared with the first, and a lone quote character
    // gives an empty value.
    value = value.size() < 2 ? std::string() : value.substr(1, value.size() - 2);
    return true;
}

void SetField(TRtVariable& var, const std::string& field) {
    std::string value = field;
    const bool quoted = Unquote(value);
    if (quoted || LockedValueType(var) != TRtValueType::rvListItem) {
        if (!value.empty())
            SetVarValue(&var, TRtValue::MakeText(std::move(value)), ChangeSource::Program, 0, kOriginByText);
        else if (IsOwnerValue(var))
            QueueObjectProgram(var.Owner->Index, 1);
        return;
    }
    if (value.empty() || value.front() != '*') {
        bool ok = false;
        const int number = CStrToIntOk(value, ok);
        // A value that is no number leaves the variable unchanged, yet the field counts as handled
        // and the loop goes on.
        if (ok)
            SetVarValue(&var, TRtValue::MakeInt(number, TRtValueType::rvListItem), kSourceListByText, 0,
                        kOriginByText);
        return;
    }
    if (value == "*s" && IsOwnerValue(var) && IsBlindCode(var.Owner->DevCode)) {
        std::lock_guard values(ValueLock);
        MarkObjectChanged(ChangeSource::Program, var.Owner, 1, kStopChangeFlag);
    }
}

} // namespace

int setVariablesByText(std::string_view text) {
    // Must stand before the guard: locals are destroyed in reverse order, so the deferral ends
    // only after EngineLock is released.
    TOutputDeferral deferral; // device output waits for the queue after the lock
    TTableReadGuard tables(EngineLock);
    const TVariableIndex index;
    int k = 0;
    for (const std::string& field : ListFields(text)) {
        // Counts from 1, so a miss in the first field answers -1 and not 0.
        ++k;
        const TKeyValueField assignment = SplitAssignment(field);
        TRtVariable* var = index.FindVariable(assignment.Key);
        if (!var) return -k;
        SetField(*var, assignment.Value);
    }
    return 1;
}
