// Feeds arbitrary text to the engine's text readers and the display encoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/output/Encoders.h"
#include "common/NumberText.h"
#include "common/TextUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool ok = false;
    const int strict = CStrToIntOk(text, ok);
    // Whatever the strict reader accepts, the plain one must read as the same number; text it
    // rejects is not compared.
    if (ok && strict != CStrToInt(text)) std::abort();
    (void)CStrToDouble(text, ok);
    (void)StringToDouble(text);
    (void)FormatDoubleStr(1.5, text.substr(0, 8));

    // Empty input has no first byte to read, so it takes 1; otherwise 0 to 7, as 'A' (65) gives 1.
    const int n = size > 0 ? data[0] % 8 : 1;
    (void)StrField(text, n, ';');
    std::string field;
    const int len = CStrField(field, 7, n, text, '%');
    // A negative length passes whatever field holds.
    if (len > 7 || (len >= 0 && static_cast<int>(field.size()) != len)) std::abort();
    (void)StrKeyValue("MA=", text, ';');
    // A copy, since the extraction edits its argument and the input is const; it may shorten the
    // list but not lengthen it.
    std::string list(text);
    (void)StrExtractKeyValue("B=", list, ",");
    if (list.size() > text.size()) std::abort();
    (void)ListItemNames(text);

    const std::string bytes = EncodeDisplayText(n % 3, text);
    if (bytes != "OVERFLOW" && !bytes.ends_with("0x03")) std::abort();
    return 0;
}
