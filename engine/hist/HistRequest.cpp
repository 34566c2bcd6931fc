/*
 * Turns the body of an XML-RPC call into a method name with a parameter tree, or straight into
 * history rows, by one strict pass over the text. A single cursor, at_, moves forward; each
 * grammar step returns false when the text does not fit, so steps chain with ||, and the first
 * Fail keeps the reason. ReadHistRowsCall tries the short way for one known shape and gives no
 * reason on false; ReadHistRequest then reads the same body from its start with a reader of its
 * own. Integers beyond 32 bits travel through the tree as marked strings, written by HistWideInt
 * and read back by HistWideOf.
 */
#include "engine/hist/HistRequest.h"

#include "common/Cp1252.h"
#include "common/NumberParse.h"
#include "common/xmlrpc/Base64.h"
#include "common/xmlrpc/XmlRpcNesting.h"
#include "common/xmlrpc/XmlRpcNumbers.h"
#include "common/xmlrpc/XmlRpcTools.h"
#include "common/xmlrpc/HistoryRowFields.h"

#include <charconv>
#include <vector>

using XmlRpc::XmlRpcValue;

namespace {

// The byte 0xFF occurs nowhere in valid UTF-8, so a string value that begins with it cannot be
// mistaken for text a caller sent.
constexpr char kWideMark = '\xFF';

// A character of character data that needs no second look.
bool PlainCharacter(char c) {
    // '>' is left out because CharacterData has to look for "]]>", and bytes from 0x80 on because
    // they may need the UTF-8 check.
    return c != '<' && c != '&' && c != '>' && static_cast<unsigned char>(c) < 0x80;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result points into the caller's text and must not outlive it; text of whitespace alone gives
// an empty view.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A strict reader of the XML-RPC call grammar over UTF-8 text: elements
// without attributes, whitespace and comments between them, character data
// with the five named entities, character references and CDATA sections.
class TReader {
public:
    // checkUtf8: the text's characters beyond ASCII are yet to be checked.
    TReader(std::string_view text, bool checkUtf8) : text_(text), checkUtf8_(checkUtf8) {}

    bool Call(std::string& method, XmlRpcValue& params) {
        if (!Prolog() || !Between() || !Open("methodCall") || !Between() || !Open("methodName")) return false;
        // Text appends to its output, so method has to come in empty.
        if (!Text("methodName", method)) return false;
        if (method.empty()) return Fail("the method name is empty");
        if (!Between()) return false;
        // Makes params an array even when the call has no parameters.
        params.ensureArraySize(0);
        // A call with neither form of params is accepted as well: the reader then goes straight on
        // to </methodCall>.
        if (Peek("<params/>")) {
            at_ += 9;
        } else if (Peek("<params>")) {
            at_ += 8;
            // n counts from 1 for the error message, the array from 0. A step left on path_ by a
            // failure does no harm, since Fail has put the path into words by then and reading
            // stops.
            for (int n = 1;; ++n) {
                if (!Between()) return false;
                if (Peek("</params>")) break;
                path_.push_back({"param ", n, nullptr});
                if (!Open("param") || !Between() || !Value(params[n - 1]) || !Between() || !Close("param"))
                    return false;
                path_.pop_back();
            }
            at_ += 9;
            if (!Between()) return false;
        }
        if (!Close("methodCall") || !Between()) return false;
        // Between has passed trailing whitespace and comments, so anything still left is foreign
        // content.
        if (at_ != text_.size()) return Fail("content after </methodCall>");
        return true;
    }

    // A "writehistrows" call of the shape the engine sends, its rows read
    // into rows as they come (no values in between); false for any other
    // body, which Call then reads (and names what is wrong with it).
    bool RowsCall(THistRowsCall& call) {
        std::string method;
        if (!Prolog() || !Between() || !Open("methodCall") || !Between() || !Open("methodName") ||
            !Text("methodName", method) || method != "writehistrows" || !Between() || !Skip("<params>"))
            return false;
        std::string run;
        if (!Param(call.Folder) || !Param(run) || !Between() || !Open("param") || !Between() ||
            !Open("value") || !Between() || !Skip("<array>") || !Between() || !Skip("<data>"))
            return false;
        const std::optional<std::int64_t> parsedRun = ParseInteger(run);
        // A run of 0, an empty folder or one with a NUL or line break is not taken here; Call
        // reads such a body instead.
        if (!parsedRun || *parsedRun == 0 || call.Folder.empty() || Controlled(call.Folder)) return false;
        call.Run = *parsedRun;
        // From here on a false result can leave call partly filled, with rows read before the one
        // that failed, so its content counts only when the result is true.
        call.Rows.clear();
        for (;;) {
            if (!Between()) return false;
            // Any closing tag ends the rows; Close("data") below finds out whether it was the
            // right one.
            if (Peek("</")) break;
            call.Rows.emplace_back();
            if (!Row(call.Rows.back())) return false;
            // Row reads only what the struct holds; the run is sent once for the whole batch and
            // copied into each row.
            call.Rows.back().Run = call.Run;
        }
        return Close("data") && Between() && Close("array") && Between() && Close("value") && Between() &&
               Close("param") && Between() && Skip("</params>") && Between() && Close("methodCall") &&
               Between() && at_ == text_.size();
    }

    // The byte is the cursor's place in the text the reader was given. For a converted body that
    // is the UTF-8 copy, where a character such as é takes two bytes instead of one.
    std::string Error() const {
        return "not a well-formed XML-RPC call (at byte " + std::to_string(at_) +
               (where_.empty() ? "" : ", " + where_) + "): " + error_;
    }

private:
    // Where the reader is: a param or item by its number, a member by its
    // name (the reader's own, alive while the member is read); put into
    // words only on a failure.
    struct TStep {
        // A literal that ends in a space, so that "item " and 3 make "item 3".
        const char* Kind;
        int Number;
        // Null for params and items, which are named by Number.
        const std::string* Name;
    };

    bool Fail(std::string reason) {
        // Only the first failure is kept, as it lies closest to the cause. With a param, an item
        // and a member on path_, where_ becomes for example "param 3, item 2, member seq".
        if (!error_.empty()) return false;
        error_ = std::move(reason);
        for (const TStep& step : path_)
            where_ += (where_.empty() ? "" : ", ") + std::string(step.Kind) +
                      (step.Name ? *step.Name : std::to_string(step.Number));
        return false;
    }
    // Inlined where the tag is known, so that the compare is too.
    [[gnu::always_inline]] bool Peek(std::string_view what) const { return SameAt(at_, what); }
    // The text at "at" starts with what.
    [[gnu::always_inline]] bool SameAt(std::size_t at, std::string_view what) const {
        // The position is tested first because the subtraction is unsigned and would wrap for one
        // past the end.
        return at <= text_.size() && text_.size() - at >= what.size() &&
               std::char_traits<char>::compare(text_.data() + at, what.data(), what.size()) == 0;
    }

    // A byte order mark and the XML declaration.
    bool Prolog() {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
        // The declaration is passed over unread, so an encoding named in it has no effect: the
        // character set is the one the caller gave.
        if (text_.substr(at_, 5) == "<?xml") {
            const std::size_t end = text_.find("?>", at_);
            if (end == std::string_view::npos) return Fail("the XML declaration is not closed");
            at_ = end + 2;
        }
        return true;
    }
    // Unlike Open, this records no error when the tag is absent, so it can be used to try one of
    // several forms.
    [[gnu::always_inline]] bool Skip(std::string_view tag) {
        if (!Peek(tag)) return false;
        at_ += tag.size();
        return true;
    }

    // The parts of RowsCall: what the row fields take, and anything else
    // (another type, a name twice, a member of a later version) is left to
    // Call and the fields' own readers.
    static bool Controlled(const std::string& text) {
        // The length is given because the set begins with a NUL; taken as a plain C string it
        // would be empty and match nothing.
        return text.find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos;
    }
    static bool Storable(const std::string& text) {
        // HistWideOf looks at the first byte only, so the mark matters nowhere else in the text.
        return text.find('\0') == std::string::npos && (text.empty() || text[0] != kWideMark);
    }
    // The characters up to the next tag when they are all plain (no
    // reference, comment or CDATA, only ASCII): what CharacterData gives,
    // without a copy; false (nothing read) otherwise.
    bool PlainRun(std::string_view& run) {
        std::size_t end = at_;
        while (end < text_.size() && PlainCharacter(text_[end]))
            ++end;
        // A run that stopped at '&', '>', a byte beyond ASCII or the end of the text is refused
        // with at_ unmoved, so the caller can read the same characters again with Text. For
        // "12</i8>" the run is "12" and at_ ends on "</i8>".
        if (end >= text_.size() || text_[end] != '<' || SameAt(end + 1, "!")) return false;
        run = text_.substr(at_, end - at_);
        at_ = end;
        return true;
    }
    bool Param(std::string& text) {
        return Between() && Open("param") && Between() && StringValue(text) && Between() && Close("param");
    }
    // <value>text</value> or <value><string>text</string></value>.
    bool StringValue(std::string& text) {
        text.clear();
        if (Skip("<value/>")) return true;
        if (!Open("value") || !CharacterData(text)) return false;
        // A closing tag right after the characters means an untyped value, whose whitespace is
        // kept. Otherwise a <string> must follow, and only whitespace may stand before it.
        if (!Peek("</")) {
            if (!Trimmed(text).empty()) return false;
            // Drops that whitespace, since Text would append the string to it.
            text.clear();
            if (!Skip("<string/>") && !(Skip("<string>") && Text("string", text))) return false;
            if (!Between()) return false;
        }
        return Close("value") && Storable(text);
    }
    // <value><i4>, <int> or <i8></value>; beyond 32 bits an <i8> only.
    bool IntValue(std::int64_t& number) {
        if (!Open("value") || !Between()) return false;
        const std::string_view tag = Peek("<i4>") ? "i4" : Peek("<int>") ? "int" : Peek("<i8>") ? "i8" : "";
        if (tag.empty()) return false;
        // Two more than the name, for the angle brackets.
        at_ += tag.size() + 2;
        std::string text;
        std::string_view digits;
        // The usual digits are read in place; only digits with a reference, comment or CDATA among
        // them need the copy in text, which stays alive as long as digits points into it.
        if (PlainRun(digits)) {
            if (!Close(tag)) return false;
        } else if (Text(tag, text)) {
            digits = text;
        } else {
            return false;
        }
        digits = Trimmed(digits);
        // from_chars takes a minus sign but no plus sign.
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (digits.empty() || end != digits.data() + digits.size() || ec != std::errc()) return false;
        // An <int> of 2147483648 ends the short way here; Call then keeps it as a marked string
        // that remembers the tag it came with.
        if (tag != "i8" && (number < INT32_MIN || number > INT32_MAX)) return false;
        return Between() && Close("value");
    }
    bool BoolValue(bool& flag) {
        std::string text;
        if (!Open("value") || !Between() || !Skip("<boolean>") || !Text("boolean", text)) return false;
        const std::string_view trimmed = Trimmed(text);
        if (trimmed != "0" && trimmed != "1") return false;
        flag = trimmed == "1";
        return Between() && Close("value");
    }
    bool Row(THistRow& row) {
        const auto& names = HistoryRowFieldNames;
        // Indexed by the position of a name in HistoryRowFieldNames, so both orders must change
        // together. The null slots belong to fields that the chain below has to catch before it
        // reaches StringValue(*texts[at]).
        std::string* texts[] = {nullptr,    nullptr,   nullptr,     &row.Name,    &row.Kind,
                                &row.Value, &row.Text, &row.Source, &row.Variable};
        if (!Open("value") || !Between() || !Skip("<struct>")) return false;
        // One bit for each field already read.
        unsigned seen = 0;
        std::string seq, name;
        std::int64_t utc = 0;
        for (;;) {
            if (!Between()) return false;
            if (Peek("</")) break;
            // Points into the body or into name, which is declared outside the loop so that it
            // stays alive and its memory is used again.
            std::string_view key;
            if (!Open("member") || !Between() || !Open("name")) return false;
            if (PlainRun(key)) {
                if (!Close("name")) return false;
            } else {
                name.clear();
                if (!Text("name", name)) return false;
                key = name;
            }
            if (!Between()) return false;
            int at = 0;
            while (at < HistoryRowFieldCount && key != names[at])
                ++at;
            // The field at index 3 sets bit 8; if its name comes again, that bit is found set and
            // the row is left to Call, as is one with an unknown name.
            if (at == HistoryRowFieldCount || (seen & (1u << at))) return false;
            seen |= 1u << at;
            bool numeric = true;
            const bool read = at == HistSeq        ? StringValue(seq)
                              : at == HistTime     ? IntValue(row.Time)
                              : at == HistUtc      ? IntValue(utc)
                              : at < HistNumeric   ? StringValue(*texts[at])
                                                   : BoolValue(numeric);
            if (!read || !Between() || !Close("member")) return false;
            // Without a numeric member, NoNumber keeps the value the row was created with.
            if (at == HistNumeric) row.NoNumber = !numeric;
        }
        const std::optional<std::int64_t> parsedSeq = ParseInteger(seq);
        // Sets the lowest bits, a count of 3 giving binary 111, so the required fields must stand
        // first in the table of names.
        constexpr unsigned kRequired = (1u << HistoryRowRequiredFields) - 1;
        if ((seen & kRequired) != kRequired || !parsedSeq) return false;
        row.Seq = *parsedSeq;
        // A row sent without utc gets 0.
        row.Utc = utc;
        return Close("struct") && Between() && Close("value");
    }

    // Whitespace and comments.
    bool Between() {
        for (;;) {
            while (at_ < text_.size() && IsSpace(text_[at_]))
                ++at_;
            // Finding nothing to skip is a success too; the result is false only for a comment
            // that is not closed.
            if (!Peek("<!--")) return true;
            if (!Comment()) return false;
        }
    }
    bool Comment() {
        // The search starts behind the four characters of "<!--", so that the dashes of "<!-->" do
        // not also close the comment.
        const std::size_t end = text_.find("-->", at_ + 4);
        if (end == std::string_view::npos) return Fail("a comment is not closed");
        at_ = end + 3;
        return true;
    }
    [[gnu::always_inline]] bool Open(std::string_view name) {
        // The tag must match to the letter: an attribute or a space before '>' makes it fail.
        if (!Peek("<") || !SameAt(at_ + 1, name) || !SameAt(at_ + 1 + name.size(), ">"))
            return Fail("<" + std::string(name) + "> expected");
        at_ += name.size() + 2;
        return true;
    }
    [[gnu::always_inline]] bool Close(std::string_view name) {
        if (!Peek("</") || !SameAt(at_ + 2, name)) return Fail("</" + std::string(name) + "> expected");
        at_ += name.size() + 2;
        // XML allows whitespace here, as in "</value >". The test for '>' after it also turns down
        // a longer name, such as "</values>" where value is expected.
        while (at_ < text_.size() && IsSpace(text_[at_]))
            ++at_;
        if (!Peek(">")) return Fail("</" + std::string(name) + "> expected");
        ++at_;
        return true;
    }
    // Character data up to the closing tag of name, which is read too.
    bool Text(std::string_view name, std::string& out) { return CharacterData(out) && Close(name); }
    // Character data up to the next tag (not a comment or CDATA).
    bool CharacterData(std::string& out) {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '<') {
                if (!SameAt(at_ + 1, "!")) return true; // the next tag
                if (Peek("<!--")) {
                    if (!Comment()) return false;
                } else if (Peek("<![CDATA[")) {
                    const std::size_t end = text_.find("]]>", at_ + 9);
                    if (end == std::string_view::npos) return Fail("a CDATA section is not closed");
                    const std::string_view data = text_.substr(at_ + 9, end - at_ - 9);
                    // The section is appended as it stands, with no reference resolved, so its
                    // bytes must be checked here.
                    if (checkUtf8_ && !XmlRpc::isUtf8(data)) return Fail("not UTF-8");
                    out.append(data);
                    at_ = end + 3;
                } else {
                    // Other markup that begins with "<!" is left where it is, and fails as soon as
                    // the caller looks for a tag it knows.
                    return true;
                }
            } else if (c == '&') {
                if (!Reference(out)) return false;
            } else if (c == '>' && text_.substr(at_ >= 2 ? at_ - 2 : 0, 2) == "]]") {
                return Fail("]]> in character data");
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                std::size_t end = at_ + 1;
                // All bytes of a multibyte character are 0x80 or above, so taking the whole run
                // never cuts one in half before the check.
                while (end < text_.size() && static_cast<unsigned char>(text_[end]) >= 0x80)
                    ++end;
                const std::string_view run = text_.substr(at_, end - at_);
                if (checkUtf8_ && !XmlRpc::isUtf8(run)) return Fail("not UTF-8");
                out.append(run);
                at_ = end;
            } else {
                // A run of plain characters at once.
                std::size_t end = at_ + 1;
                // The run includes the character at at_ unseen, so a lone '>' is taken as text and
                // the loop still moves on.
                while (end < text_.size() && PlainCharacter(text_[end]))
                    ++end;
                out.append(text_.data() + at_, end - at_);
                at_ = end;
            }
        }
        return Fail("the text ends inside an element");
    }
    // An entity or character reference (UTF-8 out), as the engine's reader
    // knows them; "&#X...;" and a surrogate are no characters of XML.
    bool Reference(std::string& out) {
        const std::size_t end = text_.find(';', at_);
        // Leaves at most 11 characters between '&' and ';', and keeps a stray '&' from taking a
        // distant ';' as its end.
        if (end == std::string_view::npos || end - at_ > 12) return Fail("a bare '&'");
        const std::string_view name = text_.substr(at_ + 1, end - at_ - 1);
        char32_t code = 0;
        const bool numeric = !name.empty() && name[0] == '#';
        if (!XmlRpc::XmlRpcTools::referencedCharacter(name, code) || (numeric && name[1] == 'X') ||
            (code >= 0xD800 && code <= 0xDFFF))
            return Fail((numeric ? "no character: &" : "unknown entity &") + std::string(name) + ";");
        // The code point is written as UTF-8 here, so it needs no check whatever the body's
        // character set: "&#x41;" adds "A".
        AppendUtf8(out, code);
        at_ = end + 1;
        return true;
    }

