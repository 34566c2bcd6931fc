// The registration of the PC's callback address at centrals, gateways and
// interface programs, and its undoing: a part of the peer floor over its core
// (PeerService.h), made by the program block. Each call runs its peer calls aside
// and hands its result to done on this thread (at once when nothing is to be
// asked; within the peer deadline otherwise); its errors go out as the core's
// message.
#pragma once

#include "config/model/UserPrompts.h"

#include <QObject>
#include <QString>

#include <functional>

namespace quintor {

class ProjectModel;
class TPeerService;

// A registration at a gateway on its ports.
enum class TGatewayRegistration { Connected, NoCallbackServer, Refused, NoSuchGateway };
// A registration at an FHZ interface program.
enum class TProgramRegistration { Registered, NoCallbackServer, Refused };
// The EnOcean gateway's configuration mode set.
enum class TEnoConfiguration { Done, NoCallbackServer, Refused, NoSuchGateway, NotEnOcean };
// A value usage reported at a peer; refused also when the peer did not answer
// or the library is not open.
enum class TValueUsageReport { Accepted, Refused };

class TPeerRegistration : public QObject {
    Q_OBJECT
public:
    TPeerRegistration(TPeerService& core, ProjectModel& model, QObject* parent = nullptr);

    // Why the callback server does not run (a NoCallbackServer result), for the user.
    QString callbackServerFailure() const;

    // At the PC's BidCoS service (or the central) on port.
    void registerAtPcBidCos(int port, std::function<void(bool)> done);
    // At the project's gateway name on its ports.
    void registerAtGateway(const QString& name, std::function<void(TGatewayRegistration)> done);
    // At the FHZ interface program on port as interfaceId.
    void registerAtInterfaceProgram(const QString& interfaceId, int port,
                                    std::function<void(TProgramRegistration)> done);
    void unregisterAtInterfaceProgram(int port, std::function<void(bool)> done);
    // The EnOcean gateway's configuration mode.
    void configureEnoGateway(const QString& name, int mode, std::function<void(TEnoConfiguration)> done);
    // The use of a value reported to gateway name (registered there first when not yet).
    void reportValueUsageAtGateway(const QString& address, const QString& valueId, const QString& name,
                                   int busNo, std::function<void(bool)> done);
    // The library's ReportValueUsage at ip on the peer port of port.
    void reportValueUsage(const QString& address, const QString& valueId, int count, const QString& ip,
                          int port, std::function<void(TValueUsageReport)> done);
    // Registered at a gateway or, on this PC, at the BidCoS service: unregisterAll has to ask.
    bool registered() const;
    // Unregisters at every gateway it registered at, then at the PC's BidCoS
    // service; a gateway that does not answer on one port is not asked on its
    // others.
    void unregisterAll(std::function<void()> done);
    // unregisterAll with each unregistration call given up after graceMs (the
    // engine bounds its own so at its end): a silent peer holds done for at most
    // the pauses and graceMs per call.
    void unregisterAllWithin(int graceMs, std::function<void()> done);
    // The FHZ interface programs' address: the central's, or this PC's in PC mode.
    QString interfaceProgramsAddress() const;

private:
    friend struct PeerServiceTestAccess; // the tests' pacing and state

    void registerAtGatewayPort(int index, int port, bool errorMessage, std::function<void(bool)> done);
    // deadlineMs 0: the peer deadline.
    void registerAt(const QString& interfaceId, const QString& address, int port,
                    std::function<void(int)> done, int deadlineMs = 0);
    void unregisterGateway(int index, int port, int deadlineMs, std::function<void(int)> done);
    void unregisterEach(int deadlineMs, std::function<void()> done);
    // A library call; its result, SKERVIL_FAILED past the deadline.
    void libraryCall(std::function<int()> call, std::function<void(int)> done, int deadlineMs = 0);
    // Through the core's message.
    void say(MessageKind kind, const QString& text);

    TPeerService& core_;
    ProjectModel& model_;
    // Registered at the PC's BidCoS service or the central on 2001.
    bool pcBidCosRegistered_ = false;
    // The pause before each registration call (ms).
    int registerPauseMs_ = 500;
};

} // namespace quintor
