#pragma once
// The texts the library hands to the window programs, rendered from RPC values:
// device records "[ADDRESS:...,KEY:value,...]", event records "[f1,f2,...]" and
// change items "index=text".
//
// Texts are quoted ("..."), numbers written with '.' and booleans as true/false;
// arrays and structs inside a record are written in braces. A character that would
// end a field, a record or a list (',', ';', '[', ']', '{', '}', '"', the item
// separator 7 and other control characters) is replaced by a look-alike inside texts:
// ',' and ';' by '.', brackets and braces by parentheses, '"' by an apostrophe,
// control characters by a blank. Readers split these texts without unescaping, so a
// replacement keeps every record whole where an escape would not.

#include "common/xmlrpc/XmlRpcValue.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace skervil {

inline constexpr char kItemSeparator = '\x07';
// Longest change item and event record kept; a longer one is cut.
inline constexpr std::size_t kMaxItemLength = 4096;
inline constexpr std::size_t kMaxRecordLength = 2048;

// The text with every separator character replaced (see above).
std::string FieldSafeText(std::string_view text);
// One value as it stands inside a record: quoted text, number, true/false, braces.
std::string ValueText(const XmlRpc::XmlRpcValue& value);
// A struct as one record, the member ADDRESS first when present; any other value is
// written as ValueText inside brackets.
std::string DeviceRecord(const XmlRpc::XmlRpcValue& description);
// Every element of an array as a record, one after the other; a single struct as one.
std::string DeviceListText(const XmlRpc::XmlRpcValue& devices);
// "[" fields joined by "," "]", cut to kMaxRecordLength.
std::string EventRecord(const std::vector<XmlRpc::XmlRpcValue>& fields);
// "index=text" with the separator and control characters of text replaced by blanks,
// cut to kMaxItemLength.
std::string ChangeItem(int index, std::string_view text);

// One pushed change as the library keeps it: the object's index and its text (kind
// letter and payload) as ChangeItem writes it after "index=".
struct ChangeRecord {
    int index = 0;
    std::string text;
};
ChangeRecord MakeChangeRecord(int index, std::string_view text);
// The record as a change item: ChangeItem(index, text).
std::string ItemText(const ChangeRecord& record);

} // namespace skervil
