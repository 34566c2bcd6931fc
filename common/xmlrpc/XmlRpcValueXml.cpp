// The XML encoding of XmlRpcValue.

#include "common/xmlrpc/Base64.h"
#include "common/xmlrpc/XmlRpcNumbers.h"
#include "common/xmlrpc/XmlRpcTools.h"
#include "common/xmlrpc/XmlRpcValue.h"
#include "common/xmlrpc/XmlRpcXmlScanner.h"

namespace XmlRpc {
namespace {

using namespace XmlRpcNumbers;

// Character data up to the next element: text with entities decoded, and CDATA
// sections taken as they stand. False when no '<' follows.
bool readCharacterData(XmlRpcXmlScanner& scanner, std::size_t& offset, std::string& out) {
    // Works in rounds: one run of plain text, then perhaps one CDATA section, until a different
    // tag follows. Text and sections in any mixture are thus joined into one string, and offset
    // ends on the '<' of that tag.
    const std::string_view text = scanner.text();
    for (;;) {
        const std::size_t lt = scanner.find("<", offset);
        if (lt == std::string_view::npos) return false;
        XmlRpcTools::appendDecodedEntities(out, text.substr(offset, lt - offset));
        offset = lt;
        // 9 is the length of the section's opening mark, and the 3 below that of its closing mark.
        // Markup and '&' inside a section are copied without decoding.
        if (text.compare(lt, 9, "<![CDATA[") != 0) return true;
        const std::size_t close = text.find("]]>", lt + 9);
        if (close == std::string_view::npos) return false;
        out.append(text.substr(lt + 9, close - lt - 9));
        offset = close + 3;
    }
}

// The text from offset up to the next '<'; false when there is none.
bool textToTag(XmlRpcXmlScanner& scanner, std::size_t& offset, std::string_view& text) {
    // The result is a view into the scanned text with entities left undecoded, which is enough for
    // dates and base64.
    const std::size_t end = scanner.find("<", offset);
    if (end == std::string_view::npos) return false;
    text = scanner.text().substr(offset, end - offset);
    offset = end;
    return true;
}

// A 64-bit integer that fits into an int; false otherwise.
bool readInt64AsInt(std::string_view text, std::size_t& offset, int& value) {
    // Works on a copy of the position; offset and value change only on success.
    std::size_t pos = offset;
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    const std::size_t digits = pos;
    long long magnitude = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        magnitude = magnitude * 10 + (text[pos] - '0');
        // Checked after each digit, so magnitude cannot overflow however many digits follow. The
        // limit is 2^31 rather than 2^31 - 1 because the negative range reaches one further.
        if (magnitude > 2147483648LL) return false;
    }
    if (pos == digits) return false;
    const long long n = negative ? -magnitude : magnitude;
    // Refuses +2147483648, while -2147483648 is accepted.
    if (n > 2147483647LL) return false;
    value = static_cast<int>(n);
    offset = pos;
    return true;
}

bool readValue(XmlRpcValue& value, XmlRpcXmlScanner& scanner, std::size_t& offset);

bool readArray(XmlRpcValue& value, XmlRpcXmlScanner& scanner, std::size_t& offset) {
    // The self-closed form is a valid empty array; asArray gives the value its type even though no
    // element follows.
    if (scanner.nextTagMatches("<data/>", offset)) {
        value.asArray();
        return true;
    }
    if (!scanner.nextTagMatches("<data>", offset)) return false;
    auto& elements = value.asArray();
    for (;;) {
        XmlRpcValue element;
        // A failed read leaves offset where the element would have begun, so it is the normal way
        // out of the loop at the end tag.
        if (!readValue(element, scanner, offset)) break;
        elements.push_back(std::move(element));
    }
    // Tells a stopped scan from the ordinary end of the list; without it a cut-off array would
    // pass as a shorter one.
    if (scanner.stopped()) return false;
    // The end tag is consumed when it follows, and its absence does not fail the array.
    scanner.nextTagMatches("</data>", offset);
    return true;
}

bool readStruct(XmlRpcValue& value, XmlRpcXmlScanner& scanner, std::size_t& offset) {
    // Done before the loop, so that a struct without members becomes an empty Struct and does not
    // stay Invalid.
    auto& members = value.asStruct();
    while (scanner.nextTagMatches("<member>", offset)) {
        std::string name;
        XmlRpcTools::appendDecodedEntities(name, scanner.tagContentView("<name>", offset));
        if (!scanner.grow(XmlRpcParseGuard::kMemberCost + XmlRpcParseGuard::textCost(name.size()))) return false;
        XmlRpcValue member;
        // Unlike the end of an array, a member without a readable value fails the whole struct.
        if (!readValue(member, scanner, offset)) return false;
        // The Bin reader decides the opposite way and keeps the later value. The second value is
        // still read in full here, which moves offset past it.
        members.try_emplace(std::move(name), std::move(member)); // the first of two equal names wins
        scanner.nextTagMatches("</member>", offset);
    }
    return true;
}

// Chooses by the exact text of the tag, so a tag with attributes or inner spaces matches none of
// the plain names and the read fails. On entry offset stands behind typeTag and the value is
// Invalid; after a failure readValue clears whatever was stored.
bool readTyped(XmlRpcValue& value, XmlRpcXmlScanner& scanner, std::size_t& offset, std::size_t valueStart,
               std::string_view typeTag) {
    const std::string_view text = scanner.text();
    if (typeTag == "<i4>" || typeTag == "<int>") {
        int n;
        if (!readInt(text, offset, n)) return false;
        value = XmlRpcValue(n);
        return true;
    }
    // An empty typeTag means that text and not a tag comes next; the end tag means there is no
    // type element. Both are untyped Strings. CDATA is compared by its first 9 characters because
    // typeTag runs on to the first '>'.
    if (typeTag.empty() || typeTag == "<string>" || typeTag == "</value>" ||
        typeTag.substr(0, 9) == "<![CDATA[") {
        // Going back also restores white space skipped while looking for a tag, so a value element
        // holding two spaces yields a String of two spaces.
        if (typeTag != "<string>") offset = valueStart; // the text begins right after <value>
        std::string& out = value.asString();
        return readCharacterData(scanner, offset, out) && scanner.grow(XmlRpcParseGuard::textCost(out.size()));
    }
    if (typeTag == "<string/>") {
        value.asString();
        return true;
    }
    if (typeTag == "<boolean>") {
        int n;
        // Numbers other than 0 and 1 are an error here, whereas the Bin form takes any non-zero
        // byte as true.
        if (!readInt(text, offset, n) || (n != 0 && n != 1)) return false;
        value = XmlRpcValue(n == 1);
        return true;
    }
    if (typeTag == "<i8>") {
        int n;
        // There is no 64-bit type to hold the result, so a number outside the int range fails
        // instead of being cut.
        if (!readInt64AsInt(text, offset, n)) return false;
        value = XmlRpcValue(n);
        return true;
    }
    if (typeTag == "<double>") {
        double d;
        if (!readDouble(text, offset, d)) return false;
        value = XmlRpcValue(d);
        return true;
    }
    if (typeTag == "<dateTime.iso8601>") {
        std::string_view raw;
        XmlRpcDateTime t;
        if (!textToTag(scanner, offset, raw) || !readDateTime(raw, t)) return false;
        value = XmlRpcValue(t);
        return true;
    }
    if (typeTag == "<base64>") {
        std::string_view raw;
        if (!textToTag(scanner, offset, raw)) return false;
        // Charged by the encoded length, before anything is decoded.
        if (!scanner.grow(XmlRpcParseGuard::textCost(raw.size()))) return false;
        const std::string bytes = base64DecodeSkipping(raw);
        value = XmlRpcValue(XmlRpcValue::BinaryData(bytes.begin(), bytes.end()));
        return true;
    }
    if (typeTag == "<base64/>") {
        value.asBinary();
        return true;
    }
    if (typeTag == "<struct/>") {
        value.asStruct();
        return true;
    }
    if (typeTag == "<array>" || typeTag == "<struct>") {
        // Counts the nesting level; the result is kept in ok so that leave runs after failure as
        // well.
        if (!scanner.enter()) return false;
        const bool ok =
            typeTag == "<array>" ? readArray(value, scanner, offset) : readStruct(value, scanner, offset);
        scanner.leave();
        return ok;
    }
    return false;
}

// Every failing path leaves the value Invalid and offset unchanged: nextTagMatches moves it on a
// match alone, and the later failure restores it. readArray relies on this.
bool readValue(XmlRpcValue& value, XmlRpcXmlScanner& scanner, std::size_t& offset) {
    const std::size_t savedOffset = offset;
    value.reset();
    if (scanner.stopped() || !scanner.grow(XmlRpcParseGuard::kValueCost)) return false;
    if (scanner.nextTagMatches("<value/>", offset)) { // an empty String
        value.asString();
        return true;
    }
    if (!scanner.nextTagMatches("<value>", offset)) return false;
    const std::size_t valueStart = offset;
    const std::string_view typeTag = scanner.nextTagView(offset);
    // The second test drops a value that was read to its end although the scan was stopped on the
    // way.
    if (!readTyped(value, scanner, offset, valueStart, typeTag) || scanner.stopped()) {
        value.reset();
        offset = savedOffset;
        return false;
    }
    // Searches forward instead of matching directly, and so also passes the end tag of the type
    // element, such as that of i4 or array. A missing end tag does not fail the value.
    scanner.skipPastTag("</value>", offset);
    return true;
}

} // namespace

