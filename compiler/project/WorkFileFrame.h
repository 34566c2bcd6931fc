#pragma once
// The frame of a work file, checked before the model's reader sees it: a scrambled file
// (line 1 begins with '@') has the header "@QVX317 - " with its key, the line "KAMBRELL"
// after unscrambling, "#CS#" as line 3 and its "@CS=" line; a plain file (the tests' form,
// line 1 not '@') has "KAMBRELL" as line 2. An empty file, random bytes or a file scrambled
// with another key than its header names fail here.

#include <string>
#include <string_view>

namespace projectcompiler {

struct FrameProblem {
    int code = 0;        // 0: the frame is right; 901 not a work file; 902 no checksum line
    std::string message; // Windows-1252, for the listing
};

FrameProblem checkWorkFileFrame(std::string_view bytes);

} // namespace projectcompiler
