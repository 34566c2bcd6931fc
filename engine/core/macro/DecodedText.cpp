// The text records of decoded programs: a text expression of constants and
// variables written to a text variable, as the byte code's value statement
// writes it (StatementsValue.cpp, EvalTextConcat in Expressions.cpp).
#include <atomic>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/macro/CodeView.h"
#include "engine/core/macro/DecodedProgram.h"
#include "engine/core/macro/DecodedRun.h"
#include "engine/core/macro/Expressions.h"
#include "engine/core/Records.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

using T = TRtValueType;

namespace {

// A double variable's text from the part's copy, made again where the value,
// the decimals or the decimal separator differ from the ones it was made of.
const std::string& DoubleText(TDecodedTextPart& part) {
    const TRtVariable& var = *part.Var;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(PayloadDouble(var.Value));
    const bool point = UseDecimalPoint.load(std::memory_order_relaxed);
    if (!part.Cached || part.Bits != bits || part.Decimals != var.Decimals || part.Point != point) {
        part.Text.clear();
        AppendVariableText(part.Text, var);
        part.Cached = true;
        part.Bits = bits;
        part.Decimals = var.Decimals;
        part.Point = point;
    }
    return part.Text;
}

} // namespace

namespace decoded {

int RunText(TDecodedProgram& form, const TDecodedRecord& r, TRtObject& program, int& pc, TValueLockHold& lock) {
    TRtVariable& var = *r.Var;
    if (var.Value.Type != T::rvText)
        return kRunFromByteCode;
    std::string& text = form.Text;
    text.clear();
    TDecodedTextPart* part = form.TextParts.data() + r.First;
    for (TDecodedTextPart* end = part + r.Count; part != end; ++part) {
        if (!part->Var)
            text += part->Text;
        else if (part->Var->Value.Type == T::rvDouble)
            text += DoubleText(*part);
        else
            AppendVariableText(text, *part->Var);
        if (text.size() > kMaxTextExpression)
            text.resize(kMaxTextExpression);
    }
    pc = r.End;
    if (StoreUnwatchedTextLocked(var, std::move(text)))
        return RunResult::GoOn;
    // A watched variable: through the setter, without the hold, with the
    // counter handed to the program as the byte code's statement hands it.
    const TRtValue value = TRtValue::MakeText(std::move(text));
    lock.Release();
    program.ProgramCounter = pc;
    SetVarValue(&var, value, ChangeSource::Program, 0, ChangeOrigin::Program);
    lock.Take();
    return RunResult::GoOn;
}

} // namespace decoded
