/*
 * Builds one program by appending encoded statements to a single byte vector. Layout-driven
 * statements are assembled in a local buffer and appended only when their arguments have passed,
 * while jumps and IF write straight into the program. A jump to a label leaves a zeroed 4-byte
 * field and a fix-up entry, and finish() fills these fields once the labels have positions. A
 * label therefore has to be bound before finish(), but not before the jump that uses it. The pad
 * run counter is shared by pad(), marker() and beginStatement().
 */
#include "common/ByteCodeWriter.h"

#include <string>

namespace bytecode {

namespace {

// Overwrites four bytes already present, low byte first: 258 (0x102) becomes 02 01 00 00. The
// unsigned copy gives negative offsets their two's complement bytes.
void writeInt32At(std::vector<uint8_t>& code, size_t at, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        code[at + i] = uint8_t(u >> (8 * i));
}

// Positions and offsets arrive as 64-bit values, so one just outside the 32-bit range is refused
// here instead of being cut off in the cast.
int32_t checkedTarget(int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX)
        throw ByteCodeError("jump target " + std::to_string(v) + " does not fit into 32 bits");
    return int32_t(v);
}

} // namespace

void ByteCodeWriter::setIfTargets(IfTargets t) {
    // Setting the same form again stays allowed after an IF; only a real change throws, because
    // the IFs already written use the old form.
    if (wroteIf_ && t != ifTargets_) throw ByteCodeError("IF target form changed after an IF statement");
    ifTargets_ = t;
}

Label ByteCodeWriter::newLabel() {
    // The label's id is its index in labels_, and -1 stands for unbound because a real position is
    // never negative.
    labels_.push_back(-1);
    return Label(uint32_t(labels_.size() - 1));
}

void ByteCodeWriter::bind(Label label) {
    // A default-constructed label has the id UINT32_MAX and is refused here too.
    if (label.id_ >= labels_.size()) throw ByteCodeError("label of another writer");
    if (labels_[label.id_] >= 0) throw ByteCodeError("label bound twice");
    labels_[label.id_] = int64_t(code_.size());
}

void ByteCodeWriter::beginStatement() {
    padRun_ = 0;
}

// Appends exactly four bytes in both cases, so the positions of later statements don't depend on
// how a target resolves. Labels already bound also go through a fix-up, which gives backward and
// forward jumps the same path.
void ByteCodeWriter::writeTarget(const Target& t, size_t base, bool relative) {
    size_t at = code_.size();
    if (t.isLabel_) {
        if (t.label_.id_ >= labels_.size()) throw ByteCodeError("jump to a label of another writer");
        fixups_.push_back({at, base, relative, t.label_.id_});
        appendInt32(code_, 0);
        return;
    }
    appendInt32(code_, checkedTarget(relative ? t.position_ - int64_t(base) : t.position_));
}

void ByteCodeWriter::valueStatement(int32_t variable, ValueOp op, const Value* value) {
    const ValueOpInfo* info = findValueOp(uint8_t(op));
    if (!info) throw ByteCodeError("unknown value operation " + std::to_string(int(op)));
    // Checked in both directions before the first byte is appended, so a refused statement leaves
    // the program as it was.
    if (info->hasValue != (value != nullptr))
        throw ByteCodeError(info->hasValue ? "value statement needs a value"
                                           : "value statement takes no value");
    beginStatement();
    code_.push_back(uint8_t(StatementByte::Value));
    code_.push_back(uint8_t(Token::Operand));
    code_.push_back(uint8_t(RefKind::Variable));
    appendInt32(code_, variable);
    code_.push_back(uint8_t(op));
    if (value) code_.insert(code_.end(), value->bytes().begin(), value->bytes().end());
}

void ByteCodeWriter::jump(Target target) {
    beginStatement();
    code_.push_back(uint8_t(StatementByte::Control));
    code_.push_back(uint8_t(Control::Jump));
    writeTarget(target, 0, false);
}

void ByteCodeWriter::jumpRelative(Target target) {
    beginStatement();
    code_.push_back(uint8_t(StatementByte::Control));
    code_.push_back(uint8_t(Control::JumpRelative));
    // The size is taken after the two opcode bytes, so the offset counts from the target field
    // itself. With the statement at 0 the field is at 2, and a jump to the next statement at 6
    // stores 4.
    writeTarget(target, code_.size(), true);
}

void ByteCodeWriter::ifThen(const Condition& condition, Target thenTarget, Target elseTarget) {
    beginStatement();
    wroteIf_ = true;
    code_.push_back(uint8_t(StatementByte::Control));
    code_.push_back(uint8_t(Control::If));
    code_.push_back(0x00);
    // Both targets count from the THEN field, also the ELSE target that stands four bytes later.
    // For an IF at 0 this field is at 3, so a label at 20 is stored as 17 in either field.
    size_t thenField = code_.size();
    bool relative = ifTargets_ == IfTargets::Relative;
    writeTarget(thenTarget, thenField, relative);
    writeTarget(elseTarget, thenField, relative);
    std::vector<uint8_t> tokens = condition.bytes();
    code_.insert(code_.end(), tokens.begin(), tokens.end());
}

