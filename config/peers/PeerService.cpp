// The core's library, callback server, peer calls and device events.

#include "config/peers/PeerService.h"

#include "common/qt/PeerCall.h"
#include "common/qt/QtCp1252.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"

#include <QTimer>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quintor {

// Owns the communication library and is the one way from the program to its peers. Blocking
// library functions go through startCall, which runs them on a worker under a deadline and
// delivers their end on this thread; calls_ lists those still running, so that they can be
// cancelled singly or at destruction. In the other direction, notices attached to the library
// arrive as events, which takeEvents turns into the deviceEvents signal. If the library could not
// be opened its entries are unset, so they are tested before use.
TPeerService::TPeerService(ProjectModel& model, ProgramSettings& settings, QObject* parent)
    : QObject(parent), model_(model), settings_(settings) {
    loadLibrary();
}

TPeerService::~TPeerService() {
    // Detached first, so that no notice is directed at an object being taken down. The running
    // calls are given up next, and the server is stopped last, while library_ still exists.
    notices_.detach();
    for (const RunningCall& running : calls_)
        running.call->cancel();
    if (library_.StopXMLServer) library_.StopXMLServer();
}

void TPeerService::loadLibrary() {
    // Calls given up earlier that have returned meanwhile let go of their library
    // reference: this service gets a fresh one where it can.
    TPeerCall::givenUpPending();
    // On success a second handle to the same file is taken. RTLD_NOLOAD does not load anything: it
    // only returns the mapped library with its reference count raised, or null if it is not
    // mapped, which is why the deleter tests the handle.
    if (library_.load(settings_.ProgramDir.toStdString()) == SkervilLibrary::Status::Loaded) {
        // One more reference for the calls: the library stays mapped until the
        // last of them (one given up at its deadline may still run) has returned.
        libraryHold_ = std::shared_ptr<void>(::dlopen(library_.path().c_str(), RTLD_NOW | RTLD_NOLOAD),
                                             [](void* handle) {
                                                 if (handle) ::dlclose(handle);
                                             });
        return;
    }
    libraryError_ = QString::fromStdString(library_.configurationErrorText());
}

int TPeerService::sendEngineCommand(char* buffer, int code, int size, const QString& address, int port) {
    // The converted address is a temporary that lasts until the call returns, which is enough
    // because the call blocks.
    if (!library_.ComDravix) return SKERVIL_FAILED;
    return library_.ComDravix(buffer, code, size, toCp1252(address).c_str(), port);
}

QStringList TPeerService::localAddresses() {
    QStringList out;
    ifaddrs* list = nullptr;
    // A failed query gives an empty list, which a caller can't tell from a PC with no address but
    // loopback.
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface may have no address at all, so the null test must come before the family is
        // read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
        const QString address = QString::fromLatin1(text);
        // An address that appears on more than one interface is listed once, in the order the
        // system gives.
        if (!address.startsWith(QLatin1String("127.")) && !out.contains(address)) out << address;
    }
    ::freeifaddrs(list);
    return out;
}

QString TPeerService::interfaceProgramsAddress() const {
    const TEinstData& e = model_.EinstData;
    return e.DravxInCent ? e.IPCentr : QStringLiteral("127.0.0.1");
}

QString TPeerService::ownAddressFor(const QString& peerAddress) const {
    const TEinstData& e = model_.EinstData;
    const bool loopback = peerAddress.trimmed().startsWith(QLatin1String("127."));
    return (loopback ? QStringLiteral("127.0.0.1") : e.IPAdrOwn.trimmed()) + u':' +
           QString::number(e.PortOwn);
}

bool TPeerService::startServer() {
    if (!library_.StartXMLServer) return false;
    // Attached before the server starts, so that events arriving right after the start find their
    // receiver.
    notices_.attach(library_);
    return library_.StartXMLServer(model_.EinstData.PortOwn) >= 1;
}

QString TPeerService::serverFailure() const {
    const int port = model_.EinstData.PortOwn;
    const QString head = QStringLiteral("Fehler beim Starten des Verbindungsservers auf Port %1: ").arg(port);
    if (!library_.loaded() || !library_.StartXMLServer)
        return head + QStringLiteral("die Kommunikationsbibliothek ist nicht geladen");
    // 0 must be ruled out before the probe: bind would take it as a request for any free port and
    // succeed.
    if (port <= 0 || port > 65535) return head + QStringLiteral("kein gültiger Port");
    // The port tried as the server would take it: a refusal names its cause.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return head + QString::fromLocal8Bit(std::strerror(errno));
    const int on = 1;
    ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    const int bound = ::bind(probe, reinterpret_cast<const sockaddr*>(&at), sizeof at);
    // Saved at once, because close may overwrite errno before the cause is looked at.
    const int error = errno;
    ::close(probe);
    // The probe could have the port, so the port is not the cause. It is bound but never listens,
    // and it is closed again before this answer.
    if (bound == 0)
        return head + QStringLiteral("die Kommunikationsbibliothek konnte ihren Server nicht starten, obwohl der "
                                     "Port frei ist");
    if (error == EADDRINUSE)
        return head + QStringLiteral("der Port ist schon belegt (läuft das Programm zweimal oder ein anderes "
                                     "auf diesem Port?)");
    if (error == EACCES) return head + QStringLiteral("keine Berechtigung für diesen Port");
    return head + QString::fromLocal8Bit(std::strerror(error));
}