    bool Value(XmlRpcValue& value) {
        // Arrays and structs come back to Value for what they hold, so without this limit a deeply
        // nested body could use up the stack.
        if (!nesting_.enter()) return Fail("values nested too deep");
        const bool read = ValueInner(value);
        // Runs on failure too, so that each enter that succeeded has its leave.
        nesting_.leave();
        return read;
    }
    bool ValueInner(XmlRpcValue& value) {
        if (Peek("<value/>")) {
            at_ += 8;
            value = std::string();
            return true;
        }
        if (!Open("value")) return false;
        std::string text;
        if (!CharacterData(text)) return false;
        if (Peek("</")) { // no type: a string
            value = std::move(text);
            return Close("value");
        }
        if (!Trimmed(text).empty()) return Fail("text beside a typed value");
        if (!Typed(value) || !Between()) return false;
        return Close("value");
    }
    bool Typed(XmlRpcValue& value) {
        // The type's tag, "<type>" or "<type/>".
        const std::size_t end = text_.find('>', at_);
        if (!Peek("<") || end == std::string_view::npos) return Fail("a typed value expected");
        // The found '>' lies behind the '<' at at_, so end - 1 is still inside the tag. "<i8/>"
        // and "<i8>" both give the type "i8"; an attribute would become part of the name and match
        // nothing.
        const bool empty = text_[end - 1] == '/';
        const std::string_view type = text_.substr(at_ + 1, end - at_ - (empty ? 2 : 1));
        at_ = end + 1;
        // ensureArraySize and asStruct are called for their effect, which gives the value its type
        // although it holds nothing.
        if (type == "array") return empty ? (value.ensureArraySize(0), true) : Array(value);
        if (type == "struct") return empty ? (value.asStruct(), true) : Struct(value);
        // The types of a row first.
        static constexpr std::string_view scalars[] = {"string", "i4",     "boolean",          "int",
                                                       "i8",     "double", "dateTime.iso8601", "base64"};
        for (const std::string_view scalar : scalars) {
            if (type != scalar) continue;
            std::string text;
            // An empty tag goes on with empty text: <string/> is an empty string, while <int/>
            // fails as no integer.
            return (empty || Text(type, text)) && Scalar(type, std::move(text), value);
        }
        // Cut to 20 characters so that a long tag does not fill the message.
        return Fail("no XML-RPC type: <" + std::string(type.substr(0, 20)) + ">");
    }
    bool Scalar(std::string_view type, std::string text, XmlRpcValue& value) {
        if (type == "string") {
            value = std::move(text);
            return true;
        }
        // Whitespace around the content is ignored for the types below; a string has kept its own.
        const std::string_view trimmed = Trimmed(text);
        if (type == "i4" || type == "int" || type == "i8") {
            std::string_view digits = trimmed;
            if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
            std::int64_t number = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            if (digits.empty() || end != digits.data() + digits.size())
                return Fail("not an integer: " + std::string(trimmed));
            // On overflow from_chars still passes over all the digits, so 99999999999999999999
            // gets through the test above and is caught only here.
            if (ec != std::errc()) return Fail(std::string(trimmed) + " does not fit 64 bits");
            // The size decides, not the tag: <i8>5</i8> and <int>5</int> give the same plain int.
            if (number >= INT32_MIN && number <= INT32_MAX)
                value = static_cast<int>(number);
            else
                value = HistWideInt(number, type == "i8");
            return true;
        }
        if (type == "boolean") {
            if (trimmed != "0" && trimmed != "1")
                return Fail("a boolean is 0 or 1, not " + std::string(trimmed));
            value = trimmed == "1";
            return true;
        }
        if (type == "double") {
            std::size_t end = 0;
            double number = 0;
            if (!XmlRpc::XmlRpcNumbers::readDouble(trimmed, end, number) || end != trimmed.size())
                return Fail("not a double: " + std::string(trimmed));
            value = number;
            return true;
        }
        if (type == "base64") {
            const std::string bytes = base64DecodeSkipping(trimmed);
            value = XmlRpcValue::BinaryData(bytes.begin(), bytes.end());
            return true;
        }
        // dateTime.iso8601: yyyymmddThh:mm:ss (dashes allowed in the date)
        std::string digits;
        // 2024-01-31T10:20:30 becomes 20240131T10:20:30, 17 characters with the T at index 8 and
        // colons at 11 and 14.
        for (const char c : trimmed)
            if (c != '-') digits += c;
        XmlRpc::XmlRpcDateTime date;
        // The length is tested first, so that the indexes after it exist.
        if (digits.size() < 17 || digits[8] != 'T' || digits[11] != ':' || digits[14] != ':' ||
            !XmlRpc::XmlRpcNumbers::readDateTime(digits, date))
            return Fail("not a date: " + std::string(trimmed));
        value = date;
        return true;
    }
    bool Array(XmlRpcValue& value) {
        // An array without items still has to come out as an array.
        value.ensureArraySize(0);
        if (!Between()) return false;
        if (Peek("<data/>")) {
            at_ += 7;
        } else {
            if (!Open("data")) return false;
            for (int n = 0;; ++n) {
                if (!Between()) return false;
                if (Peek("</")) break;
                path_.push_back({"item ", n + 1, nullptr});
                if (!Value(value[n])) return false;
                path_.pop_back();
            }
            if (!Close("data")) return false;
        }
        return Between() && Close("array");
    }
    bool Struct(XmlRpcValue& value) {
        XmlRpcValue::ValueStruct& members = value.asStruct();
        for (;;) {
            if (!Between()) return false;
            if (Peek("</")) break;
            std::string name;
            if (!Open("member") || !Between() || !Open("name") || !Text("name", name) || !Between())
                return false;
            // Callers send members in the order of their names, as a struct
            // keeps them: then each goes in at the end without a search. A
            // name sent twice keeps its last value.
            const auto member = members.try_emplace(members.end(), std::move(name));
            // The step points at the key inside the struct, because name may have been moved from;
            // the key stays in place while the member's value is read.
            path_.push_back({"member ", 0, &member->first});
            if (!Value(member->second) || !Between() || !Close("member")) return false;
            path_.pop_back();
        }
        return Close("struct");
    }

