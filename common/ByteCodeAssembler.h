#pragma once
// Assembles program text into byte code through ByteCodeWriter.
//
// One statement a line; "; comment" to the line end; "name:" labels a line (alone or before a
// statement); the closing FF is added. Names are lower-case.
//
//   values     5 (1-byte constant for 0..255, else 4-byte), -1, 0x1F, 7:u8, 7:i32 (forced width)
//              v12 variable 12, v-1
//              function calls: now, weekday (no parentheses without arguments), left(v3, 2), changeage(o4),
//              age(v9), random([v1 * 60]) [expression]: operands, + - * / %, ( ), sin( ... ) and the other
//              letters (asin cos acos tan atan sqrt ln exp log abs zero); -x at the start of a sum is 0 - x
//   references o7 object 7, none (for object and value references); v5 variable (value references)
//   targets    a label, or #n for the byte position n
//
//   set v1 = false | true | true for VALUE | last | next | own | VALUE
//   jump T        jumprel T        call o2        start o2        end        wait VALUE
//   if TOKENS then T else T
//       TOKENS: values, == != < <= > >= like daymask, isfalse istrue islast, between X, Y,
//               not and or ( )
//   the other control statements by their table names with comma-separated arguments, e.g.
//       hide o3        setdatapoint o3, v4, 21        mail v1, v2, v3        savestate
//   jobs: http URL, PORT[, vN]   sms TO[, TEXT[, FROM[, vN]]]   setsysvar NAME, VALUE[, HOST]
//         getsysvar NAME, vN[, HOST]
//   nop        pad N (1..4 bytes FE)        marker SLOT (five FE and the slot)
//   .iftargets absolute|relative   (before the first IF)
//   .bytes B1 63 ...               raw bytes, for programs the engine must refuse
//
// Example:
//       if v1 >= [v2 + 5] and not changed(o4) then on else off
//   on: set v3 = true for [60 * 5]
//       jump done
//   off:
//       set v3 = false
//   done:

#include "common/ByteCode.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace bytecode {

// Throws ByteCodeError with the line and column of the first fault.
std::vector<uint8_t> assemble(std::string_view text, IfTargets ifTargets = IfTargets::Relative);

} // namespace bytecode
