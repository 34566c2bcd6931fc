/*
 * Closes the owned descriptor once: closeSocket resets it to -1, so the destructor does nothing
 * after an earlier close, or for a source without a socket.
 */
#include "common/xmlrpc/XmlRpcSource.h"

#include "common/xmlrpc/XmlRpcSocket.h"
#include "common/xmlrpc/XmlRpcTools.h"

namespace XmlRpc {

XmlRpcSource::~XmlRpcSource() {
    closeSocket();
}

void XmlRpcSource::closeSocket() {
    if (fd_ == -1) return;
    XmlRpcTools::log(2, "XmlRpcSource::close: closing socket.");
    XmlRpcSocket::close(fd_);
    XmlRpcTools::log(2, "XmlRpcSource::close: done closing socket.");
    fd_ = -1;
}

void XmlRpcSource::close() {
    closeSocket();
}

} // namespace XmlRpc
