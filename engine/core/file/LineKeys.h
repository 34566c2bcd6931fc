// The key a line of "KEY=value" entries begins with, looked up in a reader's
// key table (entries with a `Key` field, or (id, key) pairs, keys ending in '=').
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

// line.starts_with(key) for the short keys of the readers, without a library call.
inline bool HasPrefix(std::string_view line, std::string_view key) {
    if (line.size() < key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (line[i] != key[i]) return false;
    return true;
}

// line.find(c) != npos for the short lines of the readers, without a library call.
inline bool HasChar(std::string_view line, char c) {
    for (const char ch : line)
        if (ch == c) return true;
    return false;
}

// The key text of a table entry: its `Key` field, or the second of a pair.
template <typename Entry> std::string_view KeyText(const Entry& entry) {
    return entry.Key;
}
template <typename Id> std::string_view KeyText(const std::pair<Id, std::string_view>& entry) {
    return entry.second;
}

// The table entry whose key is the line's text up to and including its first
// '='; null when the line has no '=' or the table no such key.
template <typename Table> auto LeadingKey(const Table& keys, std::string_view line) -> decltype(&keys[0]) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return nullptr;
    const std::string_view name = line.substr(0, eq + 1);
    for (const auto& key : keys)
        if (KeyText(key) == name) return &key;
    return nullptr;
}

// LeadingKey over a fixed table (an array of entries with a `Key` field or
// of (id, key) pairs), found by the line's first two characters
// instead of a pass over the table. A key whose only '=' ends it is the
// line's key exactly when the line begins with it, so no '=' is searched.
template <typename Table> class TLeadingKeyIndex {
public:
    using Entry = std::remove_cvref_t<decltype(std::declval<const Table&>()[0])>;

    explicit TLeadingKeyIndex(const Table& keys) : keys_(keys) {
        for (auto& slot : slots_)
            slot.fill(kNone);
        for (std::size_t k = 0; k < std::size(keys); ++k) {
            const std::string_view key = KeyText(keys[k]);
            if (key.size() < 2 || key.size() > kMaxKey || key.find('=') != key.size() - 1 || k >= kNone) {
                linear_ = true;
                continue;
            }
            auto& slot = slots_[SlotOf(key[0], key[1])];
            std::size_t free = 0;
            while (free < slot.size() && slot[free] != kNone)
                ++free;
            if (free == slot.size())
                linear_ = true;
            else
                slot[free] = static_cast<std::uint8_t>(k);
        }
    }

    const Entry* Find(std::string_view line) const {
        if (linear_) return LeadingKey(keys_, line);
        if (line.size() < 2) return nullptr;
        for (const std::uint8_t k : slots_[SlotOf(line[0], line[1])]) {
            if (k == kNone) break;
            const std::string_view key = KeyText(keys_[k]);
            if (HasPrefix(line, key)) return &keys_[k];
        }
        return nullptr;
    }

private:
    static constexpr std::uint8_t kNone = 0xFF;
    static constexpr std::size_t kMaxKey = 16;

    static std::size_t SlotOf(char first, char second) {
        return (static_cast<unsigned char>(first) & 31u) << 5 | (static_cast<unsigned char>(second) & 31u);
    }

    const Table& keys_;
    bool linear_ = false; // a key the slots cannot hold: every lookup searches the table
    std::array<std::array<std::uint8_t, 4>, 32 * 32> slots_{};
};
