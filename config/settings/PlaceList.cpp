/*
 * Turns the bytes of the place file into list entries and reads an entry back into its name and
 * coordinates. The ';' fields stay inside the entry text, so PlaceCoordinates and PlaceName need
 * nothing but that text.
 */
#include "config/settings/PlaceList.h"

#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"

namespace quintor {

QString PlaceFileName(const QString& programDir) { return programDir + QStringLiteral("/GEOPOS.DAT"); }

QStringList PlaceEntries(const QByteArray& fileBytes) {
    QStringList out;
    for (QByteArray line : fileBytes.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        const QString text = fromCp1252(std::string(line.constData(), static_cast<size_t>(line.size())));
        const qsizetype semi = text.indexOf(u';');
        if (semi < 0) {
            out << text;
            continue;
        }
        // mid starts at the ';' itself, so "X;7,5;50" becomes X, the blanks and ";7,5;50", which
        // still splits into three fields.
        out << text.left(semi) + QString(62, u' ') + text.mid(semi, 32);
    }
    return out;
}

bool ReadDecimal(const QString& text, double& value) {
    const auto v = ParseDecimalText(text, DecimalMark::DotOrComma, true);
    if (v) value = *v;
    return v.has_value();
}

bool PlaceCoordinates(const QString& entry, double& longitude, double& latitude) {
    const QStringList fields = entry.split(u';');
    double lon = 0, lat = 0;
    // Both numbers go into locals first, so a failed read leaves the caller's values untouched.
    if (fields.size() < 3 || !ReadDecimal(fields[1], lon) || !ReadDecimal(fields[2], lat)) return false;
    longitude = lon;
    latitude = lat;
    return true;
}

QString PlaceName(const QString& entry) { return entry.section(u';', 0, 0).trimmed(); }

} // namespace quintor
