// Hand-overs of the value setter to parts of the engine that receive its
// changes: the app connections and the direct device output of a variable.
// Each is a plain function pointer, null until its receiver installs it.
#pragma once

#include <string>

struct TRtVariable;

// App connections: when set, every change of a variable with VS= bits in 59
// is built into an app change entry ("name=...%06") and handed over. The
// receiver appends it to its signed-on connections and keeps their limits.
// Called with ValueLock held.
using TAppChangeSink = void (*)(const std::string& entry);
void SetAppChangeSink(TAppChangeSink sink);
// Hands a ready entry to the sink (under ValueLock), when one is installed.
void PassAppChangeEntry(const std::string& entry);

// The app change entry of the variable's present value; empty when the
// variable has no text form.
std::string BuildAppChangeEntry(const TRtVariable& var);

// Direct output of one variable to its device datapoint (mode 0: the
// variable's own value under its VY= datapoint). Returns 1 when queued.
// Called after ValueLock is released, on the thread that set the value.
using TOutputValueQueuer = int (*)(TRtVariable* var, int mode);
void SetOutputValueQueuer(TOutputValueQueuer queuer);
