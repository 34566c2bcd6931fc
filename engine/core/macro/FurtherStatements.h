// Control statements beyond flow control: object flags and marks, device
// datapoints, client texts, mail, files, engine commands, thermostats, dead
// bands and the like.
#pragma once

#include <cstdint>

// Runs the control statement of the code at the program counter (the counter
// stands on the code byte, after B1). Returns a run result: 1 go on, 0 or
// below ends the run; 0 for a code that is no statement.
int ExecFurtherControlStatement(std::uint8_t code);
