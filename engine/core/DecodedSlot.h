// The place of a program's decoded form in its object record
// (DecodedProgram.h). Only the thread that runs the program touches it; a
// copy of the record starts without a form, so a copy never runs another
// record's form.
#pragma once

#include <memory>

struct TDecodedProgram;

struct TDecodedProgramFree {
    void operator()(TDecodedProgram* form) const;
};

class TDecodedSlot {
public:
    TDecodedSlot() = default;
    TDecodedSlot(const TDecodedSlot&) noexcept {}
    TDecodedSlot& operator=(const TDecodedSlot&) noexcept {
        Form.reset();
        return *this;
    }
    TDecodedSlot(TDecodedSlot&&) noexcept = default;
    TDecodedSlot& operator=(TDecodedSlot&&) noexcept = default;
    ~TDecodedSlot() = default;

    std::unique_ptr<TDecodedProgram, TDecodedProgramFree> Form;
};
