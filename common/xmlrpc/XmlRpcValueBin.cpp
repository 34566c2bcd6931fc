// The Bin encoding of XmlRpcValue.

#include "common/xmlrpc/XmlRpcBinReader.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <cmath>
#include <limits>

namespace XmlRpc {
namespace {

// Type codes on the wire. They are numbered differently from XmlRpcValueType (Int is 1 here and 2
// there), so the two must be mapped by name and not cast.
enum BinType : std::int32_t {
    BinInt = 1,
    BinBoolean = 2,
    BinString = 3,
    BinDouble = 4,
    BinDateTime = 5,
    BinBase64 = 6,
    BinArray = 0x100,
    BinStruct = 0x101,
};

// Turns a fraction below 1 into an integer mantissa that fits 32 bits. The value 1.0 is 0.5 times
// 2^1 and is stored as mantissa 536870912 with exponent 1.
constexpr double kMantissaScale = 1073741824.0; // 2^30

// The Bin seconds count reads a date-time's calendar numbers as UTC.
long long daysFromCivil(long long year, long long month, long long day) {
    // Month 13 becomes January of the next year and month 0 December of the previous one. The day
    // is not normalised but simply added at the end, so day 0 is the last day of the month before.
    year += (month >= 1 ? (month - 1) / 12 : (month - 12) / 12); // normalise the month
    month = ((month - 1) % 12 + 12) % 12 + 1;
    // Years are counted from March, which puts the leap day at the end of the year and lets one
    // formula serve all months.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are shifted to round down; yoe then stays
    // within 0 to 399.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yoe = year - era * 400;
    // Days before the month in a year starting in March: March gives 0, April (153 + 2) / 5 = 31.
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 the distance from 1 March of year 0 to
    // 1 January 1970. That January day has era 4 and doe 135080, so 584388 + 135080 - 719468 gives
    // 0.
    return era * 146097 + doe - 719468 + (day - 1);
}

// The inverse of daysFromCivil, with the time of day split off first.
XmlRpcDateTime civilFromSeconds(long long seconds) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Keeps the time of day non-negative before 1970: -1 second becomes day -1 with rest 86399,
    // which is 23:59:59 on 31 December 1969.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year within the
    // era.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    XmlRpcDateTime t;
    // January and February close the year that began in March, so they belong to the next calendar
    // year.
    t.year = static_cast<int>(yoe + era * 400 + (month <= 2));
    t.month = static_cast<int>(month);
    t.day = static_cast<int>(day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

// Writes two 32-bit words, mantissa then exponent. About 30 significant bits survive, so most of a
// double's lowest bits are lost.
void writeDouble(std::string& out, double value) {
    std::int32_t mantissa = 0;
    std::int32_t exponent = 0;
    if (std::isinf(value)) { // beyond every finite exponent: reads back as infinity
        mantissa = value > 0 ? 0x40000000 : -0x40000000;
        exponent = std::numeric_limits<std::int32_t>::max();
    } else if (std::isfinite(value)) { // NaN has no form and is written as 0
        int e = 0;
        const double fraction = std::frexp(value, &e);
        // The cast cuts toward zero, which keeps the mantissa below 2^30 in size. Rounding up
        // could turn the largest finite double into infinity when read back.
        mantissa = static_cast<std::int32_t>(fraction * kMantissaScale);
        exponent = e;
    }
    appendBe32(out, static_cast<std::uint32_t>(mantissa));
    appendBe32(out, static_cast<std::uint32_t>(exponent));
}

bool readValue(XmlRpcValue& value, XmlRpcBinReader& reader);

// Reads the payload that follows the type word. On failure the value may be half filled and the
// reader advanced; readValue undoes both.
bool readTyped(XmlRpcValue& value, XmlRpcBinReader& reader, std::int32_t type) {
    switch (type) {
    case BinInt: {
        std::int32_t n;
        if (!reader.readBe32(n)) return false;
        value = XmlRpcValue(static_cast<int>(n));
        return true;
    }
    case BinBoolean: {
        unsigned char b;
        if (!reader.readByte(b)) return false;
        value = XmlRpcValue(b != 0);
        return true;
    }
    case BinString: {
        std::string_view bytes;
        // The bytes are still a view into the input here, so grow can refuse their cost before the
        // copy is made.
        if (!reader.readCountedBytes(bytes) || !reader.grow(XmlRpcParseGuard::textCost(bytes.size()))) return false;
        value = XmlRpcValue(std::string(bytes));
        return true;
    }
    case BinDouble: {
        // Checks for both words at once, which is why the results of the two reads below are not
        // tested.
        if (reader.remaining() < 8) return false;
        std::int32_t mantissa, exponent;
        reader.readBe32(mantissa);
        reader.readBe32(exponent);
        value = XmlRpcValue(std::ldexp(mantissa / kMantissaScale, exponent));
        return true;
    }
    case BinDateTime: {
        std::int32_t seconds;
        if (!reader.readBe32(seconds)) return false;
        value = XmlRpcValue(civilFromSeconds(seconds));
        return true;
    }
    case BinBase64: {
        std::string_view bytes;
        if (!reader.readCountedBytes(bytes) || !reader.grow(XmlRpcParseGuard::textCost(bytes.size()))) return false;
        value = XmlRpcValue(XmlRpcValue::BinaryData(bytes.begin(), bytes.end()));
        return true;
    }
    case BinArray: {
        std::int32_t count;
        // The count comes from the input and is not used to reserve space: elements are added one
        // by one, so a large count over short input fails at the first element that cannot be
        // read.
        if (!reader.readBe32(count) || count < 0) return false;
        auto& elements = value.asArray();
        for (std::int32_t i = 0; i < count; ++i) {
            elements.emplace_back();
            if (!readValue(elements.back(), reader)) return false;
        }
        return true;
    }
    case BinStruct: {
        std::int32_t count;
        if (!reader.readBe32(count) || count < 0) return false;
        auto& members = value.asStruct();
        for (std::int32_t i = 0; i < count; ++i) {
            std::string_view name;
            if (!reader.readCountedBytes(name) ||
                !reader.grow(XmlRpcParseGuard::kMemberCost + XmlRpcParseGuard::textCost(name.size())))
                return false;
            // readValue resets the member before filling it, so nothing of an earlier value under
            // the same name remains.
            XmlRpcValue& member = members[std::string(name)]; // a later equal name replaces the earlier
            if (!readValue(member, reader)) return false;
        }
        return true;
    }
    default:
        // The length of an unknown type's payload cannot be told, so it cannot be skipped either.
        return false;
    }
}

// Reads one type word and its payload. Containers recurse through here, each level counted by
// enter and leave.
bool readValue(XmlRpcValue& value, XmlRpcBinReader& reader) {
    const std::size_t saved = reader.offset();
    value.reset();
    std::int32_t type;
    if (reader.stopped() || !reader.grow(XmlRpcParseGuard::kValueCost) || !reader.readBe32(type)) return false;
    const bool container = type == BinArray || type == BinStruct;
    bool ok = false;
    if (!container) {
        ok = readTyped(value, reader, type);
    } else if (reader.enter()) {
        // The result is stored instead of returned at once, so that leave matches a successful
        // enter even when the content fails.
        ok = readTyped(value, reader, type);
        reader.leave();
    }
    // Goes back to the value's own type word. Enclosing containers do the same in turn, so a
    // failure deep inside ends at the start of the outermost value.
    if (!ok) {
        value.reset();
        reader.setOffset(saved);
    }
    return ok;
}

} // namespace

bool XmlRpcValue::readBin(std::string_view bin, std::size_t& offset) {
    XmlRpcBinReader reader(bin, offset);
    const bool ok = readBin(reader);
    offset = reader.offset();
    return ok;
}

bool XmlRpcValue::readBin(XmlRpcBinReader& reader) {
    return readValue(*this, reader);
}

// An empty result means failure without doubt, because any value that can be encoded yields at
// least its type word.
std::string XmlRpcValue::writeBin() const {
    std::string out;
    if (!writeBin(out)) out.clear();
    return out;
}

// Appends to out and remembers the old length, so that a failed value can be cut off again.
bool XmlRpcValue::writeBin(std::string& out) const {
    const std::size_t start = out.size();
    bool ok = true;
    switch (type()) {
    case XmlRpcValueType::Invalid:
        ok = false;
        break;
    case XmlRpcValueType::Int:
        appendBe32(out, BinInt);
        appendBe32(out, static_cast<std::uint32_t>(std::get<int>(data_)));
        break;
    case XmlRpcValueType::Boolean:
        appendBe32(out, BinBoolean);
        out += static_cast<char>(std::get<bool>(data_) ? 1 : 0);
        break;
    case XmlRpcValueType::String: {
        const auto& text = std::get<std::string>(data_);
        appendBe32(out, BinString);
        appendBe32(out, static_cast<std::uint32_t>(text.size()));
        out += text;
        break;
    }
    case XmlRpcValueType::Double:
        appendBe32(out, BinDouble);
        writeDouble(out, std::get<double>(data_));
        break;
    case XmlRpcValueType::DateTime: {
        const XmlRpcDateTime& t = std::get<XmlRpcDateTime>(data_);
        // Computed in 64 bits so that the sum itself does not overflow. One second past midnight
        // on 2 January 1970 gives 86400 + 1; hour 24 simply runs into the next day.
        const long long seconds = daysFromCivil(t.year, t.month, t.day) * 86400 +
                                  static_cast<long long>(t.hour) * 3600 +
                                  static_cast<long long>(t.minute) * 60 + t.second;
        appendBe32(out, BinDateTime);
        appendBe32(out, static_cast<std::uint32_t>(seconds)); // wraps outside 1901..2038
        break;
    }
    case XmlRpcValueType::Base64: {
        const auto& bytes = std::get<BinaryData>(data_);
        appendBe32(out, BinBase64);
        appendBe32(out, static_cast<std::uint32_t>(bytes.size()));
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        break;
    }
    case XmlRpcValueType::Array: {
        const auto& elements = std::get<ValueArray>(data_);
        appendBe32(out, BinArray);
        appendBe32(out, static_cast<std::uint32_t>(elements.size()));
        // The first element that cannot be encoded ends the loop. The count and the elements
        // before it are already in out and go away with the resize below.
        for (const auto& element : elements)
            if (!(ok = element.writeBin(out))) break;
        break;
    }
    case XmlRpcValueType::Struct: {
        const auto& members = std::get<ValueStruct>(data_);
        appendBe32(out, BinStruct);
        appendBe32(out, static_cast<std::uint32_t>(members.size()));
        // Members leave in the map's name order, whatever the order of insertion.
        for (const auto& [name, member] : members) {
            appendBe32(out, static_cast<std::uint32_t>(name.size()));
            out += name;
            if (!(ok = member.writeBin(out))) break;
        }
        break;
    }
    }
    // Each nested call trims to its own start and the outermost one to the length the caller
    // passed in, so earlier content of out survives.
    if (!ok) out.resize(start);
    return ok;
}

} // namespace XmlRpc
