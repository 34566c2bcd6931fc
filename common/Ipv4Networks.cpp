/*
 * Turns address texts into host-order numbers and tests them against networks kept as address and
 * mask. An entry's host bits are cleared when it is read, which lets the membership test be a
 * single AND and compare.
 */
#include "common/Ipv4Networks.h"

#include "common/NumberText.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

std::optional<std::uint32_t> ReadIpv4(const std::string& text) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return std::nullopt;
    return ntohl(parsed.s_addr);
}

std::optional<TIpv4Network> ReadIpv4Network(std::string entry) {
    while (!entry.empty() && entry.front() == ' ')
        entry.erase(0, 1);
    while (!entry.empty() && entry.back() == ' ')
        entry.pop_back();
    // Without a slash the entry is a single address, so all 32 bits count.
    int prefix = 32;
    const size_t slash = entry.find('/');
    if (slash != std::string::npos) {
        bool ok = false;
        prefix = CStrToIntOk(std::string_view(entry).substr(slash + 1), ok);
        if (!ok || prefix < 0 || prefix > 32) return std::nullopt;
        entry.resize(slash);
    }
    const std::optional<std::uint32_t> address = ReadIpv4(entry);
    if (!address) return std::nullopt;
    // Shifting a 32-bit value by 32 is undefined, so prefix 0 gets its mask directly; 24 gives
    // 0xFFFFFF00.
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    return TIpv4Network{*address & mask, mask};
}

// Appends to networks without clearing it; the good entries stay in it even when false is
// returned.
bool ReadIpv4Networks(std::string_view list, std::vector<TIpv4Network>& networks) {
    bool allRead = true;
    size_t start = 0;
    // The last entry ends at list.size(), so start becomes size + 1 and ends the loop; after a
    // trailing comma one empty entry is still seen and skipped.
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string entry(list.substr(start, comma - start));
        if (entry.find_first_not_of(' ') != std::string::npos) {
            if (const auto net = ReadIpv4Network(entry))
                networks.push_back(*net);
            else
                allRead = false;
        }
        start = comma + 1;
    }
    return allRead;
}

bool InIpv4Networks(const std::string& address, const std::vector<TIpv4Network>& networks) {
    const std::optional<std::uint32_t> parsed = ReadIpv4(address);
    if (!parsed) return false;
    for (const TIpv4Network& net : networks)
        if ((*parsed & net.Mask) == net.Address) return true;
    return false;
}