// The scanner and its remembered searches last for this one call. To read several values from the
// same text, use the overload below with one scanner.
bool XmlRpcValue::readXml(std::string_view xml, std::size_t& offset) {
    XmlRpcXmlScanner scanner(xml);
    return readXml(scanner, offset);
}

bool XmlRpcValue::readXml(XmlRpcXmlScanner& scanner, std::size_t& offset) {
    return readValue(*this, scanner, offset);
}

std::string XmlRpcValue::writeXml() const {
    std::string out;
    writeXml(out);
    return out;
}

// Appends to out, and containers pass the same string down to their parts. An Invalid value writes
// nothing, so an array of Invalid and 5 is written with a single value.
void XmlRpcValue::writeXml(std::string& out) const {
    switch (type()) {
    case XmlRpcValueType::Invalid:
        return;
    case XmlRpcValueType::Boolean:
        out += std::get<bool>(data_) ? "<value><boolean>1</boolean></value>"
                                     : "<value><boolean>0</boolean></value>";
        return;
    case XmlRpcValueType::Int:
        // An Int is written as i4, whichever integer tag it was read from.
        out += "<value><i4>";
        appendInt(out, std::get<int>(data_));
        out += "</i4></value>";
        return;
    case XmlRpcValueType::Double:
        out += "<value><double>";
        appendFixed6(out, std::get<double>(data_));
        out += "</double></value>";
        return;
    case XmlRpcValueType::String:
        // Strings go out without a type element, which readTyped takes as untyped text. An empty
        // one leaves the start and end tags side by side and reads back as an empty String.
        out += "<value>";
        XmlRpcTools::appendEncodedEntities(out, std::get<std::string>(data_));
        out += "</value>";
        return;
    case XmlRpcValueType::DateTime: {
        const XmlRpcDateTime& t = std::get<XmlRpcDateTime>(data_);
        out += "<value><dateTime.iso8601>";
        // 5 March 2024, 07:08:09 becomes 20240305T07:08:09.
        appendPadded(out, t.year, 4, true); // zero-filled, so that it reads back
        appendPadded(out, t.month, 2, true);
        appendPadded(out, t.day, 2, true);
        out += 'T';
        appendPadded(out, t.hour, 2, true);
        out += ':';
        appendPadded(out, t.minute, 2, true);
        out += ':';
        appendPadded(out, t.second, 2, true);
        out += "</dateTime.iso8601></value>";
        return;
    }
    case XmlRpcValueType::Base64: {
        const auto& bytes = std::get<BinaryData>(data_);
        out += "<value><base64>";
        out += base64EncodeLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        out += "</base64></value>";
        return;
    }
    case XmlRpcValueType::Array:
        out += "<value><array><data>";
        for (const auto& element : std::get<ValueArray>(data_))
            element.writeXml(out);
        out += "</data></array></value>";
        return;
    case XmlRpcValueType::Struct:
        out += "<value><struct>";
        for (const auto& [name, member] : std::get<ValueStruct>(data_)) {
            out += "<member><name>";
            XmlRpcTools::appendEncodedEntities(out, name);
            out += "</name>";
            member.writeXml(out);
            out += "</member>";
        }
        out += "</struct></value>";
        return;
    }
}

} // namespace XmlRpc