void ByteCodeWriter::control(Control code, std::span<const Arg> args) {
    const ControlInfo* info = findControl(uint8_t(code));
    if (!info) throw ByteCodeError("unknown control code " + std::to_string(int(code)));
    // Targets need fix-ups tied to their place in code_, which the generic argument path cannot
    // record.
    for (ArgKind k : info->layout.args())
        if (k == ArgKind::Target || k == ArgKind::Condition)
            throw ByteCodeError(std::string(info->name) +
                                " is written with jump(), jumpRelative() or ifThen()");
    // Built aside because appendArgs may throw on a bad argument; code_ and the pad run are then
    // still unchanged.
    std::vector<uint8_t> bytes{uint8_t(StatementByte::Control), uint8_t(code)};
    appendArgs(bytes, info->layout, args, info->name);
    beginStatement();
    code_.insert(code_.end(), bytes.begin(), bytes.end());
}

void ByteCodeWriter::mail(const Value& to, const Value& subject, const Value& body,
                          std::optional<Value> attachments) {
    if (attachments)
        control(Control::Mail, {to, subject, body, *attachments});
    else
        control(Control::Mail, {to, subject, body});
}

void ByteCodeWriter::mailAlt(const Value& to, const Value& subject, const Value& body,
                             std::optional<Value> attachments) {
    if (attachments)
        control(Control::MailAlt, {to, subject, body, *attachments});
    else
        control(Control::MailAlt, {to, subject, body});
}

void ByteCodeWriter::job(Job kind, std::span<const Arg> args) {
    const JobInfo* info = findJob(uint8_t(kind));
    if (!info) throw ByteCodeError("unknown job kind " + std::to_string(int(kind)));
    std::vector<uint8_t> bytes{uint8_t(StatementByte::Job), uint8_t(kind)};
    appendArgs(bytes, info->layout, args, info->name);
    // Comes after the argument check, as in control(), so a refused job does not end a pad run.
    beginStatement();
    code_.insert(code_.end(), bytes.begin(), bytes.end());
}

void ByteCodeWriter::httpRequest(const Value& url, const Value& port, std::optional<ResultVar> result) {
    if (result)
        job(Job::Http, {url, port, *result});
    else
        job(Job::Http, {url, port});
}

void ByteCodeWriter::sendSms(const Value& to, const Value& text, const Value& from,
                             std::optional<ResultVar> result) {
    if (result)
        job(Job::Sms, {to, text, from, *result});
    else
        job(Job::Sms, {to, text, from});
}

void ByteCodeWriter::setSysVar(const Value& name, const Value& value, std::optional<Value> host) {
    if (host)
        job(Job::SetSysVar, {name, value, *host});
    else
        job(Job::SetSysVar, {name, value});
}

void ByteCodeWriter::getSysVar(const Value& name, ResultVar result, std::optional<Value> host) {
    // The result variable goes before the optional host, unlike the other jobs here, where an
    // optional argument follows the values.
    if (host)
        job(Job::GetSysVar, {name, result, *host});
    else
        job(Job::GetSysVar, {name, result});
}

void ByteCodeWriter::nop() {
    beginStatement();
    code_.push_back(uint8_t(StatementByte::Nop));
}

void ByteCodeWriter::pad(int count) {
    // The run counts across calls: pad(3) then pad(1) passes, pad(3) then pad(2) throws. Binding a
    // label in between does not start a new run.
    if (count < 1 || padRun_ + count > 4)
        throw ByteCodeError("a run of pad bytes holds 1 to 4 bytes; five make an add-on marker");
    padRun_ += count;
    code_.insert(code_.end(), size_t(count), uint8_t(StatementByte::Pad));
}

void ByteCodeWriter::marker(uint8_t slot) {
    // Pad bytes directly before would merge with the marker's five FE into one longer run, and its
    // start could no longer be told.
    if (padRun_ != 0) throw ByteCodeError("add-on marker right after pad bytes");
    beginStatement();
    code_.insert(code_.end(), 5, uint8_t(StatementByte::Pad));
    code_.push_back(slot);
}

void ByteCodeWriter::raw(std::span<const uint8_t> bytes) {
    beginStatement();
    code_.insert(code_.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> ByteCodeWriter::finish() {
    for (const Fixup& f : fixups_) {
        int64_t pos = labels_[f.label];
        // A throw in this loop comes before FF is added or anything is cleared, so the program
        // stays in the writer.
        if (pos < 0) throw ByteCodeError("jump to a label that was never bound");
        writeInt32At(code_, f.at, checkedTarget(f.relative ? pos - int64_t(f.base) : pos));
    }
    // Lands at the position a label gets when it is bound after the last statement.
    code_.push_back(uint8_t(StatementByte::End));
    std::vector<uint8_t> out = std::move(code_);
    // A moved-from vector has no specified content, so it is cleared explicitly. The target form
    // in ifTargets_ is kept for the next program, but may be changed again once wroteIf_ is reset.
    code_.clear();
    labels_.clear();
    fixups_.clear();
    wroteIf_ = false;
    padRun_ = 0;
    return out;
}

} // namespace bytecode
