// Record fields that most records leave empty: one pointer each, no
// allocation while empty. A large project pays 8 bytes per empty field
// instead of a whole string or vector header (24 or 32 bytes).
//
// TSparseText reads like a `const std::string&`; TSparseList<T> like a
// `std::vector<T>` with the usual filling calls; TSparseOptional<T> like a
// `std::optional<T>`. TSideBlock<T> keeps a group of such fields behind one
// pointer. Copies are deep.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The text sits in a heap string that exists only while it is not empty. empty() tests just the
// pointer, so whatever changes the text has to keep this rule. A move hands over the pointer and
// leaves the source reading as an empty text.
class TSparseText {
public:
    TSparseText() = default;
    explicit TSparseText(std::string_view text) { assign(text); }
    TSparseText(const TSparseText& other) { assign(other.str()); }
    TSparseText(TSparseText&&) noexcept = default;
    TSparseText& operator=(const TSparseText& other) {
        if (this != &other) assign(other.str());
        return *this;
    }
    TSparseText& operator=(TSparseText&&) noexcept = default;
    TSparseText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    TSparseText& operator=(const std::string& text) { return *this = std::string_view(text); }
    // The pointer must not be null: its length is found by scanning for the terminating zero.
    TSparseText& operator=(const char* text) { return *this = std::string_view(text); }

    // Only a non-empty text is held.
    void assign(std::string_view text) {
        // An empty text frees the string rather than clearing it, which keeps a null pointer the
        // one form of "empty". A held string is reused, so its buffer can serve again.
        if (text.empty())
            text_.reset();
        else if (text_)
            text_->assign(text);
        else
            text_ = std::make_unique<std::string>(text);
    }
    TSparseText& operator+=(std::string_view more) {
        // Appending nothing must not create a string, or empty() would report false for a text of
        // size 0.
        if (!more.empty()) {
            if (!text_) text_ = std::make_unique<std::string>();
            text_->append(more);
        }
        return *this;
    }
    TSparseText& operator+=(char c) { return *this += std::string_view(&c, 1); }

