#pragma once
// The dynamically typed RPC value with its XML and Bin encodings.

#include "common/xmlrpc/XmlRpcException.h"
#include "common/xmlrpc/XmlRpcNesting.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace XmlRpc {

class XmlRpcXmlScanner;
class XmlRpcBinReader;

enum class XmlRpcValueType : std::uint8_t {
    Invalid = 0,
    Boolean = 1,
    Int = 2,
    Double = 3,
    String = 4,
    DateTime = 5,
    Base64 = 6,
    Array = 7,
    Struct = 8,
};

// A date-time value: calendar numbers as they stand on the wire (full year, month
// 1-12, day 1-31, hour, minute, second). The Bin encoding counts them as seconds
// since 1 January 1970 UTC.
struct XmlRpcDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const XmlRpcDateTime&) const = default;
};

class XmlRpcValue {
public:
    using BinaryData = std::vector<unsigned char>;
    using ValueArray = std::vector<XmlRpcValue>;
    using ValueStruct = std::map<std::string, XmlRpcValue>; // byte-wise ascending names

    XmlRpcValue() = default;
    XmlRpcValue(bool value) : data_(std::in_place_type<bool>, value) {}
    XmlRpcValue(int value) : data_(std::in_place_type<int>, value) {}
    XmlRpcValue(double value) : data_(std::in_place_type<double>, value) {}
    XmlRpcValue(std::string value) : data_(std::move(value)) {}
    XmlRpcValue(const char* value) : data_(std::string(value)) {}
    XmlRpcValue(const XmlRpcDateTime& value) : data_(value) {}
    XmlRpcValue(BinaryData value) : data_(std::move(value)) {}
    // Reads one <value> element at offset; the value stays Invalid when that fails.
    XmlRpcValue(std::string_view xml, std::size_t& offset) { readXml(xml, offset); }

    void reset() { data_ = std::monostate{}; }
    XmlRpcValueType type() const { return static_cast<XmlRpcValueType>(data_.index()); }
    bool valid() const { return type() != XmlRpcValueType::Invalid; }

    // Invalid becomes the type with a fresh payload; another type throws "type error".
    void requireType(XmlRpcValueType t);

    bool& asBool();
    int& asInt();
    double& asDouble();
    std::string& asString();
    XmlRpcDateTime& asDateTime();
    BinaryData& asBinary();
    ValueArray& asArray();
    ValueStruct& asStruct();
    // Reading access: throws "type error" unless the value has that type.
    bool getBool() const;
    int getInt() const;
    double getDouble() const;
    const std::string& getString() const;
    const XmlRpcDateTime& getDateTime() const;
    const BinaryData& getBinary() const;

    // String/Base64 byte count, Array element count, Struct member count.
    int size() const;

    void ensureArraySize(int n);
    XmlRpcValue& at(int i); // grows the array
    void requireArraySize(int n) const;
    XmlRpcValue& checkedAt(int i); // never grows
    const XmlRpcValue& checkedAt(int i) const;
    XmlRpcValue& operator[](int i) { return at(i); }

    void requireStruct();
    XmlRpcValue& member(const std::string& name); // created Invalid when missing
    XmlRpcValue& operator[](const std::string& name) { return member(name); }
    XmlRpcValue& operator[](const char* name) { return member(name); }
    bool contains(const std::string& name) const;

    void assign(const XmlRpcValue& other) { *this = other; }
    void assignText(const char* text) { data_ = std::string(text); }

    bool readXml(std::string_view xml, std::size_t& offset);
    bool readXml(XmlRpcXmlScanner& scanner, std::size_t& offset);
    std::string writeXml() const;
    void writeXml(std::string& out) const;

    bool readBin(std::string_view bin, std::size_t& offset);
    bool readBin(XmlRpcBinReader& reader);
    std::string writeBin() const;
    bool writeBin(std::string& out) const; // false (and nothing kept) when an Invalid part is met

    bool operator==(const XmlRpcValue& other) const;

private:
    std::variant<std::monostate, bool, int, double, std::string, XmlRpcDateTime, BinaryData, ValueArray,
                 ValueStruct>
        data_;
};

} // namespace XmlRpc
