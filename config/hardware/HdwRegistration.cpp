// Registering the PC's callback address at centrals, gateways and interface
// programs, and collecting the device events the library reports.

#include "config/hardware/HdwInterfacesF.h"

#include "common/qt/QtCp1252.h"
#include "config/hardware/HdwPeerPorts.h"
#include "config/model/ProjectModel.h"

#include <vector>

namespace {

// The interface ids used when registering come from these as port - 1920, so 2001 gives 81, 2010
// gives 90 and 2000 gives 80.
constexpr int kRadioPort = 2001;
constexpr int kIpPort = 2010;
constexpr int kWiredPort = 2000;

} // namespace

// The notice receiver is attached before the server starts, so that a notice raised during the
// start already finds it. The connecting functions call this each time instead of remembering an
// earlier start; a missing library entry and a result below 1 both count as failure.
bool THdwInterfacesF::startServer() {
    if (!Library.StartXMLServer) return false;
    notices_.attach(Library);
    return Library.StartXMLServer(model_.EinstData.PortOwn) >= 1;
}

// Every registration waits 500 ms first; the port is the standard one, moved by
// QUINTORDESK_PEER_PORTS.
// A peer on this machine's loopback (127.x.x.x) is given the loopback callback
// address: it calls back from loopback, which the callback server accepts, while
// the own network address may be neither reachable nor accepted from there.
int THdwInterfacesF::registerAt(const QString& interfaceId, const QString& address, int port) {
    const bool loopback = address.trimmed().startsWith(QLatin1String("127."));
    const std::string callback =
        toCp1252(loopback ? QStringLiteral("xmlrpc://127.0.0.1:") + QString::number(model_.EinstData.PortOwn)
                          : callbackAddress());
    Pause(RegisterPauseMs);
    if (!Library.InitInterface) return SKERVIL_FAILED;
    // The converted strings stay in this frame while the library works on the other thread.
    // CallAside returns only once the call has its result, so the c_str() pointers are valid
    // throughout.
    const std::string id = toCp1252(interfaceId);
    const std::string target = toCp1252(address);
    const auto init = Library.InitInterface;
    // Callers pass the standard port and the mapping happens only here. An id built from port -
    // 1920 therefore stays the same when the port itself is moved.
    return CallAside([&] { return init(callback.c_str(), id.c_str(), target.c_str(), PeerPort(port)); });
}

// A negative result of registerAt is a failure, 0 or more a success. Port 2001 registers under the
// id "81". The flag set at the end is what DisconnectInterfaces looks at before it signs off.
bool THdwInterfacesF::ConnectToPCBidCos(int port) {
    const TEinstData& e = model_.EinstData;
    if (!startServer() || registerAt(QString::number(port - 1920), e.IPCentr, port) < 0) {
        model_.prompts().showMessage(MessageKind::Error,
                                     QStringLiteral("Fehler bei Verbindungsaufbau mit Zentrale - Abbruch"));
        return false;
    }
    PCBidCosRegistered = true;
    return true;
}

// The id joins the gateway's list name and port - 1920, so a gateway "GW" on 2010 registers as
// "GW_90" and its ports stay distinguishable. Any single success marks the gateway connected;
// BuildConnectionToInterface corrects that afterwards where one port is not enough.
bool THdwInterfacesF::ConnectToInterf(int index, int port, bool errorMessage) {
    if (index < 0 || index >= model_.HdwInterfList.count()) return false;
    THdwInterface* gateway = model_.HdwInterfList.object(index);
    const QString id = model_.HdwInterfList.text(index) + u'_' + QString::number(port - 1920);
    if (registerAt(id, gateway->IPAdr, port) < 0) {
        if (errorMessage)
            model_.prompts().showMessage(
                MessageKind::Error, QStringLiteral("Fehler bei Verbindungsaufbau mit Zentrale - Abbruch"));
        return false;
    }
    gateway->Connected = true;
    return true;
}

