// The module import's requests: the central's names over its script interface and
// parameter sets through the library.

#include "config/hardware/HdwInterfacesF.h"

#include "common/qt/QtCp1252.h"
#include "common/qt/SettingsStore.h"
#include "config/hardware/CcuScript.h"
#include "config/hardware/HdwPeerPorts.h"
#include "config/hardware/TcpExchange.h"
#include "config/model/ProjectModel.h"

#include <QFile>
#include <QFileInfo>

#include <vector>

namespace {

// Fetches data from the central in two ways. RequestCCUDevicesPost sends a script request over
// HTTP and returns the decoded body of the reply. GetDeviceValueIDType and GetParamSet call the
// library's GetParamInfo through CallAside, with one buffer for question and answer. Each of the
// three returns an empty string on failure, and only the first shows a message as well. Ports pass
// through PeerPort, and texts for the library are converted to code page 1252 first.
constexpr int kScriptPort = 8181;
// Milliseconds, given to connecting and again to reading, so the two waits do not share one budget
// of six seconds.
constexpr int kScriptTimeoutMs = 6000;

// The script interface's Basic credentials, when set: CONNECTION values SCRIPTUSER
// and SCRIPTPASSW of central.ini.
void ScriptCredentials(QString& user, QString& password) {
    const auto key = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\central\\CONNECTION"));
    // Without the settings key both strings keep what the caller passed in, which is empty here.
    if (!key) return;
    user = key->readText(QStringLiteral("SCRIPTUSER"));
    password = key->readText(QStringLiteral("SCRIPTPASSW"));
}

void TraceLine(const QString& line) {
    // The debug trace is kept only when its file exists (the main window's rule).
    if (!QFileInfo::exists(QStringLiteral("debugfile.log"))) return;
    QFile trace(QStringLiteral("debugfile.log"));
    if (trace.open(QIODevice::Append)) trace.write(toCp1252(line + QStringLiteral("\r\n")).c_str());
}

} // namespace

QString THdwInterfacesF::RequestCCUDevicesPost(const QString& address) {
    TraceLine(QStringLiteral("Inside RequestCCUDevicesPost HTTPPost IPCentr=") + address);
    QString user, password;
    ScriptCredentials(user, password);
    const int port = PeerPort(kScriptPort);
    TcpExchange tcp;
    HttpReply reply;
    // If the connection fails, reply keeps its initial values and goes through the same status
    // check as a real answer.
    if (tcp.connectTo(address, port, kScriptTimeoutMs)) {
        tcp.write(CcuScriptRequest(address, port, user, password));
        // The end of the reply is the peer closing the connection. The cap is 16 MiB, 16777216
        // bytes.
        reply = ParseHttpReply(tcp.readUntilClosed(kScriptTimeoutMs, 16 * 1024 * 1024));
        tcp.disconnect();
    }
    // Only 200 to 299 counts as success; a 401, for example, brings the message and an empty
    // result.
    if (reply.status < 200 || reply.status > 299) {
        model_.prompts().showMessage(
            MessageKind::Error,
            QStringLiteral(
                "Namen konnten nicht aus der CCU gelesen werden. Prüfen Sie bitte die "
                "Firewall-Einstellungen der CCU und erlauben den Zugriff auf die HomeMatic-Script-API. "
                "Bitte beachten Sie auch, dass die Authentifizierung (s. Seite Sicherheit der WEB-UI) "
                "nicht aktiv sein darf."));
        return {};
    }
    return DecodeReplyText(reply.contentType, reply.body);
}

// Asks for the description of the device's "VALUES" set and has ValueIdTypeOf take the type out of
// the answer.
QString THdwInterfacesF::GetDeviceValueIDType(const QString& address, const QString& ip, int port) {
    if (!Library.GetParamInfo) return {};
    std::vector<char> buffer(SKERVIL_PARAMSET_DESCRIPTION_SIZE, '\0');
    const std::string method = "getParamsetDescription";
    // The buffer carries the method name in and the answer out. The zero fill ends the name, so
    // none is copied.
    std::copy(method.begin(), method.end(), buffer.begin());
    const std::string device = toCp1252(address);
    const std::string central = toCp1252(ip);
    const auto info = Library.GetParamInfo;
    // The lambda refers to the local strings and the buffer. They have to live until the call
    // ends, which holds because CallAside hands back the library's result. A negative result
    // counts as failure.
    if (CallAside([&] {
            return info(buffer.data(), device.c_str(), "VALUES", central.c_str(), PeerPort(port));
        }) < 0)
        return {};
    // Ends the text even if the library filled the buffer to its last byte, so the conversion
    // cannot run past it.
    buffer.back() = '\0';
    return ValueIdTypeOf(fromCp1252(buffer.data()));
}

// The same exchange as in GetDeviceValueIDType, but key names the set and the answer is returned
// as text without being evaluated.
QString THdwInterfacesF::GetParamSet(const QString& address, const QString& ip, const QString& key,
                                     int port) {
    if (!Library.GetParamInfo) return {};
    std::vector<char> buffer(SKERVIL_PARAMSET_SIZE, '\0');
    const std::string method = "getParamset";
    std::copy(method.begin(), method.end(), buffer.begin());
    const std::string device = toCp1252(address);
    const std::string set = toCp1252(key);
    const std::string central = toCp1252(ip);
    const auto info = Library.GetParamInfo;
    if (CallAside([&] {
            return info(buffer.data(), device.c_str(), set.c_str(), central.c_str(), PeerPort(port));
        }) < 0)
        return {};
    buffer.back() = '\0';
    return fromCp1252(buffer.data());
}
