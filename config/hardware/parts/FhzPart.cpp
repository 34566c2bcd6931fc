/*
 * Maintains the project's list of FHZ interfaces and drives the programs that serve them,
 * reporting to the window through signals. An edit begins with beginNew or beginEdit and finishes
 * with storeEntry or endEdit; editing_ and newEntry_ tell which kind is open, and a late FHT code
 * is dropped once editing_ is cleared. Storing and deleting change the list, and closeEntries then
 * brings the modules' devices in line with it. Peer calls answer later through callbacks, so state
 * is tested again when an answer arrives.
 */
#include "config/hardware/parts/FhzPart.h"
#include "config/hardware/parts/HdwCalls.h"

#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"
#include "common/DeviceCodes.h"
#include "config/model/DeviceBinding.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "config/peers/BidCosService.h"
#include "config/peers/InterfacePrograms.h"
#include "config/peers/LibraryCalls.h"
#include "config/peers/PeerPorts.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <tuple>
#include <vector>

namespace quintor {

// Type 1 is turned into a COM name, other types are only put in upper case. "3" becomes "COM3" and
// "com3" becomes "COM3", while "ttyUSB0" loses its first three characters and becomes "COMUSB0".
// At most eight characters after "TTY" are kept.
QString FhzAddressTyped(const QString& text, int type) {
    QString typed = text.toUpper();
    if (type == 1) {
        if (typed.size() > 3 && typed.startsWith(QLatin1String("TTY"))) typed = typed.mid(3, 8);
        if (!typed.startsWith(QLatin1String("COM"))) typed.prepend(QLatin1String("COM"));
    }
    return typed;
}

THdwFhzPart::THdwFhzPart(ProjectModel& model, ProgramSettings& settings, TInterfacePrograms& programs,
                         THdwCalls& calls, QObject* parent)
    : QObject(parent), model_(model), settings_(settings), programs_(programs), calls_(calls),
      poll_(new QTimer(this)) {
    poll_->setObjectName(QStringLiteral("CheckFHZ2000Timer")); // the tests reach it by this name
    poll_->setInterval(5000);
    connect(poll_, &QTimer::timeout, this, &THdwFhzPart::lookAtFhz2000);
    // A change in the programs triggers both looks at once; of the two, only the FHZ2000 one is
    // also repeated by the timer.
    connect(&programs_, &TInterfacePrograms::programsChanged, this, &THdwFhzPart::lookAtFhz2000);
    connect(&programs_, &TInterfacePrograms::programsChanged, this, &THdwFhzPart::lookAtFhz1xxx);
    // Shown as running with 0 interfaces, because their number is known only after lookAtFhz2000
    // has asked for it.
    connect(&programs_, &TInterfacePrograms::fhz2000Started, this, [this] { emit fhz2000State(true, 0); });
    connect(&programs_.bidCos(), &TBidCosService::stateChanged, this,
            [this] { emit bidCosState(bidCosRunning()); });
}

// With 0 to 2 entries another fits, so the list grows to three at most.
bool THdwFhzPart::canAdd() const {
    return model_.FHZInterfList.count() <= 2;
}

// The given row is left out, so an entry being edited does not count against itself. A row of -1
// leaves none out.
bool THdwFhzPart::has1xxxBesides(int row) const {
    for (int i = 0; i < model_.FHZInterfList.count(); ++i)
        if (i != row && model_.FHZInterfList.object(i)->IType == ITypeFHZ1000) return true;
    return false;
}

bool THdwFhzPart::beginNew() {
    if (!canAdd()) return false;
    editing_ = true;
    newEntry_ = true;
    return true;
}

const THdwInterface* THdwFhzPart::beginEdit(int row) {
    if (row < 0 || row >= model_.FHZInterfList.count()) {
        emit message(MessageKind::Error, QStringLiteral("Kein Eintrag ausgewählt"));
        return nullptr;
    }
    editing_ = true;
    newEntry_ = false;
    // Until the program has answered, 0 stands as the code read. storeEntry compares the typed
    // code with this value.
    fhtCodeRead_ = 0;
    return model_.FHZInterfList.object(row);
}

void THdwFhzPart::endEdit() {
    editing_ = false;
    newEntry_ = false;
}

// The FHZ1xxx program answers "[address,code]"; the code comes as fhtCodeRead
// while the entry is still edited.
void THdwFhzPart::askFhtCode(int row) {
    if (row < 0 || row >= model_.FHZInterfList.count()) return;
    const THdwInterface& entry = *model_.FHZInterfList.object(row);
    if (entry.IType == ITypeFHZ2000) return;
    const QPointer<THdwFhzPart> self(this);
    // Address and engine are captured as copies, since the entry may be changed or removed before
    // the program is ready.
    programs_.whenFhz1xxxReady([self, address = entry.HdwAddr, engine = toCp1252(model_.EinstData.IPDravx)] {
        if (!self || !self->editing_) return;
        // Shared between the call and its answer callback, because this function has long returned
        // when the library writes into it.
        auto buffer = std::make_shared<std::vector<char>>(SKERVIL_VALUE_BUFFER_SIZE, '\0');
        const LibraryCall get =
            GetValueCall(self->calls_.peers(), buffer, toCp1252(address), "FHTCODE", engine, PeerPort(12001));
        if (!get) return;
        self->calls_.callAside(THdwCommand::FhtCode, get, [self, buffer](std::optional<int> result) {
            // The edit may have ended between the request and the answer; the code would then
            // belong to an entry no longer shown.
            if (!self || !result || *result < 0 || !self->editing_) return;
            buffer->back() = '\0';
            const QString reply = fromCp1252(buffer->data());
            // Two characters are just the brackets, with nothing between them.
            if (reply.size() <= 2) return;
            // "[COM3,42]" loses its brackets, and the part after the first comma gives 42. Text
            // that is not a number counts as 0.
            const int code = ParseIntText(reply.mid(1, reply.size() - 2).section(u',', 1, 1)).value_or(0);
            // The editor's field holds 0 to 99.
            self->fhtCodeRead_ = qBound(0, code, 99);
            emit self->fhtCodeRead(self->fhtCodeRead_);
        });
    });
}

// The name is checked before anything changes, so a refusal leaves the list untouched and the edit
// open for a correction. An empty name adds or changes no entry, yet the edit still ends, the
// closing steps run and the result is true.
bool THdwFhzPart::storeEntry(const TFhzEntry& typed) {
    const TEinstData& e = model_.EinstData;
    const QString address = FhzAddressTyped(typed.address, typed.type).trimmed();
    const QString name = typed.name.trimmed();
    const int radio = qBound(0, typed.type, 2);
    // A row that is no longer in the list makes this false, and the typed values are then not
    // stored.
    const bool edited = !newEntry_ && typed.row >= 0 && typed.row < model_.FHZInterfList.count();
    if (!name.isEmpty()) {
        // Modules name their interface: a name another interface has is refused.
        const QString taken =
            InterfaceNameTaken(model_, name, edited ? model_.FHZInterfList.object(typed.row) : nullptr);
        if (!taken.isEmpty()) {
            emit message(MessageKind::Error, taken);
            return false;
        }
    }
    programs_.takeComPort();
    if (!name.isEmpty()) {
        model_.ProjectChanged = true;
        if (newEntry_) {
            auto* entry = new THdwInterface;
            entry->Name = name;
            entry->IType = fhzTypeOf(radio);
            entry->HdwAddr = address;
            entry->IPPort = fhzPortOf(radio);
            entry->SysID = IfKind::Fhz;
            model_.FHZInterfList.add(name, entry);
        } else if (edited) {
            THdwInterface* entry = model_.FHZInterfList.object(typed.row);
            // The modules and channels bound to it follow its name.
            RenameInterfaceBindings(model_, model_.FHZInterfList.text(typed.row), name);
            // Changed only after the bindings, because RenameInterfaceBindings takes the old name
            // from the list. The entry's Name and the list's text have to stay equal, as lookups
            // such as indexOf go by the text.
            entry->Name = name;
            model_.FHZInterfList.setText(typed.row, name);
            entry->IType = fhzTypeOf(radio);
            entry->HdwAddr = address;
            entry->IPPort = fhzPortOf(radio);
            if (radio == 2) entry->IPAdr = address;
            // The code is sent only if it differs from the one read: 42 read and 42 typed sends
            // nothing, 42 read and 17 typed sends 17. Otherwise the call stays empty and the test
            // below skips it. The answer comes after this function has returned, so a failure
            // shows as a message and does not undo the stored entry.
            const LibraryCall set =
                radio > 0 && typed.fhtCode != fhtCodeRead_
                    ? SetValueCall(calls_.peers(), toCp1252(address), "FHTCODE",
                                   std::to_string(typed.fhtCode), 2, toCp1252(e.IPCentr), PeerPort(12001))
                    : LibraryCall();
            if (set) {
                calls_.callAside(THdwCommand::None, set, [this](std::optional<int> result) {
                    if (!result || *result < 0)
                        emit message(MessageKind::Error, QStringLiteral("Fehler beim Setzen des FHT-Codes"));
                });
            }
        }
    }
    endEdit();
    // An FHZ2000 entry stands first.
    StringList<THdwInterface, true>& list = model_.FHZInterfList;
    if (list.count() > 1 && list.object(0)->IType != ITypeFHZ2000) {
        // Exchanges the first entry with the first FHZ2000 found and leaves the rest in place.
        // With A, B, F and i = 2, taking A moves F to index 1, hence i - 1. F is then inserted at
        // 0 and A at 2, giving F, B, A.
        for (int i = 1; i < list.count(); ++i) {
            if (list.object(i)->IType != ITypeFHZ2000) continue;
            const QString firstName = list.text(0);
            THdwInterface* first = list.takeAt(0);
            const QString otherName = list.text(i - 1);
            THdwInterface* other = list.takeAt(i - 1);
            list.insert(0, otherName, other);
            list.insert(i, firstName, first);
            break;
        }
    }
    emit entriesChanged();
    model_.InterfacesChanged();
    CountFHZInterfaces(model_);
    // The COM port of the list as it is now reaches Ambrel1.
    programs_.takeComPort();
    programs_.startForProject();
    return true;
}

// Only the list changes here. Devices bound to the removed interface keep its name until
// reassignInterfaces runs, as it does from closeEntries.
bool THdwFhzPart::deleteEntry(int row) {
    if (row < 0 || row >= model_.FHZInterfList.count()) {
        emit message(MessageKind::Error, QStringLiteral("Kein Eintrag ausgewählt"));
        return false;
    }
    model_.FHZInterfList.removeAt(row);
    emit entriesChanged();
    model_.InterfacesChanged();
    return true;
}

void THdwFhzPart::closeEntries() {
    CountFHZInterfaces(model_);
    reassignInterfaces();
}

// Goes through the devices of the modules with SysID 2000 and makes their interface name and
// address prefix agree with the list. A device whose interface is gone moves to the first entry;
// one whose interface exists only gets that interface's present address. With an empty list there
// is nothing to move to, and the bindings stay as they are.
void THdwFhzPart::reassignInterfaces() {
    StringList<THdwInterface, true>& list = model_.FHZInterfList;
    if (list.isEmpty()) return;
    const THdwInterface& firstEntry = *list.object(0);
    const QString firstName = list.text(0);
    // Remembers only the last missing name, so a run of devices with the same one gives a single
    // message. A name that comes up again after a different one is reported again.
    QString lastReported;
    bool replaced = false;
    for (int m = 0; m < model_.ModulList.count(); ++m) {
        TPSModul* module = model_.ModulList.object(m);
        if (!module || module->SysID != 2000) continue;
        for (const PDevice& cell : module->DeviceList) {
            TDevice* device = cell.get();
            if (!device || (device->HdwTyp != 1 && device->HdwTyp != 3)) continue;
            // An unbound device with an address is given the interface only when there is just
            // one, as the choice is then unambiguous.
            if (device->HdwInterf.isEmpty() && !device->AdrS.isEmpty() && list.count() < 2)
                device->HdwInterf = firstName;
            const int e = list.indexOf(device->HdwInterf);
            if (e < 0) {
                if (device->HdwInterf != lastReported) {
                    lastReported = device->HdwInterf;
                    emit message(
                        MessageKind::Information,
                        QStringLiteral("Das Interface %1 in Objekt %2 wurde nicht gefunden, es wird in "
                                       "allen Objekten in denen es verwendet wird durch das Interface %3 "
                                       "ersetzt.")
                            .arg(device->HdwInterf, device->DevNam, firstName));
                }
                // The part after the colon is the device's own and is kept: with "COM3" as the
                // first entry's address, "COM1:1234" becomes "COM3:1234", and "1234" without a
                // prefix becomes "COM3:1234" too.
                const int colon = static_cast<int>(device->AdrS.indexOf(u':'));
                device->AdrS =
                    firstEntry.HdwAddr + u':' + (colon < 0 ? device->AdrS : device->AdrS.mid(colon + 1));
                device->HdwInterf = firstName;
                replaced = true;
            } else if (!device->AdrS.isEmpty()) {
                // Carries a changed interface address over to its devices: with "COM4" now,
                // "COM1:1234" becomes "COM4:1234". In that case mid(colon) still includes the
                // colon, so none is added. This does not set replaced, so the closing message is
                // left to real changes of interface.
                const QString addr = list.object(e)->HdwAddr;
                const int colon = static_cast<int>(device->AdrS.indexOf(u':'));
                if (colon < 0)
                    device->AdrS = addr + u':' + device->AdrS;
                else if (device->AdrS.left(colon) != addr)
                    device->AdrS = addr + device->AdrS.mid(colon);
            }
        }
    }
    if (replaced)
        emit message(
            MessageKind::Information,
            list.count() > 1
                ? QStringLiteral("Durch Änderungen an den FHZ-Schnittstellen wurde einem oder mehreren "
                                 "FS20-Modulen eine andere FHZ-Schnittstelle zugeordnet.")
                : QStringLiteral("FHZ-Schnittstelleninformationen wurde in einigen Modulen automatisch "
                                 "angepasst."));
}

void THdwFhzPart::start(TFhzProgram which) {
    if (!programs_.start(which)) emit message(MessageKind::Error, programs_.startError(which));
}

void THdwFhzPart::stop(TFhzProgram which) {
    programs_.stop(which);
}

void THdwFhzPart::startForProject() {
    programs_.startForProject();
}

// The state follows the answers: ours, or one started elsewhere that answers
// "ALIVE", runs; its "IFCOUNT" tells how many interfaces it has.
void THdwFhzPart::lookAtFhz2000() {
    if (model_.EinstData.DravxInCent) return;
    const QPointer<THdwFhzPart> self(this);
    const auto show = [self](bool runs, std::optional<int> count) {
        // Tested again because the engine may have been moved to the central while the answer was
        // under way.
        if (!self || self->model_.EinstData.DravxInCent) return;
        const int n = runs ? count.value_or(0) : 0;
        // Polling ends when the program is not running or has reported as many interfaces as the
        // project has. With FHZ2000Count at 2, an answer of 1 keeps the timer going and an answer
        // of 2 stops it. A failed count gives 0 or less, so polling goes on and 0 is shown.
        if (!runs || (n > 0 && n >= self->model_.FHZ2000Count))
            self->poll_->stop();
        else
            self->poll_->start();
        emit self->fhz2000State(runs, qMax(n, 0));
    };
    programs_.lookAt(TFhzProgram::Fhz2000, [self, show](bool runs) {
        if (!self) return;
        if (!runs) {
            show(false, std::nullopt);
            return;
        }
        const LibraryCall command =
            CommandCall(self->calls_.peers(), "IFCOUNT", "127.0.0.1", PeerPort(12000));
        // Without a count command the program still shows as running, with 0 interfaces.
        if (!command) {
            show(true, std::nullopt);
            return;
        }
        self->calls_.callAside(
            THdwCommand::None, command,
            // Its end may have come meanwhile.
            [self, show](std::optional<int> n) {
                if (!self) return;
                show(self->programs_.running(TFhzProgram::Fhz2000) ||
                         self->programs_.runsElsewhere(TFhzProgram::Fhz2000),
                     n);
            },
            true);
    });
}

void THdwFhzPart::lookAtFhz1xxx() {
    const QPointer<THdwFhzPart> self(this);
    programs_.lookAt(TFhzProgram::Fhz1xxx, [self](bool running) {
        if (self) emit self->fhz1xxxState(running);
    });
}

// The local program is not polled while the engine runs in the central. Starting the timer does
// not look at once: the first look follows one interval, 5 seconds, later.
void THdwFhzPart::followCentral(bool engineInCentral) {
    if (engineInCentral)
        poll_->stop();
    else if (model_.FHZ2000Count > 0)
        poll_->start();
}

void THdwFhzPart::stopPolling() {
    poll_->stop();
}

// Asks the engine's address from the project, where lookAtFhz2000 asks this machine. A missing
// command, no answer, a failure and a count of 0 all lead to the same warning.
void THdwFhzPart::testFhz2000() {
    const std::string engine = toCp1252(model_.EinstData.IPDravx);
    const LibraryCall command = CommandCall(calls_.peers(), "IFCOUNT", engine, PeerPort(12000));
    const auto show = [this](std::optional<int> n) {
        if (n && *n > 0)
            emit message(
                MessageKind::Information,
                QString::number(*n) +
                    QStringLiteral(" FHZ2000-Schnittstellen sind an der externen Zentrale angemeldet"));
        else
            emit message(MessageKind::Warning,
                         QStringLiteral("Keine FHZ2000 ist momentan an der externen Zentrale angemeldet"));
    };
    if (!command) {
        show(std::nullopt);
        return;
    }
    calls_.callAside(THdwCommand::TestFhz2000, command, show);
}

bool THdwFhzPart::bidCosRunning() const {
    return programs_.bidCos().state() == TBidCosState::Running;
}

bool THdwFhzPart::startBidCos() {
    // Caught before the start, so the message can name the settings to fill in instead of only
    // reporting a failed start.
    if (programs_.bidCos().state() == TBidCosState::NotNamed) {
        emit message(MessageKind::Warning,
                     QStringLiteral("Der Bidcos-Service kann nicht gestartet werden: es ist kein Programm "
                                    "eingetragen (BIDCOSPGM, mit seinen Argumenten in BIDCOSARGS, unter "
                                    "[INITALL] in Quintorix.ini)."));
        return false;
    }
    if (!programs_.bidCos().start()) {
        emit message(MessageKind::Warning, QStringLiteral("Fehler beim Starten des Bidcos-Services"));
        return false;
    }
    emit bidCosState(bidCosRunning());
    return true;
}

// The state follows the program's end (the service's stateChanged).
void THdwFhzPart::stopBidCos() {
    if (programs_.bidCos().stop())
        emit bidCosState(bidCosRunning());
    else
        emit message(MessageKind::Warning, QStringLiteral("Fehler beim Beenden des Bidcos-Services"));
}

// Unlike startBidCos this shows no message when the start fails; the state sent afterwards is the
// only sign.
void THdwFhzPart::keepBidCosRunning() {
    // One that cannot start shows as not running.
    if (!bidCosRunning()) std::ignore = programs_.bidCos().start();
    emit bidCosState(bidCosRunning());
}

// A running service only brings the reminder and does not keep the configuration program from
// opening.
void THdwFhzPart::openBidCosConfig(bool serviceRunning) {
    if (serviceRunning)
        emit message(MessageKind::Information,
                     QStringLiteral("Bitte denken Sie daran, dass nach der Änderung der "
                                    "Konfiguration der BidCoS-Service neu gestartet werden muss"));
    const QString path = settings_.ProgramDir + QStringLiteral("/Fendrosk");
    // The program is started detached and so lives on independently of this one. A file that is
    // missing or not executable and a start that fails give the same message.
    if (!QFileInfo(path).isExecutable() || !QProcess::startDetached(path, {}, settings_.ProgramDir))
        emit message(MessageKind::Error, QStringLiteral("Programm %1 nicht gefunden").arg(path));
}

} // namespace quintor
