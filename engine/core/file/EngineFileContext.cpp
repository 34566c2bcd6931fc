/*
 * Caps what the counts in a file may allocate: the constructor sets the allowance from the file
 * size, and each Take leaves less for later calls.
 */
#include "engine/core/file/EngineFileContext.h"

#include <algorithm>
#include <climits>

namespace {

// 16 MiB plus 64 bytes for every byte of the file.
constexpr std::uintmax_t kBaseAllowance = std::uintmax_t{16} << 20;
constexpr std::uintmax_t kBytesPerFileByte = 64;

} // namespace

TLoadBudget::TLoadBudget(std::uintmax_t fileBytes)
    : left_(kBaseAllowance +
            std::min<std::uintmax_t>(fileBytes, std::uintmax_t{1} << 40) * kBytesPerFileByte) {}

int TLoadBudget::Take(long long n, std::size_t entryBytes) {
    if (n <= 0) return 0;
    const std::uintmax_t size = std::max<std::size_t>(entryBytes, 1);
    const std::uintmax_t wanted = std::min<std::uintmax_t>(static_cast<std::uintmax_t>(n), INT_MAX);
    // A 1000-byte file starts with 16841216 bytes, so 64-byte entries are granted up to 263144.
    const std::uintmax_t granted = std::min(wanted, left_ / size);
    left_ -= granted * size;
    return static_cast<int>(granted);
}