    // Only a view: the body, or its converted copy, must outlive the reader.
    std::string_view text_;
    bool checkUtf8_;
    std::size_t at_ = 0;
    XmlRpc::XmlRpcNesting nesting_;
    std::vector<TStep> path_;
    std::string error_;
    std::string where_;
};

// The body as the reader takes it: Windows-1252 is converted once (into
// converted); UTF-8 is checked where the reader takes characters beyond ASCII.
std::string_view BodyForReader(std::string_view body, XmlRpc::XmlRpcCharset charset, std::string& converted) {
    // ASCII bytes mean the same in both character sets, so such a body is read without a copy.
    if (charset == XmlRpc::XmlRpcCharset::Utf8 || XmlRpc::isAscii(body)) return body;
    converted = Cp1252ToUtf8(body);
    return converted;
}

} // namespace

bool ReadHistRowsCall(std::string_view body, XmlRpc::XmlRpcCharset charset, THistRowsCall& call) {
    // Declared before the reader, which may keep a view of it.
    std::string converted;
    TReader reader(BodyForReader(body, charset, converted), charset == XmlRpc::XmlRpcCharset::Utf8);
    return reader.RowsCall(call);
}

XmlRpcValue HistWideInt(std::int64_t value, bool sentAsI8) {
    // 3000000000 sent as <i8> becomes the mark followed by "i8:3000000000", sent as <int> the mark
    // followed by "int:3000000000". HistWideOf depends on this exact layout.
    return std::string(1, kWideMark) + (sentAsI8 ? "i8:" : "int:") + std::to_string(value);
}

std::optional<THistWide> HistWideOf(const XmlRpcValue& value) {
    if (value.type() != XmlRpc::XmlRpcValueType::String) return std::nullopt;
    const std::string& text = value.getString();
    if (text.empty() || text[0] != kWideMark) return std::nullopt;
    THistWide wide;
    wide.SentAsI8 = text.compare(1, 3, "i8:") == 0;
    // The mark and "i8:" take 4 characters, the mark and "int:" take 5.
    const std::size_t digits = wide.SentAsI8 ? 4 : 5;
    std::from_chars(text.data() + digits, text.data() + text.size(), wide.Value);
    return wide;
}

bool ReadHistRequest(std::string_view body, XmlRpc::XmlRpcCharset charset, std::string& method,
                     XmlRpcValue& params, std::string& error) {
    std::string converted;
    TReader reader(BodyForReader(body, charset, converted), charset == XmlRpc::XmlRpcCharset::Utf8);
    // After a failure method and params can hold what was read up to that point; only error is
    // meant to be used then.
    if (reader.Call(method, params)) return true;
    error = reader.Error();
    return false;
}
