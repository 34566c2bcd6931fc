/*
 * Gives typed access to a value kept in one variant, whose active alternative is also its type.
 * The changing accessors go through requireType, ensureArraySize or requireStruct, which turn an
 * Invalid value into the wanted kind and throw on a different one, while the const getters check
 * without converting. type() casts the variant's index, so the order of the alternatives and of
 * XmlRpcValueType must stay the same. Errors are reported as XmlRpcException before the stored
 * payload is touched.
 */
#include "common/xmlrpc/XmlRpcValue.h"

#include <limits>

namespace XmlRpc {
namespace {

const char* const kTypeError = "type error";
const char* const kExpectedArray = "type error: expected an array";
const char* const kIndexTooLarge = "range error: array index too large";
const char* const kExpectedStruct = "type error: expected a struct";

} // namespace

// A valid value of another type throws with its payload intact. For an Invalid one the type of the
// assigned literal picks the alternative: false, 0 and 0.0 select bool, int and double, so writing
// 0 for the Double case would store an Int.
void XmlRpcValue::requireType(XmlRpcValueType t) {
    if (type() == t) return;
    if (valid()) throw XmlRpcException(kTypeError);
    switch (t) {
    case XmlRpcValueType::Invalid:
        break;
    case XmlRpcValueType::Boolean:
        data_ = false;
        break;
    case XmlRpcValueType::Int:
        data_ = 0;
        break;
    case XmlRpcValueType::Double:
        data_ = 0.0;
        break;
    case XmlRpcValueType::String:
        data_ = std::string();
        break;
    case XmlRpcValueType::DateTime:
        data_ = XmlRpcDateTime();
        break;
    case XmlRpcValueType::Base64:
        data_ = BinaryData();
        break;
    case XmlRpcValueType::Array:
        data_ = ValueArray();
        break;
    case XmlRpcValueType::Struct:
        data_ = ValueStruct();
        break;
    }
}

// The reference points into data_, here and in the accessors below, so it must not be used after
// reset() or an assignment of another type.
bool& XmlRpcValue::asBool() {
    requireType(XmlRpcValueType::Boolean);
    return std::get<bool>(data_);
}
int& XmlRpcValue::asInt() {
    requireType(XmlRpcValueType::Int);
    return std::get<int>(data_);
}
double& XmlRpcValue::asDouble() {
    requireType(XmlRpcValueType::Double);
    return std::get<double>(data_);
}
std::string& XmlRpcValue::asString() {
    requireType(XmlRpcValueType::String);
    return std::get<std::string>(data_);
}
XmlRpcDateTime& XmlRpcValue::asDateTime() {
    requireType(XmlRpcValueType::DateTime);
    return std::get<XmlRpcDateTime>(data_);
}
XmlRpcValue::BinaryData& XmlRpcValue::asBinary() {
    requireType(XmlRpcValueType::Base64);
    return std::get<BinaryData>(data_);
}
XmlRpcValue::ValueArray& XmlRpcValue::asArray() {
    requireType(XmlRpcValueType::Array);
    return std::get<ValueArray>(data_);
}
XmlRpcValue::ValueStruct& XmlRpcValue::asStruct() {
    requireType(XmlRpcValueType::Struct);
    return std::get<ValueStruct>(data_);
}

namespace {
// Asks get_if for a pointer, which is null for any other alternative. An Invalid value therefore
// throws here too, where the as... accessors would convert it.
template <class T, class Variant> const T& getOrThrow(const Variant& data) {
    if (const T* p = std::get_if<T>(&data)) return *p;
    throw XmlRpcException(kTypeError);
}
} // namespace

bool XmlRpcValue::getBool() const {
    return getOrThrow<bool>(data_);
}
int XmlRpcValue::getInt() const {
    return getOrThrow<int>(data_);
}
double XmlRpcValue::getDouble() const {
    return getOrThrow<double>(data_);
}
const std::string& XmlRpcValue::getString() const {
    return getOrThrow<std::string>(data_);
}
const XmlRpcDateTime& XmlRpcValue::getDateTime() const {
    return getOrThrow<XmlRpcDateTime>(data_);
}
const XmlRpcValue::BinaryData& XmlRpcValue::getBinary() const {
    return getOrThrow<BinaryData>(data_);
}

// Types without a length, Invalid included, throw instead of counting as 0.
int XmlRpcValue::size() const {
    switch (type()) {
    case XmlRpcValueType::String:
        return static_cast<int>(std::get<std::string>(data_).size());
    case XmlRpcValueType::Base64:
        return static_cast<int>(std::get<BinaryData>(data_).size());
    case XmlRpcValueType::Array:
        return static_cast<int>(std::get<ValueArray>(data_).size());
    case XmlRpcValueType::Struct:
        return static_cast<int>(std::get<ValueStruct>(data_).size());
    default:
        throw XmlRpcException(kTypeError);
    }
}

// Grows but does not shrink: a smaller, zero or negative n leaves the length alone, though an
// Invalid value still becomes an empty array. Added elements are Invalid.
void XmlRpcValue::ensureArraySize(int n) {
    if (!valid()) data_ = ValueArray();
    auto* array = std::get_if<ValueArray>(&data_);
    if (!array) throw XmlRpcException(kExpectedArray);
    if (n > 0 && array->size() < static_cast<std::size_t>(n)) array->resize(static_cast<std::size_t>(n));
}

// The largest int is refused first because i + 1 would overflow. On an Invalid value at(3) asks
// for four elements and returns the last. Growth may move the elements, so references to them from
// earlier calls can be lost.
XmlRpcValue& XmlRpcValue::at(int i) {
    if (i < 0 || i == std::numeric_limits<int>::max()) throw XmlRpcException(kIndexTooLarge);
    ensureArraySize(i + 1);
    return std::get<ValueArray>(data_)[static_cast<std::size_t>(i)];
}

// An Invalid value counts as a non-array here, since a const check cannot convert it.
void XmlRpcValue::requireArraySize(int n) const {
    const auto* array = std::get_if<ValueArray>(&data_);
    if (!array) throw XmlRpcException(kExpectedArray);
    if (n < 0 || array->size() < static_cast<std::size_t>(n)) throw XmlRpcException(kIndexTooLarge);
}

// Element i needs a length of i + 1: index 2 passes with three elements and throws with two.
XmlRpcValue& XmlRpcValue::checkedAt(int i) {
    if (i == std::numeric_limits<int>::max()) throw XmlRpcException(kIndexTooLarge);
    requireArraySize(i + 1);
    return std::get<ValueArray>(data_)[static_cast<std::size_t>(i)];
}

const XmlRpcValue& XmlRpcValue::checkedAt(int i) const {
    if (i == std::numeric_limits<int>::max()) throw XmlRpcException(kIndexTooLarge);
    requireArraySize(i + 1);
    return std::get<ValueArray>(data_)[static_cast<std::size_t>(i)];
}

void XmlRpcValue::requireStruct() {
    if (!valid()) data_ = ValueStruct();
    if (!std::holds_alternative<ValueStruct>(data_)) throw XmlRpcException(kExpectedStruct);
}

// Looking up a missing name inserts it; contains() asks without that effect. References to members
// outlast later insertions, as std::map does not move its nodes.
XmlRpcValue& XmlRpcValue::member(const std::string& name) {
    requireStruct();
    return std::get<ValueStruct>(data_)[name];
}

// Anything but a Struct answers false without throwing. A member that is present but Invalid still
// counts.
bool XmlRpcValue::contains(const std::string& name) const {
    const auto* members = std::get_if<ValueStruct>(&data_);
    return members && members->count(name) != 0;
}

// Values of different types are unequal even when the numbers agree, as with Int 1 and Double 1.0.
// Arrays and structs compare their parts through this same operator.
bool XmlRpcValue::operator==(const XmlRpcValue& other) const {
    if (data_.index() != other.data_.index()) return false;
    return std::visit(
        [&other](const auto& mine) -> bool {
            using T = std::decay_t<decltype(mine)>;
            // Cannot throw, because the indexes were found equal above.
            const T& theirs = std::get<T>(other.data_);
            if constexpr (std::is_same_v<T, std::monostate>)
                return true;
            else
                return mine == theirs;
        },
        data_);
}

} // namespace XmlRpc