// Signing off is a registration with an empty id. Its result is not looked at: the gateway counts
// as disconnected even when it did not answer, so the next use registers again.
bool THdwInterfacesF::DisConnectFromInterf(int index, int port) {
    if (index < 0 || index >= model_.HdwInterfList.count()) return false;
    THdwInterface* gateway = model_.HdwInterfList.object(index);
    registerAt(QString(), gateway->IPAdr, port);
    gateway->Connected = false;
    return true;
}

// A registration on 2000 alone does not count: the result is 2 and the gateway is
// not marked connected, so the next call tries again.
int THdwInterfacesF::BuildConnectionToInterface(const QString& name) {
    // Done ahead of the early returns, so the receiver is attached even for a gateway that is
    // already connected and never reaches startServer.
    if (Library.SetParentHandle) notices_.attach(Library);
    const int index = model_.HdwInterfList.indexOf(name);
    if (index < 0) return 3;
    THdwInterface* gateway = model_.HdwInterfList.object(index);
    if (gateway->Connected) return 0;
    if (!startServer()) return 1;
    // The radio port is tried on each gateway, the other two only on type 10. Failures stay silent
    // here because the result code tells the caller: 0 connected, 1 no callback server, 2 no
    // registration that counts, 3 unknown name.
    const bool radio = ConnectToInterf(index, kRadioPort, false);
    bool ip = false;
    if (gateway->IType == 10) {
        ip = ConnectToInterf(index, kIpPort, false);
        ConnectToInterf(index, kWiredPort, false);
    }
    if (!radio && !ip) {
        // Needed because a success on the wired port has already set Connected inside
        // ConnectToInterf.
        gateway->Connected = false;
        return 2;
    }
    gateway->Connected = true;
    return 0;
}

// Returns 0 when registered, 1 when the callback server did not start and 2 when the registration
// failed. The target is the central or this PC, depending on DravxInCent.
int THdwInterfacesF::BuildConnectionToCommonInterface(const QString& interfaceId, int port) {
    const TEinstData& e = model_.EinstData;
    if (!startServer()) return 1;
    const QString target = e.DravxInCent ? e.IPCentr : e.IPAdrOwn;
    return registerAt(interfaceId, target, port) < 0 ? 2 : 0;
}

bool THdwInterfacesF::DisConnectFromCommonInterface(int port) {
    if (registerAt(QString(), model_.EinstData.IPCentr, port) < 0)
        model_.prompts().showMessage(
            MessageKind::Warning,
            QStringLiteral("Fehler bei Kommunikation mit der angegebenen Schnittstelle"));
    return false;
}

// Returns 0 on success, 1 without a callback server, 2 when the library entry is missing or the
// call fails, 3 for an unknown name and 4 for a gateway that is not of type 100. The mode is
// handed on unchanged.
int THdwInterfacesF::BuildConnectionToEnoInterface(const QString& name, int mode) {
    const TEinstData& e = model_.EinstData;
    if (!startServer()) return 1;
    const THdwInterface* gateway = model_.HdwInterfList.find(name);
    if (!gateway) return 3;
    if (gateway->IType != 100) return 4;
    const QString own = gateway->IPAdr == QLatin1String("127.0.0.1")
                            ? QStringLiteral("127.0.0.1:") + QString::number(e.PortOwn)
                            : e.IPAdrOwn + u':' + QString::number(e.PortOwn);
    const QString address = gateway->IPAdr + u':' + QString::number(PeerPort(gateway->IPPort));
    if (!Library.EnoGatewayConfig) return 2;
    const std::string gatewayAddress = toCp1252(address);
    const std::string ownAddress = toCp1252(own);
    const auto config = Library.EnoGatewayConfig;
    return CallAside([&] { return config(gatewayAddress.c_str(), ownAddress.c_str(), mode); }) < 0 ? 2 : 0;
}

