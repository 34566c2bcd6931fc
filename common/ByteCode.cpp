/*
 * Describes the byte code in constant tables, whose rows tie a code to its text name and, for
 * controls, jobs and functions, to the layout of the arguments. The layouts are built at compile
 * time by none, bare and list. The find functions walk a table through findIn, by code or by name,
 * and give null when no row matches, so callers must check. Rows live as long as the program, and
 * the pointers and spans handed out stay valid with them. The two factories at the end build
 * errors that carry a position in the bytes or in the text.
 */
#include "common/ByteCode.h"

#include <algorithm>

namespace bytecode {

namespace {

using K = ArgKind;

// The defaults of ArgLayout are the empty layout; bare() starts from the same state and counts up
// from there.
constexpr ArgLayout none() {
    return {};
}

// Arguments that follow each other without a list, all of them required. A separator listed as a
// kind counts too: the row of SetDatapoint has four kinds, K::Comma among them, so count and
// required are both 4. Since the tables are constexpr, a row with more kinds than l.kinds has room
// for does not compile.
constexpr ArgLayout bare(std::initializer_list<ArgKind> kinds) {
    ArgLayout l;
    for (ArgKind k : kinds)
        l.kinds[l.count++] = k;
    l.required = l.count;
    return l;
}

// Arguments in a list, of which the first `required` must be there and the rest may be left off
// from the end. For list(2, {Value, Value, Value}) count is 3 and required 2, so two or three
// arguments fit. Keep required at most the number of kinds.
constexpr ArgLayout list(uint8_t required, std::initializer_list<ArgKind> kinds) {
    ArgLayout l = bare(kinds);
    l.list = true;
    // Must come after bare(), which made every argument required.
    l.required = required;
    return l;
}

// Single text or number arguments of statements stand without parentheses (the readers only
// step over optional ones); several arguments form a list.
constexpr ControlInfo kControls[] = {
    {Control::Jump, "jump", bare({K::Target})},
    {Control::Call, "call", bare({K::Ref})},
    {Control::Start, "start", bare({K::Ref})}, // always with the optional 08
    {Control::End, "end", none()},
    {Control::If, "if", bare({K::Condition})}, // the byte after the code is 00
    {Control::JumpRelative, "jumprel", bare({K::Target})},
    {Control::Wait, "wait", bare({K::Value})},
    {Control::AutoStartOff, "disable", bare({K::Ref})},
    {Control::AutoStartOn, "enable", bare({K::Ref})},
    {Control::Hide, "hide", bare({K::Ref})},
    {Control::Show, "show", bare({K::Ref})},
    {Control::ClearChanged, "clearchanged", bare({K::Ref})},
    {Control::StampNow, "stamp", bare({K::ValueRef})},
    {Control::TimeTable, "timetable", bare({K::Ref})},
    {Control::Resend, "resend", bare({K::Ref})},
    {Control::ReadBack, "readback", bare({K::Ref})},
    {Control::Poll, "poll", bare({K::Ref})},
    {Control::SendStop, "sendstop", bare({K::Ref})},
    {Control::StopWait, "stopwait", bare({K::Ref})},
    // object, datapoint name, one 2C, value
    {Control::SetDatapoint, "setdatapoint", bare({K::Ref, K::Value, K::Comma, K::Value})},
    {Control::ClientPlay, "play", bare({K::Value})},
    {Control::ClientLaunch, "launch", bare({K::Value})},
    {Control::ClientSay, "say", bare({K::Value})},
    {Control::SetByClass, "setall", list(3, {K::Value, K::Value, K::Value})},
    {Control::EngineCommand, "command", bare({K::Value})},
    {Control::Mail, "mail", list(3, {K::Value, K::Value, K::Value, K::Value})},
    {Control::MailAlt, "mailalt", list(3, {K::Value, K::Value, K::Value, K::Value})},
    {Control::WriteLine, "writeline", list(3, {K::Value, K::Value, K::Value})},
    {Control::DeleteFile, "deletefile", bare({K::Value})},
    {Control::CloseFile, "closefile", none()},
    {Control::ReadValues, "readvalues", bare({K::Value})},
    {Control::Exec, "exec", bare({K::Value})},
    {Control::SendChannels, "sendchannels", bare({K::Ref})},
    {Control::ClearChannels, "clearchannels", bare({K::Ref})},
    // the value follows the reference directly
    {Control::SetPoint, "setpoint", bare({K::Ref, K::Value})},
    {Control::SeasonDefaults, "seasondefaults", none()},
    {Control::SaveState, "savestate", none()},
    {Control::DeadBand, "deadband", list(2, {K::Value, K::Value})},
};

// Optional arguments can only stand at the end, so the place of the result variable matters: in
// http and sms it is last and may be missing, in getsysvar it is second and required, with the
// host as the optional third. Sms takes one to four arguments.
constexpr JobInfo kJobs[] = {
    {Job::Http, "http", list(2, {K::Value, K::Value, K::ResultVar})},         // url, port[, result]
    {Job::Sms, "sms", list(1, {K::Value, K::Value, K::Value, K::ResultVar})}, // to[, text[, from[, result]]]
    {Job::SetSysVar, "setsysvar", list(2, {K::Value, K::Value, K::Value})},   // name, value[, host]
    {Job::GetSysVar, "getsysvar", list(2, {K::Value, K::ResultVar, K::Value})}, // name, result[, host]
};

// Functions with arguments take them as a list, except the reference functions (the reference
// brings its own parentheses) and random (an expression, or 01 and a value reference).
constexpr FunctionInfo kFunctions[] = {
    {Function::Tick, "tick", none()},
    {Function::Time, "time", none()},
    {Function::Today, "today", none()},
    {Function::Day, "day", none()},
    {Function::Month, "month", none()},
    {Function::Year, "year", none()},
    {Function::Hour, "hour", none()},
    {Function::Minute, "minute", none()},
    {Function::Second, "second", none()},
    {Function::Weekday, "weekday", none()},
    {Function::YearDay, "yearday", none()},
    {Function::Now, "now", none()},
    {Function::ChangeAge, "changeage", bare({K::Ref})},
    {Function::Age, "age", bare({K::ValueRef})},
    {Function::Random, "random", bare({K::RandomTime})},
    {Function::Holiday, "holiday", none()},
    {Function::Origin, "origin", bare({K::Ref})},
    {Function::DewPoint, "dewpoint", list(2, {K::Value, K::Value})},
    {Function::Sunrise, "sunrise", none()},
    {Function::Sunset, "sunset", none()},
    {Function::NoValue, "novalue", none()},
    {Function::Pos, "pos", list(2, {K::Value, K::Value})},
    {Function::Len, "len", list(1, {K::Value})},
    {Function::Left, "left", list(2, {K::Value, K::Value})},
    {Function::Right, "right", list(2, {K::Value, K::Value})},
    {Function::Mid, "mid", list(2, {K::Value, K::Value, K::Value})},
    {Function::Field, "field", list(2, {K::Value, K::Value, K::Value})},
    {Function::Extract, "extract", list(2, {K::Value, K::Value, K::Value})},
    {Function::Upper, "upper", list(1, {K::Value})},
    {Function::Lower, "lower", list(1, {K::Value})},
    {Function::Replace, "replace", list(2, {K::Value, K::Value, K::Value})},
    {Function::MailResult, "mailresult", list(1, {K::Value})},
    {Function::Name, "name", bare({K::Ref})},
    {Function::Description, "description", bare({K::Ref})},
    {Function::Changed, "changed", bare({K::Ref})},
    {Function::AutoStart, "autostart", bare({K::Ref})},
    {Function::FileExists, "fileexists", list(1, {K::Value})},
    {Function::LowBattery, "lowbattery", bare({K::Ref})},
    {Function::CommError, "commerror", bare({K::Ref})},
    {Function::Open, "open", list(1, {K::Value})},
};

// The last field is true for TrueFor and Set alone. This table has a lookup by byte but none by
// name.
constexpr ValueOpInfo kValueOps[] = {
    {ValueOp::False, "false", false}, {ValueOp::True, "true", false}, {ValueOp::TrueFor, "true for", true},
    {ValueOp::Last, "last", false},   {ValueOp::Next, "next", false}, {ValueOp::Own, "own", false},
    {ValueOp::Set, "", true},
};

// Names are compared whole, so "<" never matches the row of "<=" and the order of the rows does
// not matter.
constexpr CondInfo kConds[] = {
    {Cond::Open, "("},          {Cond::Close, ")"},         {Cond::Not, "not"},
    {Cond::And, "and"},         {Cond::Or, "or"},           {Cond::Equal, "=="},
    {Cond::NotEqual, "!="},     {Cond::Less, "<"},          {Cond::LessEqual, "<="},
    {Cond::Greater, ">"},       {Cond::GreaterEqual, ">="}, {Cond::Pattern, "like"},
    {Cond::Weekday, "daymask"}, {Cond::IsFalse, "isfalse"}, {Cond::IsTrue, "istrue"},
    {Cond::Between, "between"}, {Cond::IsLast, "islast"},
};

// Found by the letter byte or by name; a new row needs both to be unique in this table.
constexpr MathInfo kMath[] = {
    {Math::Sin, "sin"}, {Math::ASin, "asin"}, {Math::Cos, "cos"},   {Math::ACos, "acos"},
    {Math::Tan, "tan"}, {Math::ATan, "atan"}, {Math::Sqrt, "sqrt"}, {Math::Ln, "ln"},
    {Math::Exp, "exp"}, {Math::Log, "log"},   {Math::Abs, "abs"},   {Math::Zero, "zero"},
};

// A linear search in which the first match wins, so a second row with the same code or name would
// never be found. The pointer leads into the table itself, not to a copy. T is deduced from a
// span, which is why callers pass controlTable() and the like: the plain array would not deduce.
template <typename T, typename Pred> const T* findIn(std::span<const T> table, Pred pred) {
    auto it = std::find_if(table.begin(), table.end(), pred);
    return it == table.end() ? nullptr : &*it;
}

} // namespace

// A view of the static array, with its length, for callers that walk all rows; nothing is copied.
std::span<const ControlInfo> controlTable() {
    return kControls;
}
std::span<const JobInfo> jobTable() {
    return kJobs;
}
std::span<const FunctionInfo> functionTable() {
    return kFunctions;
}
std::span<const ValueOpInfo> valueOpTable() {
    return kValueOps;
}
std::span<const CondInfo> condTable() {
    return kConds;
}
std::span<const MathInfo> mathTable() {
    return kMath;
}

// Compares as bytes, so a byte read from a program can be passed unchecked: one that is no control
// gives null. The byte does not tell which table it belongs to; the caller has to choose
// findControl, findJob or another by context.
const ControlInfo* findControl(uint8_t code) {
    return findIn(controlTable(), [&](const ControlInfo& i) { return uint8_t(i.code) == code; });
}
// Exact and case-sensitive: "jump" finds its row, "Jump" does not.
const ControlInfo* findControl(std::string_view name) {
    return findIn(controlTable(), [&](const ControlInfo& i) { return i.name == name; });
}
const JobInfo* findJob(uint8_t kind) {
    return findIn(jobTable(), [&](const JobInfo& i) { return uint8_t(i.kind) == kind; });
}
const JobInfo* findJob(std::string_view name) {
    return findIn(jobTable(), [&](const JobInfo& i) { return i.name == name; });
}
// The one search by full id; the three-byte overload ends here too.
const FunctionInfo* findFunction(Function id) {
    return findIn(functionTable(), [&](const FunctionInfo& i) { return i.id == id; });
}
// A function is identified by three bytes together. functionId packs them into the id that the
// rows carry, so the same code in another kind or group is a different function, or none.
const FunctionInfo* findFunction(uint8_t kind, uint8_t group, uint8_t code) {
    return findFunction(Function(functionId(OperandKind(kind), group, code)));
}
const FunctionInfo* findFunction(std::string_view name) {
    return findIn(functionTable(), [&](const FunctionInfo& i) { return i.name == name; });
}
// Returns the row for an operation byte; the flag in it is the caller's to evaluate.
const ValueOpInfo* findValueOp(uint8_t op) {
    return findIn(valueOpTable(), [&](const ValueOpInfo& i) { return uint8_t(i.op) == op; });
}
const CondInfo* findCond(uint8_t token) {
    return findIn(condTable(), [&](const CondInfo& i) { return uint8_t(i.token) == token; });
}
const CondInfo* findCond(std::string_view name) {
    return findIn(condTable(), [&](const CondInfo& i) { return i.name == name; });
}
// The letter is matched as a raw byte, with no change of case.
const MathInfo* findMath(uint8_t letter) {
    return findIn(mathTable(), [&](const MathInfo& i) { return uint8_t(i.letter) == letter; });
}
const MathInfo* findMath(std::string_view name) {
    return findIn(mathTable(), [&](const MathInfo& i) { return i.name == name; });
}

ByteCodeError ByteCodeError::atOffset(size_t offset, const std::string& message) {
    return ByteCodeError("offset " + std::to_string(offset) + ": " + message, static_cast<long long>(offset),
                         0);
}

ByteCodeError ByteCodeError::atLine(int line, int column, const std::string& message) {
    return ByteCodeError(
        "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message, -1, line);
}

} // namespace bytecode
