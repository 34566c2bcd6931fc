#pragma once
// Codes and layouts of the macro byte code: the one place that says which bytes a statement, an
// operand, a function or a condition token is made of. The writer, the assembler and the
// disassembler all work from these tables.
//
// Integers in the code are 4 bytes, little-endian, signed. An index of -1 is "none" everywhere.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bytecode {

// Bytes below the statement level.
enum class Token : uint8_t {
    Operand = 0x01,   // operand token: an operand kind and its data follow
    ExprOpen = 0x1E,  // opens an expression
    ExprClose = 0x1F, // closes an expression
    Mod = '%',
    Open = '(',
    Close = ')',
    Mul = '*',
    Add = '+',
    Comma = ',',
    Sub = '-',
    Div = '/',
};

enum class OperandKind : uint8_t {
    Byte = 1,             // one unsigned byte
    Int = 2,              // 4-byte integer
    Variable = 8,         // 4-byte variable index
    Function = 100,       // group byte (1 time and date, 6 text), code byte, arguments
    ObjectFunction = 105, // group byte (1 object, 9 object state), code byte, arguments
};

// Kinds inside references.
enum class RefKind : uint8_t { Object = 4, Variable = 8, None = 16 };

// Filler byte inside a variable value reference ("any other byte" before 8 or 16).
inline constexpr uint8_t kValueRefVariableLead = 0x01;

enum class StatementByte : uint8_t {
    Value = 176,   // B0 01 08 <var> <operation> [argument]
    Control = 177, // B1 <code> [arguments]
    Job = 185,     // B9 <kind> ( arguments )
    Nop = 226,
    Pad = 254, // a run of up to five; five of them and one slot byte form an add-on marker
    End = 255, // always the last byte of a program
};

// Operation byte of the value statement.
enum class ValueOp : uint8_t {
    False = 160,
    True = 161,
    TrueFor = 162, // true now, reset after the seconds of the value that follows
    Last = 166,    // the last item of the variable's list
    Next = 167,    // the next list item, wrapping to 0
    Own = 168,     // the running object's value
    Set = 169,     // the value that follows
};

enum class Control : uint8_t {
    Jump = 1, // absolute 4-byte target
    Call = 2,
    Start = 3,
    End = 4,
    If = 5,           // 00, THEN and ELSE targets, condition tokens, E0
    JumpRelative = 6, // 4-byte offset counted from the offset's own position
    Wait = 21,
    AutoStartOff = 22,
    AutoStartOn = 23,
    Hide = 25,
    Show = 26,
    ClearChanged = 31,
    StampNow = 32,
    TimeTable = 37,
    Resend = 48,
    ReadBack = 49,
    Poll = 50,
    SendStop = 53,
    StopWait = 54,
    SetDatapoint = 57,
    ClientPlay = 65,
    ClientLaunch = 66,
    ClientSay = 67,
    SetByClass = 81,
    EngineCommand = 89,
    Mail = 97,
    MailAlt = 98,
    WriteLine = 113,
    DeleteFile = 114,
    CloseFile = 115,
    ReadValues = 119,
    Exec = 129,
    SendChannels = 145,
    ClearChannels = 146,
    SetPoint = 176,
    SeasonDefaults = 178,
    SaveState = 180,
    DeadBand = 186,
};

enum class Job : uint8_t { Http = 17, Sms = 32, SetSysVar = 241, GetSysVar = 242 };

// Condition tokens of the IF statement.
enum class Cond : uint8_t {
    Open = '(',
    Close = ')',
    End = 224,
    Not = 227,
    And = 228,
    Or = 229,
    Equal = 230,
    NotEqual = 231,
    Less = 232,
    LessEqual = 233,
    Greater = 234,
    GreaterEqual = 235,
    Pattern = 236,
    Weekday = 237,
    IsFalse = 238,
    IsTrue = 239,
    Between = 240, // two values follow
    IsLast = 241,
};

// Mathematical function letters inside expressions; each is followed by '('.
enum class Math : uint8_t { Sin = 'C', ASin, Cos, ACos, Tan, ATan, Sqrt, Ln, Exp, Log, Abs, Zero };

constexpr uint32_t functionId(OperandKind kind, uint8_t group, uint8_t code) {
    return uint32_t(kind) << 16 | uint32_t(group) << 8 | code;
}

