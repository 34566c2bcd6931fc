// The engine cycle's timer bits.
//
// TimerBits is computed once per cycle from the time of day:
//   0x1     every cycle
//   0x2     every second cycle within a second
//   0x4     every fourth cycle within a second and every tenth
//   0x8     every tenth cycle within a second
//   0x10    the first cycle of each second (which also has 0x1 to 0x8)
//   0x20 .. 0x1000  the first cycle of a second whose time of day is a
//           multiple of 5, 10, 30, 60, 300, 600, 1800, 3600 s; cumulative, so
//           a full hour has 0x1FFF
//   0x4000  midnight (with 0x1FFF)
// Bit 13 is never set.
//
// Written by the execution thread (schedule/TimerBits.h computes them); atomic
// so that other threads may read them.
#pragma once

#include <atomic>

namespace TimerBit {
inline constexpr int Cycle = 0x1;
inline constexpr int Second = 0x10;
inline constexpr int FiveSeconds = 0x20;
inline constexpr int Minute = 0x100;
inline constexpr int FiveMinutes = 0x200;
inline constexpr int Hour = 0x1000;
inline constexpr int Midnight = 0x4000;
} // namespace TimerBit

extern std::atomic<int> TimerBits;
