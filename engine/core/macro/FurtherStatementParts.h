// The groups of further control statements, each entered with the program
// counter on its code byte and returning a run result.
#pragma once

#include <cstdint>

int ExecFileStatement(std::uint8_t code);   // 113, 114, 115, 119, 129
int ExecMailStatement();                    // 97, 98
int ExecClientStatement(std::uint8_t code); // 25, 26, 65, 66, 67