void TPeerService::listenForDeviceEvents() {
    // SetParentHandle is tested as the sign that the library can deliver notices; without it
    // nothing is attached.
    if (library_.SetParentHandle) notices_.attach(library_);
}

void TPeerService::setPcEngineActive(const QString& version, bool active) {
    // The state is stored before the signal, so a slot that asks pcEngineActive() sees the new
    // value. The signal goes out even when the state has not changed.
    pcEngineActive_ = active;
    emit pcEngineActiveChanged(version, active);
}

quint64 TPeerService::startCall(std::function<void()> call, std::function<void(bool)> finished,
                                int deadlineMs, QObject* context) {
    auto* peer = new TPeerCall(this);
    const quint64 id = nextCallId_++;
    // The QPointer turns null when the context is destroyed. The separate flag tells that case
    // from a call made without a context, whose end must always be delivered.
    const QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    auto end = std::make_shared<std::function<void(bool)>>(
        [guard, guarded, finished = std::move(finished)](bool answered) {
            if (!guarded || guard) finished(answered);
        });
    connect(peer, &TPeerCall::finished, this, [this, id, peer, end](const TPeerCallResult& r) {
        // Taken off the list before the end is delivered, so that the callback finds this call no
        // longer running and cancelCall with its id does nothing.
        for (qsizetype i = 0; i < calls_.size(); ++i) {
            if (calls_[i].id != id) continue;
            calls_.removeAt(i);
            break;
        }
        // Deleted later, not here, because the object is still emitting the signal being handled.
        peer->deleteLater();
        (*end)(!r.TimedOut);
    });
    // Listed before it starts, so that its end finds the entry to remove.
    calls_.append({id, peer});
    // The worker's function holds a share of libraryHold_. A call that outlives its deadline, or
    // even this service, therefore still runs in mapped code.
    const bool started = peer->start(
        [call = std::move(call), hold = libraryHold_] {
            call();
            return QVariant();
        },
        std::chrono::milliseconds(deadlineMs > 0 ? deadlineMs : peerDeadlineMs_));
    // A call object of its own is never busy; should it refuse, the call counts as
    // unanswered, on this thread as every end does.
    if (!started) QTimer::singleShot(0, peer, [peer] { emit peer->finished({true, {}}); });
    return id;
}

void TPeerService::cancelCall(quint64 id) {
    for (qsizetype i = 0; i < calls_.size(); ++i) {
        // An id that is unknown or already finished matches nothing and is ignored, so a caller
        // may cancel late.
        if (calls_[i].id != id) continue;
        TPeerCall* peer = calls_.takeAt(i).call;
        peer->cancel();
        peer->deleteLater();
        return;
    }
}

void TPeerService::customEvent(QEvent* event) {
    if (event->type() == SkervilNoticeEvent::kType) {
        // Library notices come in through the event queue, so the buffer is read and deviceEvents
        // emitted on this object's thread.
        takeEvents(static_cast<SkervilNoticeEvent*>(event)->lparam());
        return;
    }
    QObject::customEvent(event);
}

void TPeerService::takeEvents(long lparam) {
    // The notice only says that something is waiting; the data is fetched separately. Other values
    // of lparam are ignored.
    if (lparam != SKERVIL_EVENTS_WAITING || !library_.GetEventBuffer) return;
    std::vector<char> buffer(SKERVIL_EVENT_BUFFER_SIZE, '\0');
    if (library_.GetEventBuffer(buffer.data()) <= 0) return;
    // Ends the text at the last byte at the latest, so the conversion can't read past the buffer
    // if the library filled it completely.
    buffer.back() = '\0';
    const QString text = fromCp1252(buffer.data());
    if (text.isEmpty()) return;
    const QList<EventRecord> records = SplitEventRecords(text + u';');
    // A fetch that yields no records sends no signal, so receivers never get an empty list.
    if (!records.isEmpty()) emit deviceEvents(records);
}

} // namespace quintor
