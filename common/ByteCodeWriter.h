#pragma once
// Writes a program statement by statement: one method per statement, labels with forward
// fix-ups, and the closing FF. Every piece is checked against the layout tables; misuse throws
// ByteCodeError, so whatever finish() returns disassembles again (unless raw() bytes went in).

#include "common/ByteCode.h"
#include "common/ByteCodeValues.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace bytecode {

class Label {
public:
    Label() = default;

private:
    friend class ByteCodeWriter;
    explicit Label(uint32_t id) : id_(id) {}
    uint32_t id_ = UINT32_MAX;
};

// A jump target: a label, or a fixed byte position (also one outside the program).
class Target {
public:
    Target(Label label) : label_(label), isLabel_(true) {}
    static Target at(int64_t position) {
        Target t{Label()};
        t.isLabel_ = false;
        t.position_ = position;
        return t;
    }

private:
    friend class ByteCodeWriter;
    Label label_;
    bool isLabel_ = true;
    int64_t position_ = 0;
};

class ByteCodeWriter {
public:
    explicit ByteCodeWriter(IfTargets ifTargets = IfTargets::Relative) : ifTargets_(ifTargets) {}

    // Only before the first IF statement.
    void setIfTargets(IfTargets t);
    IfTargets ifTargets() const { return ifTargets_; }

    Label newLabel();
    // Binds the label to the next statement's position (the closing FF at the end).
    void bind(Label label);
    size_t position() const { return code_.size(); }

    // Value statement: B0 01 08 <var> <operation> [value].
    void setFalse(int32_t variable) { valueStatement(variable, ValueOp::False, nullptr); }
    void setTrue(int32_t variable) { valueStatement(variable, ValueOp::True, nullptr); }
    void setTrueFor(int32_t variable, const Value& seconds) {
        valueStatement(variable, ValueOp::TrueFor, &seconds);
    }
    void setLast(int32_t variable) { valueStatement(variable, ValueOp::Last, nullptr); }
    void setNext(int32_t variable) { valueStatement(variable, ValueOp::Next, nullptr); }
    void setOwn(int32_t variable) { valueStatement(variable, ValueOp::Own, nullptr); }
    void set(int32_t variable, const Value& value) { valueStatement(variable, ValueOp::Set, &value); }
    void valueStatement(int32_t variable, ValueOp op, const Value* value);

    // Flow.
    void jump(Target target);
    void jumpRelative(Target target);
    void ifThen(const Condition& condition, Target thenTarget, Target elseTarget);
    void call(const Ref& program) { control(Control::Call, {program}); }
    void start(const Ref& program) { control(Control::Start, {program}); }
    void end() { control(Control::End); }
    void wait(const Value& seconds) { control(Control::Wait, {seconds}); }

    // Objects.
    void autoStartOff(const Ref& o) { control(Control::AutoStartOff, {o}); }
    void autoStartOn(const Ref& o) { control(Control::AutoStartOn, {o}); }
    void hide(const Ref& o) { control(Control::Hide, {o}); }
    void show(const Ref& o) { control(Control::Show, {o}); }
    void clearChanged(const Ref& o) { control(Control::ClearChanged, {o}); }
    void stampNow(const ValueRef& v) { control(Control::StampNow, {v}); }
    void timeTable(const Ref& o) { control(Control::TimeTable, {o}); }
    void resend(const Ref& o) { control(Control::Resend, {o}); }
    void readBack(const Ref& o) { control(Control::ReadBack, {o}); }
    void poll(const Ref& o) { control(Control::Poll, {o}); }
    void sendStop(const Ref& o) { control(Control::SendStop, {o}); }
    void stopWait(const Ref& o) { control(Control::StopWait, {o}); }
    void setDatapoint(const Ref& o, const Value& datapoint, const Value& value) {
        control(Control::SetDatapoint, {o, datapoint, value});
    }
    void sendChannels(const Ref& o) { control(Control::SendChannels, {o}); }
    void clearChannels(const Ref& o) { control(Control::ClearChannels, {o}); }
    void setPoint(const Ref& o, const Value& value) { control(Control::SetPoint, {o, value}); }
    void seasonDefaults() { control(Control::SeasonDefaults); }
    void setByClass(const Value& selector, const Value& key, const Value& value) {
        control(Control::SetByClass, {selector, key, value});
    }
    void deadBand(const Value& variableName, const Value& band) {
        control(Control::DeadBand, {variableName, band});
    }

    // Clients, engine, mail, files, programs.
    void clientPlay(const Value& text) { control(Control::ClientPlay, {text}); }
    void clientLaunch(const Value& text) { control(Control::ClientLaunch, {text}); }
    void clientSay(const Value& text) { control(Control::ClientSay, {text}); }
    void engineCommand(const Value& text) { control(Control::EngineCommand, {text}); }
    void mail(const Value& to, const Value& subject, const Value& body,
              std::optional<Value> attachments = {});
    void mailAlt(const Value& to, const Value& subject, const Value& body,
                 std::optional<Value> attachments = {});
    void writeLine(const Value& file, const Value& line, const Value& mode) {
        control(Control::WriteLine, {file, line, mode});
    }
    void deleteFile(const Value& file) { control(Control::DeleteFile, {file}); }
    void closeFile() { control(Control::CloseFile); }
    void readValues(const Value& file) { control(Control::ReadValues, {file}); }
    void exec(const Value& command) { control(Control::Exec, {command}); }
    void saveState() { control(Control::SaveState); }

    // Any control statement without targets, by the table.
    void control(Control code, std::span<const Arg> args = {});
    void control(Control code, std::initializer_list<Arg> args) {
        control(code, std::span<const Arg>(args.begin(), args.size()));
    }

    // Job statements: B9 <kind> ( arguments ).
    void httpRequest(const Value& url, const Value& port, std::optional<ResultVar> result = {});
    void sendSms(const Value& to, const Value& text, const Value& from, std::optional<ResultVar> result = {});
    void setSysVar(const Value& name, const Value& value, std::optional<Value> host = {});
    void getSysVar(const Value& name, ResultVar result, std::optional<Value> host = {});
    void job(Job kind, std::span<const Arg> args);
    void job(Job kind, std::initializer_list<Arg> args) {
        job(kind, std::span<const Arg>(args.begin(), args.size()));
    }

    void nop();
    // count (1..4) bytes FE; a run may not reach five, which would make an add-on marker.
    void pad(int count);
    // Add-on slot marker: five FE and the slot byte.
    void marker(uint8_t slot);
    // Bytes as they stand, for programs the readers must refuse.
    void raw(std::span<const uint8_t> bytes);

    // Appends FF, fills in the label targets and hands the program over; the writer is then empty.
    std::vector<uint8_t> finish();

private:
    struct Fixup {
        size_t at;   // where the 4-byte field stands
        size_t base; // relative targets count from here
        bool relative;
        uint32_t label;
    };

    void beginStatement();
    void writeTarget(const Target& t, size_t base, bool relative);

    std::vector<uint8_t> code_;
    std::vector<int64_t> labels_; // bound position, -1 while unbound
    std::vector<Fixup> fixups_;
    IfTargets ifTargets_;
    bool wroteIf_ = false;
    int padRun_ = 0;
};

} // namespace bytecode