// Connects the gateway first when it is not marked connected, and gives up with a message if that
// fails. The usage is reported with a fixed count of 1; busNo is a standard port and goes through
// PeerPort like the others.
bool THdwInterfacesF::InterfaceReportValueUsage(const QString& address, const QString& valueId,
                                                const QString& name, int busNo) {
    const THdwInterface* gateway = model_.HdwInterfList.find(name);
    if (!gateway) return false;
    if (!gateway->Connected && BuildConnectionToInterface(name) != 0) {
        model_.prompts().showMessage(MessageKind::Error,
                                     QStringLiteral("Fehler beim Verbindungsaufbau mit dem Gateway"));
        return false;
    }
    Pause(100);
    if (!Library.ReportValueUsage) return false;
    const std::string device = toCp1252(address);
    const std::string datapoint = toCp1252(valueId);
    const std::string target = toCp1252(gateway->IPAdr);
    const auto report = Library.ReportValueUsage;
    return CallAside([&] {
               return report(device.c_str(), datapoint.c_str(), 1, target.c_str(), PeerPort(busNo));
           }) >= 0;
}

// Hands the library's own result back, with SKERVIL_FAILED standing for a missing entry. Unlike
// InterfaceReportValueUsage it neither connects first nor shows a message.
int THdwInterfacesF::ReportValueUsage(const QString& address, const QString& valueId, int count, const QString& ip,
                                      int port) {
    if (!Library.ReportValueUsage) return SKERVIL_FAILED;
    const std::string device = toCp1252(address);
    const std::string datapoint = toCp1252(valueId);
    const std::string target = toCp1252(ip);
    const auto report = Library.ReportValueUsage;
    return CallAside(
        [&] { return report(device.c_str(), datapoint.c_str(), count, target.c_str(), PeerPort(port)); });
}

void THdwInterfacesF::DisconnectInterfaces() {
    for (int i = 0; i < model_.HdwInterfList.count(); ++i) {
        THdwInterface* gateway = model_.HdwInterfList.object(i);
        // Connected is tested once, before the first sign-off clears it, so a type 10 gateway is
        // still signed off at all three ports.
        if (!gateway || gateway->IType >= 50 || !gateway->Connected) continue;
        DisConnectFromInterf(i, kRadioPort);
        if (gateway->IType == 10) {
            DisConnectFromInterf(i, kWiredPort);
            DisConnectFromInterf(i, kIpPort);
        }
    }
    const TEinstData& e = model_.EinstData;
    // The sign-off is the last operand, so it is sent only when the two tests before it hold. If
    // it fails the flag stays set and a later call tries again.
    if (!e.DravxInCent && PCBidCosRegistered && registerAt(QString(), e.IPAdrOwn, kRadioPort) >= 0)
        PCBidCosRegistered = false;
}

void THdwInterfacesF::btEnoConfigClick() {
    const TEinstData& e = model_.EinstData;
    if (!startServer() || !Library.EnoGatewayConfig) return;
    const std::string own = toCp1252(e.IPAdrOwn + u':' + QString::number(e.PortOwn));
    for (int i = 0; i < model_.HdwInterfList.count(); ++i) {
        const THdwInterface* gateway = model_.HdwInterfList.object(i);
        // Each matching gateway gets its own call, and one that fails does not keep the following
        // ones from being configured.
        if (!gateway || gateway->SysID != 14000) continue;
        const QString address = gateway->IPAdr + u':' + QString::number(PeerPort(gateway->IPPort));
        const std::string target = toCp1252(address);
        const auto config = Library.EnoGatewayConfig;
        CallAside([&] { return config(target.c_str(), own.c_str(), 1); });
    }
}

void THdwInterfacesF::WMDllEvent(long lparam) {
    // The limit is tested before appending, so the text may pass 2048 by one buffer's content and
    // is dropped whole at the next notice, whatever that notice is.
    if (DllEventText.size() > 2048) DllEventText.clear();
    if (lparam != SKERVIL_EVENTS_WAITING || !Library.GetEventBuffer) return;
    std::vector<char> buffer(SKERVIL_EVENT_BUFFER_SIZE, '\0');
    if (Library.GetEventBuffer(buffer.data()) <= 0) return;
    // Puts a terminator in the last byte, so the conversion ends inside the buffer even if the
    // library filled it completely.
    buffer.back() = '\0';
    const QString text = fromCp1252(buffer.data());
    if (!text.isEmpty()) DllEventText += text + u';';
}