// Built-in functions: operand kind, group and code packed into one id.
enum class Function : uint32_t {
    Tick = functionId(OperandKind::Function, 1, 1),
    Time = functionId(OperandKind::Function, 1, 2),
    Today = functionId(OperandKind::Function, 1, 3),
    Day = functionId(OperandKind::Function, 1, 4),
    Month = functionId(OperandKind::Function, 1, 5),
    Year = functionId(OperandKind::Function, 1, 6),
    Hour = functionId(OperandKind::Function, 1, 7),
    Minute = functionId(OperandKind::Function, 1, 8),
    Second = functionId(OperandKind::Function, 1, 9),
    Weekday = functionId(OperandKind::Function, 1, 10),
    YearDay = functionId(OperandKind::Function, 1, 11),
    Now = functionId(OperandKind::Function, 1, 12),
    ChangeAge = functionId(OperandKind::Function, 1, 16),
    Age = functionId(OperandKind::Function, 1, 17),
    Random = functionId(OperandKind::Function, 1, 18),
    Holiday = functionId(OperandKind::Function, 1, 19),
    Origin = functionId(OperandKind::Function, 1, 20),
    DewPoint = functionId(OperandKind::Function, 1, 21),
    Sunrise = functionId(OperandKind::Function, 1, 32),
    Sunset = functionId(OperandKind::Function, 1, 33),
    NoValue = functionId(OperandKind::Function, 1, 57),
    Pos = functionId(OperandKind::Function, 1, 81),
    Len = functionId(OperandKind::Function, 1, 84),
    Left = functionId(OperandKind::Function, 6, 2),
    Right = functionId(OperandKind::Function, 6, 3),
    Mid = functionId(OperandKind::Function, 6, 4),
    Field = functionId(OperandKind::Function, 6, 5),
    Extract = functionId(OperandKind::Function, 6, 6),
    Upper = functionId(OperandKind::Function, 6, 7),
    Lower = functionId(OperandKind::Function, 6, 8),
    Replace = functionId(OperandKind::Function, 6, 16),
    MailResult = functionId(OperandKind::Function, 6, 32),
    Name = functionId(OperandKind::Function, 6, 34),
    Description = functionId(OperandKind::Function, 6, 35),
    Changed = functionId(OperandKind::ObjectFunction, 1, 1),
    AutoStart = functionId(OperandKind::ObjectFunction, 1, 2),
    FileExists = functionId(OperandKind::ObjectFunction, 1, 5),
    LowBattery = functionId(OperandKind::ObjectFunction, 1, 7),
    CommError = functionId(OperandKind::ObjectFunction, 1, 8),
    Open = functionId(OperandKind::ObjectFunction, 9, 1),
};

// What one argument position holds.
enum class ArgKind : uint8_t {
    Value,      // an operand (01 ...) or an expression (1E ... 1F)
    Ref,        // object reference: 28 04 08 <obj> 29, or 28 04 10 29 for none
    ValueRef,   // 28 04 <obj> 29 (object value), 28 01 08 <var> 29 (variable), 28 01 10 29 (none)
    ResultVar,  // 01 08 <var>
    RandomTime, // an expression, or 01 followed by a value reference
    Comma,      // a separating 2C without an argument of its own
    Target,     // 4-byte jump target
    Condition,  // IF: 00, THEN, ELSE, tokens, E0
};

// Arguments of a statement or function. A list stands in '(' ... ')' separated by ','; the
// arguments after `required` may be left off from the end. Bare arguments follow one another.
struct ArgLayout {
    bool list = false;
    uint8_t required = 0;
    uint8_t count = 0;
    std::array<ArgKind, 4> kinds{};

    std::span<const ArgKind> args() const { return {kinds.data(), count}; }
};

struct ControlInfo {
    Control code;
    std::string_view name;
    ArgLayout layout;
};

struct JobInfo {
    Job kind;
    std::string_view name;
    ArgLayout layout;
};

struct FunctionInfo {
    Function id;
    std::string_view name;
    ArgLayout layout;

    OperandKind kind() const { return OperandKind(uint32_t(id) >> 16); }
    uint8_t group() const { return uint8_t(uint32_t(id) >> 8); }
    uint8_t code() const { return uint8_t(uint32_t(id)); }
};

struct ValueOpInfo {
    ValueOp op;
    std::string_view name; // text after "set vN = "; empty for Set
    bool hasValue;
};

struct CondInfo {
    Cond token;
    std::string_view name;
};

struct MathInfo {
    Math letter;
    std::string_view name;
};

std::span<const ControlInfo> controlTable();
std::span<const JobInfo> jobTable();
std::span<const FunctionInfo> functionTable();
std::span<const ValueOpInfo> valueOpTable();
std::span<const CondInfo> condTable();
std::span<const MathInfo> mathTable();

const ControlInfo* findControl(uint8_t code);
const ControlInfo* findControl(std::string_view name);
const JobInfo* findJob(uint8_t kind);
const JobInfo* findJob(std::string_view name);
const FunctionInfo* findFunction(Function id);
const FunctionInfo* findFunction(uint8_t kind, uint8_t group, uint8_t code);
const FunctionInfo* findFunction(std::string_view name);
const ValueOpInfo* findValueOp(uint8_t op);
const CondInfo* findCond(uint8_t token);
const CondInfo* findCond(std::string_view name);
const MathInfo* findMath(uint8_t letter);
const MathInfo* findMath(std::string_view name);

// How IF statements store their targets (the engine file's version line chooses).
enum class IfTargets {
    Relative, // both offsets counted from the position of the THEN field
    Absolute,
};

// Deepest parenthesis nesting inside one expression: the engine's evaluation stack has 16 levels
// and an expression starts at level 1.
inline constexpr int kMaxParenDepth = 14;
// Deepest nesting of function calls inside function arguments.
inline constexpr int kMaxCallDepth = 16;

// A malformed program, a misused writer or a syntax error; tells the byte offset or the text line.
class ByteCodeError : public std::runtime_error {
public:
    explicit ByteCodeError(const std::string& message) : std::runtime_error(message) {}
    static ByteCodeError atOffset(size_t offset, const std::string& message);
    static ByteCodeError atLine(int line, int column, const std::string& message);

    // -1 when not tied to a byte offset.
    long long offset() const { return offset_; }
    // 0 when not tied to a text line.
    int line() const { return line_; }

private:
    ByteCodeError(const std::string& full, long long offset, int line)
        : std::runtime_error(full), offset_(offset), line_(line) {}
    long long offset_ = -1;
    int line_ = 0;
};

} // namespace bytecode
