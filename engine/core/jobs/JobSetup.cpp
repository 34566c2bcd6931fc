// Filling job slots: the job statement's arguments, the SMS text, device requests.
#include <optional>

#include "common/ByteCode.h"
#include "common/TextUtils.h"
#include "engine/core/Records.h"
#include "engine/core/Tables.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/jobs/Jobs.h"
#include "engine/net/HttpsRequest.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/Expressions.h"
#include "engine/core/values/ValueSetter.h"

namespace {

using bytecode::Token;

// Also returned for a missing SMS recipient or message, a slot index out of range and a kind
// FillJobSlot does not handle.
constexpr int kMissingUrl = -9061;
constexpr int kNoSmsCode = -9062;
constexpr int kMissingName = -9051;
constexpr size_t kMinSmsCode = 10;
constexpr size_t kMaxSender = 11;
constexpr size_t kMaxSmsText = 320;

constexpr std::uint8_t Byte(Token t) {
    return static_cast<std::uint8_t>(t);
}

// The job statement's arguments in order: '(' a1 ',' a2 ... ')'.
class TJobArgs {
public:
    TJobArgs() { SkipParen(); }
    // Runs on each return of a setup function, early ones included, so the program counter moves
    // on to the end of the argument list even when arguments are left unread or an error code is
    // returned.
    ~TJobArgs() {
        if (PeekCode() == Byte(Token::Close))
            StepCode();
        else
            SkipToCloseParen();
    }
    // A copy would run the destructor a second time and move the program counter beyond this
    // statement's own list.
    TJobArgs(const TJobArgs&) = delete;
    TJobArgs& operator=(const TJobArgs&) = delete;

