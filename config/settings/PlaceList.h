// The place list file GEOPOS.DAT: one place a line, "place;longitude;latitude"
// in 8-bit text, the numbers with '.' or ',' as decimal separator.
#pragma once

#include "config/model/SettingsDefaults.h"

#include <QString>
#include <QStringList>

namespace quintor {

// "GEOPOS.DAT" in the program folder.
QString PlaceFileName(const QString& programDir);
// The list entries of the file's lines: the place, 62 blanks (they push the
// coordinates out of view), then at most 32 characters from the first ';' on.
QStringList PlaceEntries(const QByteArray& fileBytes);
// The coordinates of an entry; false when either number cannot be read.
bool PlaceCoordinates(const QString& entry, double& longitude, double& latitude);
// The place part of an entry (its first field, trimmed).
QString PlaceName(const QString& entry);
// A number with '.' or ',' as decimal separator; false when it is none.
bool ReadDecimal(const QString& text, double& value);

} // namespace quintor
