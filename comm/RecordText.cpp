/*
 * Renders RPC values as flat text for readers that split on separators without unescaping.
 * ValueText does the central work and calls itself for nested arrays and structs; the device and
 * event records put brackets around its output. Separators inside texts and member names are
 * replaced before the structural ones are added, so the two cannot be confused. Change items go
 * another way: they keep their punctuation and lose only control characters.
 */
#include "comm/RecordText.h"

#include "common/xmlrpc/Base64.h"

#include <charconv>
#include <string>

namespace skervil {

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

char SafeChar(char c) {
    switch (c) {
    case ',':
    case ';':
        return '.';
    case '[':
    case '{':
        return '(';
    case ']':
    case '}':
        return ')';
    case '"':
        return '\'';
    default:
        // Without the cast, bytes from 128 up would be negative where char is signed and would
        // turn into blanks.
        return static_cast<unsigned char>(c) < 32 ? ' ' : c;
    }
}

std::string Quoted(std::string_view text) {
    return "\"" + FieldSafeText(text) + "\"";
}

std::string DoubleText(double value) {
    // Room for the largest double in fixed notation: 309 digits, a sign, the point and 6 decimals
    // make 317 characters. to_chars ignores the locale, so 0.5 is "0.500000" everywhere.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

// The text between the type element's tags of the value's XML.
std::string XmlInnerText(const XmlRpcValue& value) {
    const std::string xml = value.writeXml();
    // The first '>' closes the outer tag, the second the type element's; the text runs from there
    // to the next "</".
    const std::size_t open = xml.find('>', xml.find('>') + 1);
    const std::size_t close = xml.find("</", open);
    if (open == std::string::npos || close == std::string::npos) return {};
    return xml.substr(open + 1, close - open - 1);
}

// Read-only views of a value already known to be an array or a struct (the accessors
// change nothing when the type matches).
const XmlRpcValue::ValueArray& Elements(const XmlRpcValue& value) {
    return const_cast<XmlRpcValue&>(value).asArray();
}
const XmlRpcValue::ValueStruct& Members(const XmlRpcValue& value) {
    return const_cast<XmlRpcValue&>(value).asStruct();
}

void AppendMember(std::string& out, const std::string& name, const XmlRpcValue& value) {
    // Expects out to begin with its one opening character: "{" has size 1 and gets no comma,
    // "{A:1" does.
    if (out.size() > 1) out += ',';
    out += FieldSafeText(name);
    out += ':';
    out += ValueText(value);
}

} // namespace

std::string FieldSafeText(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = SafeChar(c);
    return out;
}

std::string ValueText(const XmlRpcValue& value) {
    switch (value.type()) {
    // Written as nothing, but the field keeps its place: an event of an invalid value and 1 is
    // "[,1]".
    case XmlRpcValueType::Invalid:
        return {};
    case XmlRpcValueType::Boolean:
        return value.getBool() ? "true" : "false";
    case XmlRpcValueType::Int:
        return std::to_string(value.getInt());
    case XmlRpcValueType::Double:
        return DoubleText(value.getDouble());
    case XmlRpcValueType::String:
        return Quoted(value.getString());
    case XmlRpcValueType::DateTime:
        return Quoted(XmlInnerText(value));
    case XmlRpcValueType::Base64: {
        const auto& bytes = value.getBinary();
        return Quoted(
            base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    }
    case XmlRpcValueType::Array: {
        std::string out = "{";
        // A flag rather than the length test of AppendMember, because an invalid first element
        // adds no text and the comma after it is still needed.
        bool first = true;
        for (const XmlRpcValue& element : Elements(value)) {
            if (!first) out += ',';
            first = false;
            out += ValueText(element);
        }
        return out + "}";
    }
    case XmlRpcValueType::Struct: {
        std::string out = "{";
        for (const auto& [name, member] : Members(value))
            AppendMember(out, name, member);
        return out + "}";
    }
    }
    return {};
}

std::string DeviceRecord(const XmlRpcValue& description) {
    if (description.type() != XmlRpcValueType::Struct) return "[" + ValueText(description) + "]";
    std::string out = "[";
    const auto& members = Members(description);
    // Written first by itself and skipped in the loop, so it appears once; the other members
    // follow in the struct's own order.
    if (const auto address = members.find("ADDRESS"); address != members.end())
        AppendMember(out, address->first, address->second);
    for (const auto& [name, member] : members)
        if (name != "ADDRESS") AppendMember(out, name, member);
    return out + "]";
}

std::string DeviceListText(const XmlRpcValue& devices) {
    if (devices.type() != XmlRpcValueType::Array) return DeviceRecord(devices);
    std::string out;
    for (const XmlRpcValue& device : Elements(devices))
        out += DeviceRecord(device);
    return out;
}

std::string EventRecord(const std::vector<XmlRpcValue>& fields) {
    std::string out = "[";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += ValueText(fields[i]);
        // Stops rendering further fields once the limit is reached, as they would be cut off
        // anyway.
        if (out.size() >= kMaxRecordLength) break;
    }
    // Leaves one character for the bracket: a longer record is cut to 2047 and ends at 2048 with
    // "]". The cut can fall inside a field.
    if (out.size() > kMaxRecordLength - 1) out.resize(kMaxRecordLength - 1);
    return out + "]";
}

std::string ChangeItem(int index, std::string_view text) {
    return ItemText(MakeChangeRecord(index, text));
}

ChangeRecord MakeChangeRecord(int index, std::string_view text) {
    ChangeRecord record{index, {}};
    // Room left after the index, its sign if any, and the "=". For index 12 that is 4096 - 2 - 1 =
    // 4093, so ItemText gives at most 4096 characters.
    const std::size_t room = kMaxItemLength - std::to_string(index).size() - 1;
    for (char c : text.substr(0, room))
        record.text += static_cast<unsigned char>(c) < 32 ? ' ' : c;
    return record;
}

std::string ItemText(const ChangeRecord& record) {
    return std::to_string(record.index) + "=" + record.text;
}

} // namespace skervil
