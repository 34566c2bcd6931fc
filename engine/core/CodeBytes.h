// An object's byte code in one allocation: its length, then the bytes. The
// record holds one pointer (a vector holds three), and a program costs no
// more than its bytes. Reads like a std::vector<std::uint8_t> (size, data,
// indexing, iteration); copies are deep. data() stays put until the code is
// assigned anew.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

class TCodeBytes {
public:
    using value_type = std::uint8_t;
    using iterator = std::uint8_t*;
    using const_iterator = const std::uint8_t*;

    TCodeBytes() = default;
    TCodeBytes(const TCodeBytes& other) { Assign(other.data(), other.size()); }
    TCodeBytes(TCodeBytes&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    TCodeBytes& operator=(const TCodeBytes& other) {
        if (this != &other) Assign(other.data(), other.size());
        return *this;
    }
    TCodeBytes& operator=(TCodeBytes&& other) noexcept {
        if (this != &other) {
            std::free(block_);
            block_ = other.block_;
            other.block_ = nullptr;
        }
        return *this;
    }
    TCodeBytes& operator=(const std::vector<std::uint8_t>& bytes) {
        Assign(bytes.data(), bytes.size());
        return *this;
    }
    TCodeBytes& operator=(std::initializer_list<std::uint8_t> bytes) {
        Assign(bytes.begin(), bytes.size());
        return *this;
    }
    ~TCodeBytes() { std::free(block_); }

    // n bytes of value.
    void assign(std::size_t n, std::uint8_t value) {
        Reserve(n);
        if (block_) std::memset(Bytes(), value, n);
    }
    void clear() {
        std::free(block_);
        block_ = nullptr;
    }

    std::size_t size() const {
        std::size_t n = 0;
        if (block_) std::memcpy(&n, block_, kHeader);
        return n;
    }
    bool empty() const { return block_ == nullptr; }
    // The allocation holding the bytes: the same only while the bytes are.
    const void* block() const { return block_; }
    std::uint8_t* data() { return block_ ? Bytes() : nullptr; }
    const std::uint8_t* data() const { return block_ ? Bytes() : nullptr; }
    std::uint8_t& operator[](std::size_t i) { return Bytes()[i]; }
    std::uint8_t operator[](std::size_t i) const { return Bytes()[i]; }
    std::uint8_t back() const { return Bytes()[size() - 1]; }
    std::uint8_t* begin() { return data(); }
    std::uint8_t* end() { return data() + size(); }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size(); }

    std::vector<std::uint8_t> vector() const { return {begin(), end()}; }

    friend bool operator==(const TCodeBytes& a, const std::vector<std::uint8_t>& b) {
        return a.size() == b.size() && std::equal(b.begin(), b.end(), a.begin());
    }
    friend bool operator==(const TCodeBytes& a, const TCodeBytes& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    static constexpr std::size_t kHeader = sizeof(std::size_t);

    std::uint8_t* Bytes() const { return reinterpret_cast<std::uint8_t*>(block_ + kHeader); }

    // Room for exactly n bytes (none for 0); the old bytes are gone.
    void Reserve(std::size_t n) {
        char* next = nullptr;
        if (n > 0) {
            next = static_cast<char*>(std::malloc(kHeader + n));
            if (!next) throw std::bad_alloc();
            std::memcpy(next, &n, kHeader);
        }
        std::free(block_);
        block_ = next;
    }
    void Assign(const std::uint8_t* bytes, std::size_t n) {
        // bytes may lie in this code's own block: copy before freeing it.
        char* old = block_;
        block_ = nullptr;
        Reserve(n);
        if (n > 0) std::memcpy(Bytes(), bytes, n);
        std::free(old);
    }

    char* block_ = nullptr;
};

static_assert(sizeof(TCodeBytes) == sizeof(void*));
