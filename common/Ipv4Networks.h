#pragma once
// IPv4 addresses and networks as written in settings and on command lines:
// "192.168.1.0/24", "10.0.0.5" (a single address), lists separated by ','.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TIpv4Network {
    std::uint32_t Address = 0; // host order, masked
    std::uint32_t Mask = 0;
};

// A dotted address in host order.
std::optional<std::uint32_t> ReadIpv4(const std::string& text);
// "a.b.c.d" or "a.b.c.d/prefix", blanks around it allowed.
std::optional<TIpv4Network> ReadIpv4Network(std::string entry);
// Every entry of a ','-separated list; empty entries skipped, entries that do
// not read skipped and counted in false.
bool ReadIpv4Networks(std::string_view list, std::vector<TIpv4Network>& networks);
// The dotted address lies in one of the networks.
bool InIpv4Networks(const std::string& address, const std::vector<TIpv4Network>& networks);
