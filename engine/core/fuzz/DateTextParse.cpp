// Date and time texts from outside (values sent by clients, engine-file start
// values): the parsers must never fail, and what they accept reads back the same.
#include "engine/core/DateTime.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char separator = static_cast<char>(data[0]);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (char sep : {' ', ':', '.', separator}) {
        const std::int64_t seconds = ParseTime(text, sep);
        if (ParseTime(FormatLocalTime(seconds), ':') != ((seconds % 86400) + 86400) % 86400) std::abort();

        const std::int64_t day = ParseDate(text, sep);
        const char detected = sep == ' ' ? DetectSeparator(text) : sep;
        if (day != 0 && detected != ':' && ParseDate(FormatLocalDate(day), '.') != day) std::abort();

        const std::int64_t moment = ParseDateTime(text, sep);
        if (moment != 0 && detected != ':' && FormatLocalDate(moment).size() == 10 &&
            ParseDateTime(FormatLocalDateTime(moment, ' '), ' ') != moment)
            std::abort();
    }
    return 0;
}
