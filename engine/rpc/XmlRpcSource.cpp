/*
 * Closes a source's socket, on request or at destruction, whichever comes first.
 */
#include "engine/rpc/XmlRpcSource.h"

#include "engine/rpc/XmlRpcSocket.h"
#include "engine/rpc/XmlRpcTools.h"

namespace XmlRpc {

XmlRpcSource::~XmlRpcSource() {
    closeSocket();
}

void XmlRpcSource::closeSocket() {
    if (fd_ == -1) return;
    XmlRpcTools::log(2, "XmlRpcSource::close: closing socket.");
    XmlRpcSocket::close(fd_);
    XmlRpcTools::log(2, "XmlRpcSource::close: done closing socket.");
    // From here on a second close, or the destructor, returns at once.
    fd_ = -1;
}

void XmlRpcSource::close() {
    closeSocket();
}

} // namespace XmlRpc
