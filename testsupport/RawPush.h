// A push ("setvisuval") written by hand to a callback server on 127.0.0.1:port,
// over a connection bound to the given loopback source address (127.0.0.x), so a
// test can play a caller the server should or should not accept.
#pragma once

#include <string>

namespace testsupport {

// True when the server answered (with a result or a fault); false when the
// source could not be bound, the connection was refused or closed unanswered.
bool PushFrom(const char* source, int port, int index, const std::string& text = "D1");

// The same push with the header fields given (each ending in CRLF) to the
// path; the server's answer as it came, empty when none.
std::string PushAnswer(const char* source, int port, int index, const std::string& text = "D1",
                       const std::string& headers = "Host: 127.0.0.1\r\nContent-Type: text/xml\r\n",
                       const std::string& path = "/RPC2");

} // namespace testsupport
