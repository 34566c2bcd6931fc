// The analog sensor editor's ranges, cursor, shown channel and status as the tests see them.
#pragma once

#include "config/hmanalog/TAnalogSensorF.h"

namespace quintor {

struct TAnalogSensorFTestAccess {
    static QList<analogrules::RangeRow> ranges(const TAnalogSensorF& w) { return w.ranges(); }
    static void setCursorRow(TAnalogSensorF& w, int row) { w.setCursorRow(row); }
    static int shownChannel(const TAnalogSensorF& w) { return w.shownChannel(); }
    static QString statusText(const TAnalogSensorF& w) { return w.statusText(); }
};

} // namespace quintor
