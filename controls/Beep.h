// The two beeps of the entry controls: a plain one and the error sound.
#pragma once

#include <functional>

enum class BeepKind { Plain, Error };

void Beep(BeepKind kind);

// Receives every beep instead of the speaker (tests); an empty hook restores it.
void SetBeepHook(std::function<void(BeepKind)> hook);
