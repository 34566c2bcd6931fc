// What the object dialogs' tests read of the dialogs' own state.
#pragma once

#include "config/objedit/RelObjF.h"

struct RelObjFTestAccess {
    static const QStringList& PosList(const TRelObjF& f) { return f.PosList; }
};
