// The key a line of "KEY=value" entries begins with, looked up in a reader's
// key table (entries with a `Key` field ending in '=').
#pragma once

#include <string_view>

// The table entry whose key is the line's text up to and including its first
// '='; null when the line has no '=' or the table no such key.
template <typename Table> const typename Table::value_type* LeadingKey(const Table& keys, std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return nullptr;
    const std::string_view name = line.substr(0, eq + 1);
    for (const auto& key : keys)
        if (key.Key == name) return &key;
    return nullptr;
}
