// The engine's typed value: a type byte, an 8-byte payload and an owned text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

enum class TRtValueType : std::uint8_t {
    None = 0,       // no value: a failed lookup or read
    rvBool = 1,     // payload byte 0/1; "WAHR" / "FALSCH"
    rvListItem = 2, // 0-based item number; the item's name
    rvInt = 3,      // int32; "%i"
    rvDouble = 4,   // double; fixed decimals
    rvText = 5,     // the text itself
    rvTime = 6,     // seconds of the day; hh:mm:ss
    rvDate = 7,     // local seconds of the day's start; dd.mm.yyyy
    rvDateTime = 8, // local seconds; dd.mm.yyyy hh:mm:ss
};

// True for the five types whose payload is an int32.
constexpr bool IsIntPayload(TRtValueType t) {
    return t == TRtValueType::rvListItem || t == TRtValueType::rvInt || t == TRtValueType::rvTime ||
           t == TRtValueType::rvDate || t == TRtValueType::rvDateTime;
}

// Copied by value. The payload is raw: writing it as one type and reading it
// as another reinterprets the bytes, as the engine does where it overwrites a
// payload without changing the type. Every setter clears all eight bytes first.
//
// The text comes first: the payload and type then end the value, and a record
// that holds a value as [[no_unique_address]] puts small fields of its own in
// the seven bytes of padding after them.
struct TRtValue {
    // rvText values hold their text here (possibly none); other types only
    // where a conversion says that a text stays attached or a text form is asked for.
    std::optional<std::string> Text;
    // On an 8-byte boundary, so that a store of the whole payload never
    // straddles two cache lines (a load after such a store waits for it).
    alignas(8) std::array<std::uint8_t, 8> Payload{};
    TRtValueType Type = TRtValueType::None;

    std::int32_t Int() const;
    double Double() const;
    bool Bool() const { return Payload[0] != 0; }

    void SetInt(std::int32_t value);
    void SetDouble(double value);
    void SetBool(bool value);
    void ClearPayload() { Payload.fill(0); }

    static TRtValue MakeBool(bool value);
    static TRtValue MakeInt(std::int32_t value, TRtValueType type = TRtValueType::rvInt);
    static TRtValue MakeDouble(double value);
    static TRtValue MakeText(std::optional<std::string> text);
};
