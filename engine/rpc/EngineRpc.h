#pragma once
// The engine's RPC side: the server and its served methods, created by the
// program at start-up and installed as the engine's server-thread step.

#include "common/xmlrpc/XmlRpcServer.h"
#include "engine/core/EngineSteps.h"
#include "engine/rpc/RpcErrorLog.h"
#include "engine/rpc/served/ServedMethods.h"

class TEngineRpc {
public:
    // Creates the server and the methods and installs the RPC side's engine
    // steps: the server thread's body, the client count, the output sender,
    // the client pushes, the device calls, the client-state reset, the
    // job slots, the mail thread, the signed-on check and the history service.
    TEngineRpc();
    // Ends the device-call and job threads and puts the steps back; the engine's
    // threads have ended by then.
    ~TEngineRpc();
    TEngineRpc(const TEngineRpc&) = delete;
    TEngineRpc& operator=(const TEngineRpc&) = delete;

    // The server thread's body: listens on OwnRpcPort (2110 when it is no
    // valid port), switches introspection on, starts the I/O threads and runs
    // the dispatcher and the calls in rounds of up to 1000 ms until ServerStop
    // is set; RequestServerStop ends the round at once. The I/O threads end
    // with it.
    void ServeUntilStopped();

    XmlRpc::XmlRpcServer& Server() { return server_; }
    const TDoorHost& Doors() const { return doors_; }

private:
    TRpcErrorLog errorLog_; // first in, last out: covers the server's whole life
    XmlRpc::XmlRpcServer server_;
    TDoorHost doors_; // before the methods: they unregister with it
    TServedMethods methods_;
    TEngineSteps previous_;
};
