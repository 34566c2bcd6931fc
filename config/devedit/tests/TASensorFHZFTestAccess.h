// The FHZ analog sensor editor's ranges, unit, status and learning as the tests see them.
#pragma once

#include "config/devedit/ASensorFHZF.h"

namespace quintor {

struct TASensorFHZFTestAccess {
    static QList<QPair<QString, QString>> ranges(const TASensorFHZF& w) { return w.ranges(); }
    static void setCursorRow(TASensorFHZF& w, int row) { w.setCursorRow(row); }
    static QString unitText(const TASensorFHZF& w) { return w.unitText(); }
    static QString statusText(const TASensorFHZF& w) { return w.statusText(); }
    static AddressLearning& learning(TASensorFHZF& w) { return w.learning(); }
};

} // namespace quintor
