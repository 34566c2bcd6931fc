/*
 * Takes big-endian numbers and length-counted byte runs apart by shifting, so the host's byte
 * order plays no part. The reads check remaining() before touching the text and move offset_ only
 * on success.
 */
#include "common/xmlrpc/XmlRpcBinReader.h"

#include "common/xmlrpc/XmlRpcValue.h"

namespace XmlRpc {

void appendBe32(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value >> 24 & 0xFF);
    out += static_cast<char>(value >> 16 & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

std::uint32_t be32At(std::string_view bytes, std::size_t pos) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[pos + i]);
    return value;
}

bool XmlRpcBinReader::readBe32(std::int32_t& value) {
    if (remaining() < 4) return false;
    value = static_cast<std::int32_t>(be32At(bytes_, offset_));
    offset_ += 4;
    return true;
}

bool XmlRpcBinReader::readByte(unsigned char& value) {
    if (remaining() < 1) return false;
    value = static_cast<unsigned char>(bytes_[offset_++]);
    return true;
}

// The sign is tested before the cast, which would turn -1 into a huge size. The result is a view
// into the reader's text, not a copy, and is valid only as long as that text.
bool XmlRpcBinReader::readBytes(std::int32_t length, std::string_view& bytes) {
    if (length < 0 || remaining() < static_cast<std::size_t>(length)) return false;
    bytes = bytes_.substr(offset_, static_cast<std::size_t>(length));
    offset_ += static_cast<std::size_t>(length);
    return true;
}

bool XmlRpcBinReader::readCountedBytes(std::string_view& bytes) {
    // The length may be readable while its bytes are not all there; going back lets the caller
    // find the length again.
    const std::size_t saved = offset_;
    std::int32_t length;
    if (readBe32(length) && readBytes(length, bytes)) return true;
    offset_ = saved;
    return false;
}

} // namespace XmlRpc
