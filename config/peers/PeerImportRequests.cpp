// The module import's requests: the central's names over its script interface,
// device lists and parameter sets through the library.

#include "config/peers/PeerImportRequests.h"

#include "config/peers/PeerService.h"

#include "common/qt/QtCp1252.h"
#include "common/qt/SettingsStore.h"
#include "config/peers/CcuScript.h"
#include "config/peers/PeerPorts.h"
#include "config/peers/TcpExchange.h"
#include "config/model/ProjectModel.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <vector>

namespace quintor {

namespace {

constexpr int kScriptPort = 8181;
// Given to the connect and again to the read, so the two waits do not share one budget.
constexpr int kScriptTimeoutMs = 6000;

// The script interface's Basic credentials, when set: CONNECTION values SCRIPTUSER
// and SCRIPTPASSW of central.ini.
void ScriptCredentials(QString& user, QString& password) {
    // When the key cannot be opened, both strings stay as the caller passed them.
    const auto key = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\central\\CONNECTION"));
    if (!key) return;
    user = key->readText(QStringLiteral("SCRIPTUSER"));
    password = key->readText(QStringLiteral("SCRIPTPASSW"));
}

// The file name is relative, so the working directory decides which file counts. Append keeps the
// earlier lines and by itself opens the file for writing.
void TraceLine(const QString& line) {
    // The debug trace is kept only when its file exists (the main window's rule).
    if (!QFileInfo::exists(QStringLiteral("debugfile.log"))) return;
    QFile trace(QStringLiteral("debugfile.log"));
    if (trace.open(QIODevice::Append)) trace.write(toCp1252(line + QStringLiteral("\r\n")).c_str());
}

} // namespace

TPeerImportRequests::TPeerImportRequests(TPeerService& core, QObject* parent)
    : QObject(parent), core_(core) {}

QString TPeerImportRequests::namesNotReadText() {
    return QStringLiteral(
        "Namen konnten nicht aus der CCU gelesen werden. Prüfen Sie bitte die "
        "Firewall-Einstellungen der CCU und erlauben den Zugriff auf die HomeMatic-Script-API. "
        "Bitte beachten Sie auch, dass die Authentifizierung (s. Seite Sicherheit der WEB-UI) "
        "nicht aktiv sein darf.");
}

// The work is split in two: the first lambda does the blocking connect, write and read on a
// worker, using only its own copies, and the second turns the answer into names for done. The
// credentials are read and the request is built before the worker starts, so the settings are not
// touched from there.
void TPeerImportRequests::requestCentralDeviceNames(const QString& address,
                                                    std::function<void(std::optional<QString>)> done) {
    TraceLine(QStringLiteral("Inside RequestCCUDevicesPost HTTPPost IPCentr=") + address);
    QString user, password;
    ScriptCredentials(user, password);
    const int port = PeerPort(kScriptPort);
    core_.callAside(
        [address, port,
         request = CcuScriptRequest(address, port, user, password)]() -> std::optional<QByteArray> {
            TcpExchange tcp;
            if (!tcp.connectTo(address, port, kScriptTimeoutMs)) return std::nullopt;
            tcp.write(request);
            return tcp.readUntilClosed(kScriptTimeoutMs, 16 * 1024 * 1024);
        },
        [done = std::move(done)](std::optional<std::optional<QByteArray>> answer) {
            // The outer optional is empty when the worker gave no result, the inner one when the
            // connection failed. In both cases reply keeps its defaults, and the status test below
            // has to catch them. A 401 also ends as nothing, while a 204 is still decoded, even
            // with an empty body.
            HttpReply reply;
            if (answer && *answer) reply = ParseHttpReply(**answer);
            if (reply.status < 200 || reply.status > 299) return done(std::nullopt);
            done(DecodeReplyText(reply.contentType, reply.body));
        },
        0, this);
}

namespace {

// The library's GetParamInfo with method, for device and set at central:port; the
// reply text, nothing on failure. Runs on a worker.
std::optional<QString> ParamInfo(decltype(SkervilLibrary::GetParamInfo) info, std::size_t size,
                                 const std::string& method, const std::string& device, const std::string& set,
                                 const std::string& central, int port) {
    // The buffer serves both ways: the method name goes in and the reply comes back over it. Its
    // size must exceed the name's length, and the zero fill then ends the name.
    std::vector<char> buffer(size, '\0');
    std::copy(method.begin(), method.end(), buffer.begin());
    // Only a negative result counts as failure; 0 and above let the buffer be read as the reply.
    if (info(buffer.data(), device.c_str(), set.c_str(), central.c_str(), port) < 0) return std::nullopt;
    // Ends the text inside the buffer even when the reply fills it completely, at the cost of its
    // last byte.
    buffer.back() = '\0';
    return fromCp1252(buffer.data());
}

} // namespace

void TPeerImportRequests::askParamInfo(std::size_t size, std::string method, const QString& address,
                                       const QString& key, const QString& ip, int port,
                                       std::function<void(std::optional<QString>)> done) {
    // Without the entry, done runs before this method returns, whereas the worker's answer comes
    // later. Callers have to cope with both orders.
    const auto info = core_.library().GetParamInfo;
    if (!info) {
        done(std::nullopt);
        return;
    }
    // The captures convert the texts and map the port here, before the worker starts, so the
    // worker shares no QString with the caller.
    core_.callAside(
        [info, size, method = std::move(method), device = toCp1252(address), set = toCp1252(key),
         central = toCp1252(ip),
         peerPort = PeerPort(port)] { return ParamInfo(info, size, method, device, set, central, peerPort); },
        [done = std::move(done)](std::optional<std::optional<QString>> text) {
            // Folds two failures into one: no result from the worker, and a call the library
            // reported as failed.
            done(text ? *text : std::nullopt);
        },
        0, this);
}

// Asks for the description of the channel's VALUES set and takes the type out of that text. A
// failed request gives an empty string, so done is called either way.
void TPeerImportRequests::requestValueIdType(const QString& address, const QString& ip, int port,
                                             std::function<void(QString)> done) {
    askParamInfo(SKERVIL_PARAMSET_DESCRIPTION_SIZE, "getParamsetDescription", address,
                 QStringLiteral("VALUES"), ip, port, [done = std::move(done)](std::optional<QString> text) {
                     done(text ? ValueIdTypeOf(*text) : QString());
                 });
}

quint64 TPeerImportRequests::requestDeviceList(const QString& address, int port, int size,
                                               std::function<void(TDeviceListAnswer)> done) {
    const auto list = core_.library().DeviceList;
    if (!list || size <= 0) {
        // Put off to the event loop so that done cannot run before the caller has received the
        // returned id. The 0 returned here means that no library call was started.
        QTimer::singleShot(0, this, [done] {
            done({TDeviceListResult::Failed, 0, QStringLiteral("ERROR: Skervil.DLL not loaded")});
        });
        return 0;
    }
    // The library's result: 0 complete, above 0 the size needed, below 0 failed.
    return core_.callAside(
        [list, host = toCp1252(address), target = PeerPort(port), size] {
            // The buffer belongs to the worker's lambda, so a call that outlives its deadline
            // still writes into valid memory.
            std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
            const int result = list(buffer.data(), size, 0, host.c_str(), target);
            buffer.back() = '\0';
            const QString text = fromCp1252(buffer.data());
            // With a size of 65536 and a result of 100000, the answer is BufferTooSmall with
            // neededSize 100000. Nothing is repeated here: the caller asks again with that size.
            // The text goes along in all three cases, because after a failure it holds what the
            // library wrote.
            if (result == 0) return TDeviceListAnswer{TDeviceListResult::Complete, 0, text};
            if (result > 0) return TDeviceListAnswer{TDeviceListResult::BufferTooSmall, result, text};
            return TDeviceListAnswer{TDeviceListResult::Failed, 0, text};
        },
        [done = std::move(done)](std::optional<TDeviceListAnswer> answer) {
            done(answer ? std::move(*answer)
                        : TDeviceListAnswer{TDeviceListResult::Failed, 0,
                                            QStringLiteral("ERROR: keine Antwort")});
        },
        3 * core_.peerDeadlineMs(), this);
}

void TPeerImportRequests::cancelRequest(quint64 id) {
    core_.cancelCall(id);
}

void TPeerImportRequests::requestParamSet(const QString& address, const QString& ip, const QString& key,
                                          int port, std::function<void(QString)> done) {
    // An empty string stands for a failed call and for an empty reply alike, so the caller cannot
    // tell them apart.
    askParamInfo(SKERVIL_PARAMSET_SIZE, "getParamset", address, key, ip, port,
                 [done = std::move(done)](std::optional<QString> text) { done(text.value_or(QString())); });
}

} // namespace quintor
