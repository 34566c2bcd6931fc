// The engine's pushed changes taken from the communication library as records, on
// the caller's thread (a window's, when the library's change notice arrives): no
// change-list text is written and read again on the way.
#pragma once

#include "comm/Skervil.h"

#include <QString>

#include <vector>

struct SkervilChange {
    int index = 0; // the object's engine index
    QString text;  // the kind letter and the payload
};

// The changes waiting in the bound library, oldest first, at most max of them;
// none when the library is not bound.
std::vector<SkervilChange> TakeSkervilChanges(SkervilLibrary& library, int max = 1 << 20);
