#pragma once
// The engine's RPC side: the server and its served methods, created by the
// program at start-up and installed as the engine's server-thread step.

#include "common/xmlrpc/XmlRpcServer.h"
#include "engine/rpc/RpcErrorLog.h"
#include "engine/rpc/ServedMethods.h"

class TEngineRpc {
public:
    // Creates the server and the methods and installs the server thread's
    // body and the client count as engine steps.
    TEngineRpc();
    // Puts the steps back; the server thread has ended by then.
    ~TEngineRpc();
    TEngineRpc(const TEngineRpc&) = delete;
    TEngineRpc& operator=(const TEngineRpc&) = delete;

    // The server thread's body: listens on OwnRpcPort (2110 when it is no
    // valid port), switches introspection on and runs the dispatcher in
    // rounds of up to 1000 ms until ServerStop is set; RequestServerStop
    // ends the round at once.
    void ServeUntilStopped();

    XmlRpc::XmlRpcServer& Server() { return server_; }

private:
    TRpcErrorLog errorLog_; // first in, last out: covers the server's whole life
    XmlRpc::XmlRpcServer server_;
    TServedMethods methods_;
};
