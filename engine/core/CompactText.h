// A record text in eight bytes: up to six bytes are kept in place, a longer
// text in one allocation of its exact length (no capacity, no separate
// header). For texts that most records hold short or alike (an object's
// description and unit), where a std::string costs 32 bytes a record.
//
// Reads like a std::string_view (and converts to std::string by value);
// copies are deep. Any byte value, NUL included, is kept.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <string_view>

class TCompactText {
public:
    static constexpr std::size_t kInPlace = 6;

    TCompactText() = default;
    explicit TCompactText(std::string_view text) { assign(text); }
    TCompactText(const TCompactText& other) { assign(other.view()); }
    TCompactText(TCompactText&& other) noexcept : raw_(other.raw_) { other.raw_ = 0; }
    TCompactText& operator=(const TCompactText& other) {
        if (this != &other) assign(other.view());
        return *this;
    }
    TCompactText& operator=(TCompactText&& other) noexcept {
        if (this != &other) {
            Release();
            raw_ = other.raw_;
            other.raw_ = 0;
        }
        return *this;
    }
    TCompactText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    TCompactText& operator=(const std::string& text) { return *this = std::string_view(text); }
    TCompactText& operator=(const char* text) { return *this = std::string_view(text); }
    ~TCompactText() { Release(); }

    void assign(std::string_view text) {
        // text may lie in this text's own block: build the new form first.
        std::uint64_t next = 0;
        if (text.size() <= kInPlace) {
            if (!text.empty()) {
                char bytes[8] = {};
                bytes[0] = static_cast<char>(text.size() << 1 | 1);
                std::memcpy(bytes + 1, text.data(), text.size());
                std::memcpy(&next, bytes, sizeof next);
            }
        } else {
            const std::size_t size = text.size();
            auto* block = static_cast<char*>(std::malloc(kHeader + size + 1));
            if (!block) throw std::bad_alloc();
            std::memcpy(block, &size, kHeader);
            std::memcpy(block + kHeader, text.data(), size);
            block[kHeader + size] = '\0';
            next = reinterpret_cast<std::uintptr_t>(block);
        }
        Release();
        raw_ = next;
    }
    TCompactText& operator+=(std::string_view more) {
        if (!more.empty()) assign(std::string(view()).append(more));
        return *this;
    }

    std::string_view view() const {
        if (InPlace()) return {InPlaceBytes(), static_cast<std::size_t>((raw_ & 0xFF) >> 1)};
        if (const char* block = Heap()) {
            std::size_t size = 0;
            std::memcpy(&size, block, kHeader);
            return {block + kHeader, size};
        }
        return {};
    }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }
    operator std::string() const { return str(); }

    bool empty() const { return raw_ == 0; }
    std::size_t size() const { return view().size(); }
    // NUL-terminated.
    const char* c_str() const {
        if (InPlace()) return InPlaceBytes();
        if (const char* block = Heap()) return block + kHeader;
        return "";
    }
    const char* data() const { return c_str(); }
    char front() const { return view().front(); }
    char back() const { return view().back(); }
    char operator[](std::size_t i) const { return view()[i]; }
    std::size_t find(std::string_view what, std::size_t from = 0) const { return view().find(what, from); }
    std::size_t find(char what, std::size_t from = 0) const { return view().find(what, from); }
    bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }

    friend bool operator==(const TCompactText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const TCompactText& a, const TCompactText& b) { return a.view() == b.view(); }
    friend std::string operator+(std::string_view a, const TCompactText& b) {
        std::string out(a);
        return out += b.view();
    }
    friend std::string operator+(const TCompactText& a, std::string_view b) {
        std::string out(a.view());
        return out += b;
    }
    friend std::ostream& operator<<(std::ostream& out, const TCompactText& text) { return out << text.view(); }

private:
    // A longer text's block: its length, then its bytes and a NUL.
    static constexpr std::size_t kHeader = sizeof(std::size_t);
    static_assert(std::endian::native == std::endian::little);

    // Bit 0 of the first byte marks a text in place (a block's address is
    // even); the length is in the bits above, the bytes and a NUL follow.
    bool InPlace() const { return (raw_ & 1) != 0; }
    const char* InPlaceBytes() const { return reinterpret_cast<const char*>(&raw_) + 1; }
    const char* Heap() const { return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(raw_)); }
    void Release() {
        if (raw_ != 0 && !InPlace()) std::free(reinterpret_cast<void*>(static_cast<std::uintptr_t>(raw_)));
        raw_ = 0;
    }

    std::uint64_t raw_ = 0;
};

static_assert(sizeof(TCompactText) == 8);
