// An object's value as text and a text as a state index; the user's changes marked
// for sending.
#pragma once

#include "client/model/ClientTypes.h"
#include "common/qt/FormatSettings.h"

#include <memory>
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
// The list position of the object with that engine index, -1 when none.
int FindObjByIdx(const PSObjList& list, int engineIndex);

} // namespace lumara
