#pragma once
// The engine's RPC side: the server and its served methods, created by the
// program at start-up and handed to RunEngine as the engine's services.

#include <memory>

#include "common/xmlrpc/XmlRpcServer.h"
#include "engine/core/EngineServices.h"
#include "engine/rpc/RpcErrorLog.h"
#include "engine/rpc/served/ServedMethods.h"

class TEngineRpc final : public TEngineServices {
public:
    // Creates the server and the methods and sets up what the services need:
    // the poll settings, the job and mail settings, the client-slot, job-slot
    // and app hooks of the project state, the signed-on check and the history
    // service's client.
    TEngineRpc();
    // Ends the device-call, job, mail and client threads and takes out its
    // project-state hooks; the engine's threads have ended by then.
    ~TEngineRpc() override;
    TEngineRpc(const TEngineRpc&) = delete;
    TEngineRpc& operator=(const TEngineRpc&) = delete;

    // The server thread's body: listens on OwnRpcPort (2110 when it is no
    // valid port), switches introspection on, starts the I/O threads and runs
    // the dispatcher and the calls in rounds of up to 1000 ms until ServerStop
    // is set; RequestServerStop ends the round at once. The I/O threads end
    // with it.
    void ServeUntilStopped() override;

    // The engine's services (EngineServices.h).
    void StartPollingThread() override;
    void ReadAllDatapoints() override;
    void ReadDeferredDatapoints() override;
    void ReadPortDatapoints(int interfaceIndex, int port) override;
    void StopPollingThread() override;
    void RunOutputSender() override;
    void RetryDeviceCalls() override;
    int VisuClientCount() override;
    void PushClientChanges() override;
    void NotifyExecutionEnded() override;
    void BeginQuit() override;
    void NoteDeviceCallsDroppedByQuit() override;
    void RunOnDeviceCallThread(std::function<void()> work) override;
    void ResolveCallbackPeers() override;
    int CentralInit(const TInterfaceInfo* iface, int port) override;
    int LookAtCentral(const TInterfaceInfo* iface, int port) override;
    void NoteRegistrationLost(const TInterfaceInfo* iface, int port, bool down) override;
    void NoteRegistrationRenewed(const TInterfaceInfo* iface, int port,
                                 std::chrono::milliseconds unregistered) override;
    void NoteRegistrationUnproved(const TInterfaceInfo* iface, int port) override;
    bool WaitCentralConnectionClosed(const TInterfaceInfo* iface, int port, int ms, int wakeFd) override;
    bool CentralUnregister(const TInterfaceInfo* iface, int port) override;
    void SendRcvCcuData(const TInterfaceInfo& iface) override;
    void SendSetCentState(const TInterfaceInfo& iface) override;
    void SendSetInterface(const TInterfaceInfo& iface, const TInterfaceRequest& request) override;
    void SendGatewayCommand(const TInterfaceInfo& iface, const std::string& command) override;
    void SendControlInfo(const TModule& module, const std::string& key, int value) override;
    void StartMailThreadIfQueued() override;
    void SignOffSilentApps() override;
    void ApplyRoutedDeviceCodes() override;
    void AppendAppChange(const std::string& entry) override;
    bool StartJobThread() override;
    int TakeFreeSlot() override;
    int FillSlot(int slot, int kind, TRtObject& owner) override;
    std::shared_ptr<THistoryService> HistoryService() override;
    void HistoryNotice(const std::string& detail) override;
    void HistorySysLog(const std::string& message, const std::string& detail) override;

    XmlRpc::XmlRpcServer& Server() { return server_; }
    const TDoorHost& Doors() const { return doors_; }

private:
    TRpcErrorLog errorLog_; // first in, last out: covers the server's whole life
    XmlRpc::XmlRpcServer server_;
    TDoorHost doors_; // before the methods: they unregister with it
    TServedMethods methods_;
    std::shared_ptr<THistoryService> history_;
};
