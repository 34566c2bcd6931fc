#pragma once
// Big-endian framing primitives of the Bin encoding: a bounds-checked reader over one
// byte text (with the guards of a decoding pass) and the BE32 writer.

#include "common/xmlrpc/XmlRpcParseGuard.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace XmlRpc {

void appendBe32(std::string& out, std::uint32_t value);
std::uint32_t be32At(std::string_view bytes, std::size_t pos); // needs 4 bytes at pos

class XmlRpcBinReader : public XmlRpcParseGuard {
public:
    explicit XmlRpcBinReader(std::string_view bytes, std::size_t offset = 0)
        : bytes_(bytes), offset_(offset) {}

    std::size_t offset() const { return offset_; }
    void setOffset(std::size_t offset) { offset_ = offset; }
    std::size_t remaining() const { return offset_ < bytes_.size() ? bytes_.size() - offset_ : 0; }

    // Each read checks that its bytes remain; on failure the offset stays.
    bool readBe32(std::int32_t& value);
    bool readByte(unsigned char& value);
    bool readBytes(std::int32_t length, std::string_view& bytes); // fails for a negative length
    // A BE32 length followed by that many bytes.
    bool readCountedBytes(std::string_view& bytes);

private:
    std::string_view bytes_;
    std::size_t offset_;
};

} // namespace XmlRpc