    // The reference points into the held string, or to the shared empty one. It goes stale once
    // the text is emptied, and one taken while the text was empty does not see a later assignment.
    const std::string& str() const { return text_ ? *text_ : Empty(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    std::string_view view() const { return str(); }

    bool empty() const { return !text_; }
    std::size_t size() const { return text_ ? text_->size() : 0; }
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    // As with std::string, front() and back() need a non-empty text. Index 0 is allowed on an
    // empty one and gives the terminating zero character.
    char front() const { return str().front(); }
    char back() const { return str().back(); }
    char operator[](std::size_t i) const { return str()[i]; }
    std::size_t find(std::string_view what, std::size_t from = 0) const { return view().find(what, from); }
    std::size_t find(char what, std::size_t from = 0) const { return view().find(what, from); }
    bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }

    friend bool operator==(const TSparseText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const TSparseText& a, const TSparseText& b) { return a.view() == b.view(); }
    friend std::string operator+(std::string_view a, const TSparseText& b) {
        std::string out(a);
        return out += b.view();
    }
    friend std::string operator+(const TSparseText& a, std::string_view b) {
        std::string out(a.view());
        return out += b;
    }
    friend std::ostream& operator<<(std::ostream& out, const TSparseText& text) { return out << text.view(); }

private:
    static const std::string& Empty() {
        // One string shared by all empty texts, built on first use, so that str() can return a
        // reference without allocating.
        static const std::string empty;
        return empty;
    }
    std::unique_ptr<std::string> text_;
};

// A vector behind one pointer, created by the first call that adds items. Reading the size,
// iterating and comparing work without a vector; access to single elements does not.
template <typename T> class TSparseList {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using size_type = std::size_t;

    TSparseList() = default;
    explicit TSparseList(std::vector<T> items) { *this = std::move(items); }
    // items() is copied into the by-value parameter of the vector assignment, which then moves the
    // copy into place. An empty source therefore allocates no vector here.
    TSparseList(const TSparseList& other) { *this = other.items(); }
    TSparseList(TSparseList&&) noexcept = default;
    TSparseList& operator=(const TSparseList& other) {
        if (this != &other) *this = other.items();
        return *this;
    }
    TSparseList& operator=(TSparseList&&) noexcept = default;
    // Replaces the whole vector, so pointers and iterators into the former one end here. Since the
    // parameter is a separate vector, assigning a list its own items() works.
    TSparseList& operator=(std::vector<T> items) {
        if (items.empty())
            items_.reset();
        else
            items_ = std::make_unique<std::vector<T>>(std::move(items));
        return *this;
    }
    TSparseList& operator=(std::initializer_list<T> items) { return *this = std::vector<T>(items); }

    // The items as a vector (an empty one while there are none).
    const std::vector<T>& items() const { return items_ ? *items_ : Empty(); }

    // Both tests are needed: Items() makes the vector before anything is in it, so an empty vector
    // can be held if adding the first item throws.
    bool empty() const { return !items_ || items_->empty(); }
    std::size_t size() const { return items_ ? items_->size() : 0; }
    // Without a vector begin() and end() are both null, so a range loop runs zero times. With one,
    // the pointers follow the vector's rules: growth beyond its capacity invalidates them.
    T* begin() { return items_ ? items_->data() : nullptr; }
    T* end() { return items_ ? items_->data() + items_->size() : nullptr; }
    const T* begin() const { return items_ ? items_->data() : nullptr; }
    const T* end() const { return items_ ? items_->data() + items_->size() : nullptr; }
    // Indexing, front() and back() dereference the pointer unchecked; the list must hold the
    // element asked for.
    T& operator[](std::size_t i) { return (*items_)[i]; }
    const T& operator[](std::size_t i) const { return (*items_)[i]; }
    T& front() { return items_->front(); }
    const T& front() const { return items_->front(); }
    T& back() { return items_->back(); }
    const T& back() const { return items_->back(); }

    // Unlike std::vector::clear, this frees the storage too, so no capacity is kept for refilling.
    void clear() { items_.reset(); }
    void assign(std::size_t n, const T& value) {
        if (n == 0)
            items_.reset();
        else
            Items().assign(n, value);
    }
    // Added items are value-initialized: resizing an empty list of int to 3 gives three zeros.
    // Resizing to 0 frees the vector.
    void resize(std::size_t n) {
        if (n == 0)
            items_.reset();
        else
            Items().resize(n);
    }
    void push_back(const T& value) { Items().push_back(value); }
    void push_back(T&& value) { Items().push_back(std::move(value)); }
    template <typename... Args> T& emplace_back(Args&&... args) {
        return Items().emplace_back(std::forward<Args>(args)...);
    }

    // Compares contents, not pointers: a list without a vector equals an empty vector.
    friend bool operator==(const TSparseList& a, const std::vector<T>& b) { return a.items() == b; }
    friend bool operator==(const TSparseList& a, const TSparseList& b) { return a.items() == b.items(); }

private:
    // Way in for the calls that add items: makes the vector on demand. Calls that may end with no
    // items check for that before coming here.
    std::vector<T>& Items() {
        if (!items_) items_ = std::make_unique<std::vector<T>>();
        return *items_;
    }
    static const std::vector<T>& Empty() {
        static const std::vector<T> empty;
        return empty;
    }
    std::unique_ptr<std::vector<T>> items_;
};

// A null pointer means "no value". Unlike the text and list above, a held value that is itself
// empty still counts as present: an optional holding an empty string has a value.
template <typename T> class TSparseOptional {
public:
    TSparseOptional() = default;
    TSparseOptional(const TSparseOptional& other) { *this = other; }
    TSparseOptional(TSparseOptional&&) noexcept = default;
    TSparseOptional& operator=(const TSparseOptional& other) {
        if (this == &other) return *this;
        // Goes through the value assignment below, so an existing allocation is reused. The cast
        // makes the source const, which selects a copy and leaves other unchanged.
        if (other.value_)
            *this = static_cast<const T&>(*other.value_);
        else
            value_.reset();
        return *this;
    }
    TSparseOptional& operator=(TSparseOptional&&) noexcept = default;
    // A held value is overwritten in place.
    template <typename U>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::decay_t<U>, TSparseOptional> &&
                 !std::is_same_v<std::decay_t<U>, std::optional<T>> &&
                 !std::is_same_v<std::decay_t<U>, std::nullopt_t>)
    TSparseOptional& operator=(U&& value) {
        // A new T is built first and then assigned over the old one, so the argument need only be
        // something T can be constructed from. The address stays the same, and references to the
        // held value remain valid.
        if (value_)
            *value_ = T(std::forward<U>(value));
        else
            value_ = std::make_unique<T>(std::forward<U>(value));
        return *this;
    }
    // An empty optional clears the field; a full one is copied into it.
    TSparseOptional& operator=(const std::optional<T>& value) {
        if (value)
            *this = static_cast<const T&>(*value);
        else
            value_.reset();
        return *this;
    }
    TSparseOptional& operator=(std::nullopt_t) {
        value_.reset();
        return *this;
    }

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // The value must be present: operator* and operator-> do not check, and operator-> returns
    // null when there is none.
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }
    void reset() { value_.reset(); }
    T value_or(T otherwise) const { return value_ ? *value_ : otherwise; }

    // As std::optional: equal to a value only when holding an equal one.
    template <typename U>
        requires(!std::is_same_v<U, TSparseOptional>)
    friend bool operator==(const TSparseOptional& a, const U& b) {
        // An empty field equals no value, not even a default one: an empty optional of int
        // compared with 0 gives false.
        return a.value_ && *a.value_ == b;
    }

private:
    std::unique_ptr<T> value_;
};

// A group of fields that most records leave empty, behind one pointer: no
// allocation until one of them is set. Reads see an empty T while none is;
// edit() makes the block. Copies are deep.
template <typename T> class TSideBlock {
public:
    TSideBlock() = default;
    TSideBlock(const TSideBlock& other) {
        if (other.block_) block_ = std::make_unique<T>(*other.block_);
    }
    TSideBlock(TSideBlock&&) noexcept = default;
    TSideBlock& operator=(const TSideBlock& other) {
        // The copy is complete before the old block is released, so a throwing copy leaves this
        // one as it was.
        if (this != &other) block_ = other.block_ ? std::make_unique<T>(*other.block_) : nullptr;
        return *this;
    }
    TSideBlock& operator=(TSideBlock&&) noexcept = default;

    // Without a block this refers to the shared empty T. Such a reference does not follow a later
    // edit(); call get() again after it.
    const T& get() const { return block_ ? *block_ : Empty(); }
    // Calling this allocates even if nothing is then set, and has_value() stays true until
    // reset(), a move or an assignment from an empty block. Use get() for reading.
    T& edit() {
        if (!block_) block_ = std::make_unique<T>();
        return *block_;
    }
    bool has_value() const { return block_ != nullptr; }
    void reset() { block_.reset(); }

private:
    static const T& Empty() {
        static const T empty;
        return empty;
    }
    std::unique_ptr<T> block_;
};
