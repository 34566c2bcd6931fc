// An object's value as text and a text as a state index; the user's changes marked
// for sending.
#pragma once

#include "client/model/ClientTypes.h"
#include "common/qt/FormatSettings.h"

#include <memory>
#include <optional>
#include <vector>

namespace lumara {

using PSObjList = std::vector<std::unique_ptr<TPSObj>>;

// A copy of value part 0 (an empty part for an object without parts).
TValData GetObjValue(const TPSObj& obj);
// Stores a value the user chose in part index and marks it for sending when it changed.
void SetObjValueIdx(TPSObj& obj, const TValData& value, int index);
void SetObjValue(TPSObj& obj, const TValData& value);
// The label of part 0's state in the catalogue; empty when missing.
QString UserValueText(const TPSObj& obj);
// The state index of the label (0 when missing); the catalogue ends with ';' afterwards.
int UserTextValue(TPSObj& obj, const QString& label);
QString ObjValueToText(const TPSObj& obj, const FormatSettings& format = ProgFormatSettings());
QString ListCellText(const TPSObj& obj, int index, const FormatSettings& format = ProgFormatSettings());
// The range a value the user sets must keep: the object's minimum and maximum, from
// 0 for the level kinds (value codes 40 and above 40000), as their sliders show.
// None while the maximum is the engine's "no range" (99999999 and above).
struct TValueRange {
    double minimum = 0;
    double maximum = 0;
    bool contains(double value) const { return value >= minimum && value <= maximum; }
};
std::optional<TValueRange> InputRange(const TPSObj& obj);

// The list position of the object with that engine index, -1 when none.
int FindObjByIdx(const PSObjList& list, int engineIndex);

} // namespace lumara
