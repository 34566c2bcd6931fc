#pragma once
// The RPC library's exception: thrown on value type errors and by served methods to
// answer with a fault.

#include <stdexcept>
#include <string>

namespace XmlRpc {

class XmlRpcException : public std::runtime_error {
public:
    explicit XmlRpcException(const std::string& message, int code = -1)
        : std::runtime_error(message), code_(code) {}

    std::string getMessage() const { return what(); }
    int getCode() const { return code_; }

private:
    int code_;
};

} // namespace XmlRpc
