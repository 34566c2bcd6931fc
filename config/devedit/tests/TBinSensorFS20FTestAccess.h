// The FS20 sensor editor's key layout, key table, status and learning as the tests see them.
#pragma once

#include "config/devedit/BinSensorFS20F.h"

namespace quintor {

struct TBinSensorFS20FTestAccess {
    static int keyLayout(const TBinSensorFS20F& w) { return w.keyLayout(); }
    static void setKeyLayout(TBinSensorFS20F& w, int item) { w.setKeyLayout(item); }
    static int rowCount(const TBinSensorFS20F& w) { return w.rowCount(); }
    static int dataRows(const TBinSensorFS20F& w) { return w.dataRows(); }
    static QString cell(const TBinSensorFS20F& w, int column, int row) { return w.cell(column, row); }
    static QString headerText(const TBinSensorFS20F& w, int column) { return w.headerText(column); }
    static QString statusText(const TBinSensorFS20F& w) { return w.statusText(); }
    static AddressLearning& learning(TBinSensorFS20F& w) { return w.learning(); }
};

} // namespace quintor
