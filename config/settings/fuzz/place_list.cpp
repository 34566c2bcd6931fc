// GEOPOS.DAT as any bytes: the place list's entries, and each entry's place
// and coordinates as the settings window reads them.
#include "config/settings/PlaceList.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace quintor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& entry : PlaceEntries(bytes)) {
        (void)PlaceName(entry);
        double longitude = 0, latitude = 0;
        if (PlaceCoordinates(entry, longitude, latitude) && (std::isnan(longitude) || std::isnan(latitude)))
            std::abort();
    }
    return 0;
}
