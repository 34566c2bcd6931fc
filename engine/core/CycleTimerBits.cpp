/*
 * Holds the one shared timer-bit word, zero until first stored.
 */
#include "engine/core/CycleTimerBits.h"

std::atomic<int> TimerBits{0};
