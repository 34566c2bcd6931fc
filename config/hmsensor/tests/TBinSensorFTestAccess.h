// The sensor editor's key table, shown channel, status and learning as the tests see them.
#pragma once

#include "config/hmsensor/TBinSensorF.h"

namespace quintor {

struct TBinSensorFTestAccess {
    static int rowCount(const TBinSensorF& w) { return w.rowCount(); }
    static int columnCount(const TBinSensorF& w) { return w.columnCount(); }
    static QString cell(const TBinSensorF& w, int column, int row) { return w.cell(column, row); }
    static QString headerText(const TBinSensorF& w, int column) { return w.headerText(column); }
    static int shownChannel(const TBinSensorF& w) { return w.shownChannel(); }
    static QString statusText(const TBinSensorF& w) { return w.statusText(); }
    static AddressLearning& learning(TBinSensorF& w) { return w.learning(); }
};

} // namespace quintor
