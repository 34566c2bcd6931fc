// Disassembles arbitrary bytes; whatever is accepted must assemble back to the same bytes.

#include "common/ByteCodeAssembler.h"
#include "common/ByteCodeDisassembler.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace bytecode;

// Each input is tried in both modes, and the text is assembled in the mode that produced it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> code(data, data + size);
    for (IfTargets mode : {IfTargets::Relative, IfTargets::Absolute}) {
        std::string text;
        try {
            text = disassemble(code, mode);
        } catch (const ByteCodeError&) {
            // Refusing the bytes with ByteCodeError is a valid result; the other mode is still
            // tried.
            continue;
        }
        try {
            if (assemble(text, mode) != code) {
                std::fprintf(stderr, "round trip changed the bytes:\n%s", text.c_str());
                std::abort();
            }
        } catch (const ByteCodeError& e) {
            // The text came from the disassembler itself, so here a ByteCodeError is a failure,
            // and the abort makes the fuzzer report the input.
            std::fprintf(stderr, "disassembled text does not assemble: %s\n%s", e.what(), text.c_str());
            std::abort();
        }
    }
    return 0;
}