    // The next argument as a value of the wanted type (None: its own); none
    // when the list ended or the argument gives no value.
    std::optional<TRtValue> Value(TRtValueType wanted) {
        const std::uint8_t b = PeekCode();
        // Nothing is consumed here, so at ')' each further read also gives none and the destructor
        // still finds the ')'.
        if (b != Byte(Token::ExprOpen) && b != Byte(Token::Operand)) return std::nullopt;
        bool ok = false;
        TRtValue value = EvalExpression(wanted, ok);
        // Comes before the check of ok: an argument that gives no value must still take its comma
        // along, or the next read would start at the comma and find nothing.
        SkipComma();
        if (!ok) return std::nullopt;
        return value;
    }
    // The next argument as text.
    std::optional<std::string> Text() {
        std::optional<TRtValue> value = Value(TRtValueType::rvText);
        if (!value || !value->Text) return std::nullopt;
        return value->Text;
    }
    // The next argument as a result variable (01 08 <index>); -1 none.
    int ResultVar() {
        if (PeekCode() != Byte(Token::Operand)) return -1;
        const int index = ReadVarRef();
        SkipComma();
        return index;
    }

private:
    static void SkipComma() {
        if (PeekCode() == Byte(Token::Comma)) StepCode();
    }
};

TRtValue IntValue(int value) {
    return TRtValue::MakeInt(value);
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Works byte by byte, the upper and lower four bits each picking one hex digit: "+49 170" becomes
// "%2B49%20170".
std::string PercentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: 0xE4 gives the digits 14 and 4, so "%E4", while as a negative
    // char its shift would index before the table.
    for (unsigned char c : text) {
        if (IsUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

// Takes the text as one byte per character (0xE4 is one umlaut) and returns it ready for the URL.
// "A&B #1" first becomes "A B #1", then "A%2BB%2B%231".
std::string RewriteSmsText(const std::string& text) {
    std::string t = text;
    // Must come before the table below: run later, it would also blank the '%' of the escapes put
    // in there.
    for (char c : {'%', '&', '+', '\xA7'})
        StrReplaceCharInPlace(t, c, ' ');
    const std::pair<const char*, const char*> replacements[] = {
        {"#", "%23"},     {"\xE4", "ae"},  {"\xF6", "oe"},  {"\xFC", "ue"},  {"\xC4", "Ae"},
        {"\xD6", "Oe"},   {"\xDC", "Ue"},  {"\xDF", "ss"},  {" ", "%2B"},    {"!", "%21"},
        {"?", "%3F"},
    };
    for (const auto& [from, to] : replacements)
        t = CStrReplaceAll(t, from, to);
    t = EncodeRequestBreaks(t); // line breaks travel inside the URL
    if (t.size() > kMaxSmsText) t.resize(kMaxSmsText);
    return t;
}

// The text goes in as it is because RewriteSmsText has already escaped it; encoding it again would
// turn "%23" into "%2523".
std::string SmsUrl(const std::string& code, const std::string& to, const std::string& from,
                   const std::string& text) {
    return SmsGatewayAddress() + "/sms/SendSMS.php?smscode=" + PercentEncode(code) + "&to=" + PercentEncode(to) +
           "&from=" + PercentEncode(from) + "&text=" + text;
}

int setupHttpJob(TJobSlot& slot) {
    TJobArgs args;
    std::optional<std::string> url = args.Text();
    std::optional<TRtValue> port = args.Value(TRtValueType::rvInt);
    const int result = args.ResultVar();
    if (!url) return kMissingUrl;
    slot.A = TRtValue::MakeText(std::move(url));
    // A port that is not given is stored as 0.
    slot.B = IntValue(port ? port->Int() : 0);
    slot.C = IntValue(result);
    // With an HttpRequest, an origin other than 'C' leads JobLaneOf to the web lane.
    slot.Origin = 'H';
    slot.Second = ' ';
    return 0;
}

int setupSmsJob(TJobSlot& slot) {
    TJobArgs args;
    std::optional<std::string> to = args.Text();
    std::optional<std::string> text = args.Text();
    std::optional<std::string> from = args.Text();
    const int result = args.ResultVar();
    if (!from || from->empty()) from = "x";
    if (!to || !text) return kMissingUrl;
    // No job will run to report this failure, so the result variable gets the error text right
    // here; without such a variable only the return code tells of it.
    if (SmsCode.size() < kMinSmsCode) {
        if (TRtVariable* var = VariableAt(result))
            SetVarValue(var, TRtValue::MakeText("*ERROR - Kein SMS-Code"), ChangeSource::Program, 1,
                        ChangeOrigin::StateFile);
        return kNoSmsCode;
    }
    // Cut first, then joined with '-': "Haus Nord West" becomes "Haus Nord W" (11 characters) and
    // then "Haus-Nord-W".
    std::string sender = CStrLeft(*from, kMaxSender);
    StrReplaceCharInPlace(sender, ' ', '-');
    slot.A = TRtValue::MakeText(SmsUrl(SmsCode, *to, sender, RewriteSmsText(*text)));
    slot.B = IntValue(0);
    slot.C = IntValue(result);
    slot.Origin = 'S';
    slot.Second = ' ';
    return 0;
}

// Origin and Second keep what the slot's last job left in them; the lane does not depend on that,
// since JobLaneOf picks the central lane from the kind alone.
int setupSetSysVarJob(TJobSlot& slot) {
    TJobArgs args;
    std::optional<std::string> name = args.Text();
    std::optional<TRtValue> value = args.Value(TRtValueType::None);
    std::optional<std::string> host = args.Text();
    if (!name) return kMissingName;
    slot.A = TRtValue::MakeText(std::move(name));
    slot.B = value ? *value : TRtValue{};
    slot.C = TRtValue::MakeText(std::move(host));
    return 0;
}

int setupGetSysVarJob(TJobSlot& slot) {
    TJobArgs args;
    std::optional<std::string> name = args.Text();
    const int result = args.ResultVar();
    std::optional<std::string> host = args.Text();
    if (!name) return kMissingName;
    slot.A = TRtValue::MakeText(std::move(name));
    slot.B = IntValue(result);
    slot.C = TRtValue::MakeText(std::move(host));
    return 0;
}

// Either publishes the slot or frees it, so after a negative code from a setup function the caller
// has nothing to release.
int FillJobSlot(int slotIndex, int kind, TRtObject& owner) {
    if (slotIndex < 0 || slotIndex >= kJobSlotCount) return kMissingUrl;
    TJobSlot& slot = JobSlots[slotIndex];
    slot.Kind = kind;
    // Stays in place for a kind without a case, so that slot is freed below instead of being
    // published unfilled.
    int result = kMissingUrl;
    switch (static_cast<TJobKind>(kind)) {
    case TJobKind::HttpRequest:
        result = setupHttpJob(slot);
        break;
    case TJobKind::SendSms:
        result = setupSmsJob(slot);
        break;
    case TJobKind::SetCentralSysVar:
        result = setupSetSysVarJob(slot);
        break;
    case TJobKind::GetCentralSysVar:
        result = setupGetSysVarJob(slot);
        break;
    }
    if (result < 0) {
        FreeJobSlot(slotIndex);
        return result;
    }
    // The owner has to be in the slot before it is published: from then on a job thread may take
    // the slot at any moment and read it.
    SetJobOwner(slot, owner);
    PublishJobSlot(slotIndex);
    return 0;
}

bool queueDeviceHttpJob(int lastSlot, TRtObject& object, const std::string& url) {
    const int index = TakeJobSlot(lastSlot);
    if (index < 0) return false;
    TJobSlot& slot = JobSlots[index];
    slot.Kind = static_cast<int>(TJobKind::HttpRequest);
    slot.A = TRtValue::MakeText(url);
    slot.B = IntValue(80);
    slot.C = IntValue(0);
    // Set before PublishJobSlot, which derives the lane from it: HttpRequest with 'C' goes to
    // JobLaneDevice.
    slot.Origin = 'C';
    slot.Second = 'V';
    SetJobOwner(slot, object);
    PublishJobSlot(index);
    // Called after publishing, so a thread started here can find the job on its first pass; when
    // every lane already runs, the call returns at once.
    startJobThread();
    return true;
}
