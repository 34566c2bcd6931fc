#include "engine/rpc/CallbackPeers.h"

#include "engine/rpc/CallerTrust.h"

bool IsCallbackPeer(const std::string& address) {
    return IsLoopbackAddress(address);
}

bool CallerIsCallbackPeer() {
    return false;
}
