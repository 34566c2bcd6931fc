// The module window's commands: import, manual add, editor dispatch, delete, reset.

#include "config/modules/ModulAuswF.h"

#include "common/qt/PortProbe.h"
#include "common/qt/QtCp1252.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/modulelogic/EditorDispatch.h"
#include "config/modulelogic/ManualAdd.h"
#include "config/objedit/RelObjF.h"
#include "config/peers/BidCosService.h"
#include "config/peers/PeerImportRequests.h"
#include "config/peers/PeerPorts.h"
#include "controls/ModalRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>

#include <memory>
#include <utility>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

const QString kNoEntry = QStringLiteral("Kein Eintrag ausgewählt");
const QString kNotImported = QStringLiteral("Nicht importiert:\n");
const QString kChannelsLeftOut = QStringLiteral("Importiert, ohne Objekt für diese Kanäle:\n");
// An import that added no module and has nothing else to report says which of these holds.
const QString kNothingNew =
    QStringLiteral("Keine neuen Module: alle %1 Geräte der gelesenen Gerätelisten sind schon im Projekt.");
const QString kNothingNewOfOne =
    QStringLiteral("Keine neuen Module: das eine Gerät der gelesenen Gerätelisten ist schon im Projekt.");
const QString kNoDevicesListed =
    QStringLiteral("Keine neuen Module: die gelesenen Gerätelisten enthalten keine Geräte.");
const QString kNothingRead = QStringLiteral("Keine neuen Module: es wurde keine Geräteliste gelesen.");
const QString kNoNewLamps = QStringLiteral("Keine neuen Module: von %1 wurde keine neue Lampe übernommen.");
const QString kRebound = QStringLiteral("Module, die jetzt an das Gateway gebunden sind, aus dessen Liste sie "
                                        "gelesen wurden:\n");
const QString kOtherKind =
    QStringLiteral("Gateway %1: aus Gateways dieser Art werden keine Module gelesen; legen Sie sie von Hand an.");
constexpr int kServiceStartMs = 10000;

// The path is relative, so the file is looked for in the working directory. It is tested and
// opened anew for each line, so tracing starts or stops when the file is created or removed while
// the program runs.
void trace(const QString& line) {
    // The debug trace is kept only when its file exists (the main window's rule).
    QFile file(QStringLiteral("debugfile.log"));
    if (!file.exists() || !file.open(QIODevice::Append)) return;
    file.write(toCp1252(line + QStringLiteral("\r\n")).c_str());
}

// Asks address:port every 100 ms until it accepts connections or timeoutMs have
// passed, then follows on context's thread. A service just started needs a
// moment before it listens.
void whenListening(QObject* context, const QString& address, int port, int timeoutMs, std::function<void()> then) {
    const std::string host = address == u"localhost"_s ? std::string() : address.toStdString();
    // Shared because the lambda below is copied into the timer connection while the original is
    // called directly; both have to watch the same probe.
    auto probe = std::make_shared<TPortProbe>(host, port);
    auto* timer = new QTimer(context);
    timer->setInterval(100);
    QElapsedTimer clock;
    clock.start();
    const auto look = [timer, probe, clock, timeoutMs, then] {
        // The follow-up runs when the probe has answered and also when the time is over, and it is
        // not told which. With a limit of 10000 ms and a tick every 100 ms it gives up after about
        // a hundred looks.
        if (!probe->answered() && clock.elapsed() < timeoutMs) return;
        // Stopped before the follow-up runs: if that opens a message box, its event loop could
        // otherwise deliver another tick and start the follow-up twice. deleteLater is needed
        // because this may be running inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        then();
    };
    QObject::connect(timer, &QTimer::timeout, context, look);
    timer->start();
    // The first look happens at once, so the follow-up can run before this function returns. A
    // caller must have its own state ready beforehand.
    look();
}

} // namespace

// An empty result means that no names are asked for; planLists stores it in the job, and applyFrom
// then leaves the run's device data alone.
QString TModulAuswF::namesAddress(const QString& address) const {
    // Never asked on this PC (the window says so under "Namen nicht importieren").
    if (address.isEmpty() || address == QLatin1String("127.0.0.1") || CBNoNames->isChecked() || !hasNames_)
        return {};
    return address;
}

// Gives the row of the first gateway with this text, or -1. Plan steps keep the name instead of
// the row, because rows can shift while the lists are being read.
int TModulAuswF::gatewayIndex(const QString& name) const {
    for (int i = 0; i < model_.HdwInterfList.count(); ++i)
        if (model_.HdwInterfList.text(i) == name) return i;
    return -1;
}

// Adds one read job and the step that later consumes its answers. An index below zero stands for
// the configured central, which has no gateway entry: the step's gateway name stays empty, and
// applyFrom passes -1 on.
void TModulAuswF::planLists(ImportPlan& plan, int index, const QString& address, const QString& namesFrom,
                            std::vector<std::pair<int, bool>> lists) {
    ImportStep step;
    step.gateway = index >= 0 ? model_.HdwInterfList.text(index) : QString();
    // Taken before the job is appended, so the size is the index the job will get: with two jobs
    // already planned, this step refers to job 2.
    step.job = static_cast<int>(plan.jobs.size());
    ImportReadJob job;
    job.address = address;
    job.namesFrom = namesFrom;
    for (const auto& [port, quiet] : lists)
        job.ports.push_back(port);
    // Moved only now, after the loop above has copied the ports out of it.
    step.lists = std::move(lists);
    plan.jobs.push_back(std::move(job));
    plan.steps.push_back(std::move(step));
}

void TModulAuswF::planGateway(ImportPlan& plan, int index) {
    const THdwInterface* gw = model_.HdwInterfList.object(index);
    if (!gw) return;
    // A list is read only from a gateway of the modules' own kind: a HomeMatic
    // central at another gateway's address would re-bind its modules to it.
    if (gw->SysID != 6000 && gw->IType != 500 && gw->IType != 600) {
        // The user chose this gateway, so the report explains why nothing came from it.
        // GetAllInterfDevBtClick leaves such gateways out without a note.
        plan.steps.push_back(ImportStep::note(kOtherKind.arg(gw->Name)));
        return;
    }
    switch (gw->IType) {
    case 801:
    case 802:
    case 803:
    case 804: {
        trace(QStringLiteral("GetCentDevBtClick - RequestCCUDevicesPost P2 IPCentr=") + gw->IPAdr);
        std::vector<std::pair<int, bool>> lists;
        // Type 801 reads port 2001, 802 port 2000 and 803 port 2010. Type 804 has no list, but
        // still gets a job and a step, so its names can be read if namesAddress permits it.
        if (gw->IType != 804) lists.emplace_back(gw->IType == 801 ? 2001 : gw->IType == 802 ? 2000 : 2010, false);
        planLists(plan, index, gw->IPAdr, namesAddress(gw->IPAdr), std::move(lists));
        return;
    }
    case 500:
    case 600:
        // No read job is planned: the lamps are fetched by an exchange of their own while
        // applyFrom works through the steps.
        plan.steps.push_back(ImportStep::lamps(gw->Name));
        return;
    default: {
        std::vector<std::pair<int, bool>> lists{{2001, false}};
        // A type of 5, for example, reads 2001, 2010 and 2000, the last two flagged as quiet; a
        // type of 20 that reaches this branch reads 2001 alone.
        if (gw->IType < 20) {
            lists.emplace_back(2010, true);
            lists.emplace_back(2000, true);
        }
        planLists(plan, index, gw->IPAdr, namesAddress(gw->IPAdr), std::move(lists));
        return;
    }
    }
}

// Chooses what the button for a single gateway imports. The cases are tried in order: the service
// failed, the configured central is in use, nothing is chosen, and last the chosen gateway.
void TModulAuswF::planCentral(ImportPlan& plan, int selected, bool serviceOk) {
    const TEinstData& e = model_.EinstData;
    if (!serviceOk) {
        plan.steps.push_back(ImportStep::note(QStringLiteral("Fehler beim Starten des Bidcos-Services"),
                                              MessageKind::Information));
    } else if (!e.DravxInCent && !e.DeactivateBidCos) {
        // The configured central is read without a gateway and without names. A chosen gateway
        // plays a part here only if it is a lamp gateway, whose lamps then follow as a second
        // step.
        planLists(plan, -1, e.IPCentr, {}, {{2001, false}});
        if (const THdwInterface* gw = selected >= 0 ? model_.HdwInterfList.object(selected) : nullptr;
            gw && (gw->IType == 500 || gw->IType == 600))
            plan.steps.push_back(ImportStep::lamps(gw->Name));
    } else if (selected < 0 || selected >= model_.HdwInterfList.count()) {
        plan.steps.push_back(ImportStep::note(kNoEntry, MessageKind::Error));
    } else {
        planGateway(plan, selected);
    }
}

std::shared_ptr<TModulAuswF::ImportPlan> TModulAuswF::newPlan() {
    auto plan = std::make_shared<ImportPlan>();
    // The run starts with an empty peer, since nothing has been read yet; applyFrom hands it the
    // answers step by step.
    plan->run = std::make_shared<ModuleImport>(model_, settings_.ProgramDir, ImportPeer{}, types_);
    plan->run->startRun();
    // Read once for the whole run, so ticking the box during the import changes nothing for this
    // plan.
    plan->run->ImportVirtual = ImportVirtModCB->isChecked();
    plan->modulesBefore = model_.ModulList.count();
    return plan;
}

// Every import begins here and has to reach endImport, or the buttons stay disabled. The
// generation number marks callbacks as outdated: if an import begins as 5 and is cancelled, the
// number becomes 6, and a late callback that remembered 5 does nothing.
void TModulAuswF::beginImport() {
    importing_ = true;
    applying_ = false;
    ++importGeneration_;
    setCursor(Qt::BusyCursor);
    GetCentDevBt->setEnabled(false);
    GetAllInterfDevBt->setEnabled(false);
    ImportStatusLb->setText(QStringLiteral("Import beginnt …"));
    ImportStatusLb->show();
    ImportCancelBt->setEnabled(true);
    ImportCancelBt->show();
}

// Leaves the status line as it is, because the callers differ: applyFrom hides it, while a cancel
// writes its closing text into it.
void TModulAuswF::endImport() {
    ++importGeneration_;
    importing_ = false;
    applying_ = false;
    unsetCursor();
    GetCentDevBt->setEnabled(true);
    GetAllInterfDevBt->setEnabled(true);
    ImportCancelBt->hide();
}

void TModulAuswF::runPlan(std::shared_ptr<ImportPlan> plan) {
    if (plan->jobs.empty()) { // nothing to read: no status line, no "Abbruch"
        ImportStatusLb->hide();
        ImportCancelBt->hide();
        applyFrom(plan, 0);
        return;
    }
    const quint64 generation = importGeneration_;
    // The slot needs the handle to disconnect itself, but the handle exists only once connect has
    // returned, hence the shared holder. Without the disconnect, each import would leave another
    // connection on reader_ that keeps its plan alive.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(reader_, &TImportReader::finished, this, [this, plan, generation, connection] {
        disconnect(*connection);
        // If the import was called off in the meantime, the number has moved on and this plan must
        // not touch the project.
        if (generation == importGeneration_) applyFrom(plan, 0);
    });
    reader_->start(plan->jobs);
}

// Can be resumed: it works from the given step onwards and returns early at a lamp gateway, whose
// end or cancellation calls it again with the next step. Only the call that gets past the last
// step completes the import.
void TModulAuswF::applyFrom(std::shared_ptr<ImportPlan> plan, std::size_t step) {
    // Everything is read: the steps change the project in their order; only a
    // lamp gateway's exchange still waits, and its "Abbruch" leaves its lamps out.
    applying_ = true;
    ImportCancelBt->setEnabled(false);
    // isHidden asks about the label itself, which runPlan hides when there is nothing to read. A
    // test for visibility would also fail merely because the window is not on screen.
    if (!ImportStatusLb->isHidden()) ImportStatusLb->setText(QStringLiteral("Die Module werden angelegt …"));
    ModuleImport& run = *plan->run;
    for (; step < plan->steps.size(); ++step) {
        const ImportStep& s = plan->steps[step];
        // Looked up by name now, since the event loop ran during the reading and gateways may have
        // been removed or moved. An empty name is the configured central and keeps -1.
        const int index = s.gateway.isEmpty() ? -1 : gatewayIndex(s.gateway);
        if (!s.gateway.isEmpty() && index < 0 && s.kind != ImportStep::Kind::Note) {
            run.Notes << QString::fromUtf8("Gateway %1 wurde während des Imports entfernt; von ihm wurde nichts "
                                           "übernommen.")
                             .arg(s.gateway);
            continue;
        }
        switch (s.kind) {
        case ImportStep::Kind::Lists: {
            const ImportReadJob& job = plan->jobs[static_cast<std::size_t>(s.job)];
            // Points the run at the answers collected for this step's own job; it has to precede
            // the CreateModulsfromCent calls below.
            run.setPeer(ReadAnswers(job.into));
            if (!job.namesFrom.isEmpty()) {
                run.DeviceDataFromCent = job.into->names();
                if (!job.into->namesRead()) run.Notes << TPeerImportRequests::namesNotReadText();
            }
            for (const auto& [port, quiet] : s.lists)
                run.CreateModulsfromCent(index, port, quiet);
            for (const QString& miss : job.into->misses())
                trace(QStringLiteral("import: not read before: ") + miss);
            break;
        }
        case ImportStep::Kind::Lamps: {
            // The one wait on a peer after the reads: "Abbruch" leaves this gateway's lamps out.
            const quint64 generation = importGeneration_;
            ImportStatusLb->setText(QStringLiteral("Die Lampen von %1 werden gelesen …").arg(s.gateway));
            ImportStatusLb->show();
            ImportCancelBt->setEnabled(true);
            ImportCancelBt->show();
            // The exchange is tied to this object, so deleting the object is how
            // ImportCancelBtClick calls it off.
            auto* exchange = new QObject(this);
            lampExchange_ = exchange;
            // Must be set before importLamps is called. That call can finish at once, and its
            // callback clears skipLamps_; set afterwards, an outdated skip would remain.
            skipLamps_ = [this, plan, step, gateway = s.gateway] {
                plan->run->Notes << QString::fromUtf8(
                                        "Das Lesen der Lampen von %1 wurde abgebrochen; von ihm wurde "
                                        "nichts übernommen.")
                                        .arg(gateway);
                applyFrom(plan, step + 1);
            };
            importLamps(index, exchange, [this, plan, step, generation, exchange] {
                exchange->deleteLater();
                skipLamps_ = {};
                if (generation == importGeneration_) applyFrom(plan, step + 1);
            });
            // Nothing may follow the call: when the exchange ends at once, the nested applyFrom
            // may already have completed the whole import.
            return;
        }
        case ImportStep::Kind::Note:
            run.Notes << s.text;
            break;
        case ImportStep::Kind::Message:
            model_.prompts().showMessage(s.message, s.text);
            break;
        }
    }
    // Runs before finishImport refills the module box, so a filter changed here already applies to
    // that refill.
    if (plan->afterwards) plan->afterwards();
    // Ended before the report is shown, so importing_ is false again while its message is open.
    endImport();
    ImportStatusLb->hide();
    finishImport(*plan);
    emit objectsChanged();
    emit importFinished();
}

// Serves the button and also hideEvent. What it does depends on the phase: while waiting for lamps
// it skips that gateway, while reading or waiting for the service it ends the import, and
// otherwise it does nothing.
void TModulAuswF::ImportCancelBtClick() {
    if (importing_ && applying_ && skipLamps_) {
        delete lampExchange_.data(); // the exchange goes with it; its end never follows
        // Emptied before it is called, because the call continues with applyFrom, which may store
        // a new skip for the next lamp gateway. The moved-out function also keeps its captured
        // plan alive during the call.
        std::exchange(skipLamps_, {})();
        return;
    }
    if (!importing_ || applying_) return;
    reader_->cancel();
    // Raises the generation, which also silences the callback of whenListening if the service was
    // still being awaited.
    endImport();
    ImportStatusLb->setText(QString::fromUtf8("Import abgebrochen; das Projekt ist unverändert."));
    emit importFinished();
}

// Without an installed lamp import the step counts as finished at once, and applyFrom simply goes
// on.
void TModulAuswF::importLamps(int index, QObject* context, std::function<void()> then) {
    if (types_.importLamps)
        types_.importLamps(index, context, std::move(then));
    else
        then();
}

// Collects everything the run has to say into one message, a paragraph for each group and each
// note, so the user sees a single box at the end.
void TModulAuswF::finishImport(const ImportPlan& plan) {
    const ModuleImport& run = *plan.run;
    colourMemo(false);
    RefreshBox();
    QStringList report;
    if (!run.NotImported.isEmpty()) report << kNotImported + run.NotImported.join(u'\n');
    if (!run.ChannelsLeftOut.isEmpty()) report << kChannelsLeftOut + run.ChannelsLeftOut.join(u'\n');
    if (!run.Rebound.isEmpty()) report << kRebound + run.Rebound.join(u'\n');
    report << run.Notes;
    // Reached when there is nothing to report and the project has not grown, for instance 12
    // modules before and 12 after.
    if (report.isEmpty() && model_.ModulList.count() <= plan.modulesBefore) {
        // Only a plan that read something; a lamp gateway's exchange (which has its
        // own messages) is no device list.
        bool lists = false;
        QStringList lamps;
        for (const ImportStep& s : plan.steps) {
            lists = lists || s.kind == ImportStep::Kind::Lists;
            if (s.kind == ImportStep::Kind::Lamps) lamps << s.gateway;
        }
        // The first matching reason wins. A plan with lamps but no lists names the lamp gateways;
        // after that come devices that were found, lists that were empty, and finally no list at
        // all, unless a failure has already been shown.
        if (!lamps.isEmpty() && !lists)
            report << kNoNewLamps.arg(lamps.join(QStringLiteral(", ")));
        else if (run.DevicesFound > 0)
            report << (run.DevicesFound == 1 ? kNothingNewOfOne : kNothingNew.arg(run.DevicesFound));
        else if (run.ListsRead > 0)
            report << kNoDevicesListed;
        else if (lists && lamps.isEmpty() && !run.FailureShown)
            report << kNothingRead;
    }
    if (!report.isEmpty()) model_.prompts().showMessage(MessageKind::Information, report.join(u"\n\n"));
    // The asterisk is put in front of the caption by a right click on the check box, see
    // eventFilter. Only then is the device data written out.
    if (!CBNoNames->text().startsWith(u'*')) return;
    QSaveFile file(settings_.DataDir + QStringLiteral("/DevicesFromCent.txt"));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(toCp1252(run.DeviceDataFromCent + QStringLiteral("\r\n")).c_str());
    // QSaveFile replaces the target only on commit, so an existing file survives a write that
    // fails halfway.
    file.commit();
}

void TModulAuswF::GetCentDevBtClick() {
    if (importing_) return;
    beginImport();
    const TEinstData& e = model_.EinstData;
    const int selected = chosenGatewayRow();
    // The service matters only if none of the three settings rules it out; in that case it has to
    // be running already.
    const bool serviceOk = e.DravxInCent || e.HardwareDisabled || e.DeactivateBidCos ||
                           (bidCos_ && bidCos_->state() == TBidCosState::Running);
    // If there is no service object or it cannot be started, control falls through with serviceOk
    // false, and planCentral turns that into a message.
    if (!serviceOk && bidCos_ && bidCos_->start()) {
        // The import follows once the service listens (or its start time is over).
        ImportStatusLb->setText(QStringLiteral("Der BidCos-Service wird gestartet …"));
        const quint64 generation = importGeneration_;
        // The plan is made inside the callback, so the module count and the check box are taken
        // when the reading really starts.
        whenListening(this, e.IPCentr, PeerPort(2001), kServiceStartMs, [this, selected, generation] {
            if (generation != importGeneration_) return;
            auto plan = newPlan();
            planCentral(*plan, selected, true);
            runPlan(plan);
        });
        return;
    }
    auto plan = newPlan();
    planCentral(*plan, selected, serviceOk);
    runPlan(plan);
}

void TModulAuswF::GetAllInterfDevBtClick() {
    if (importing_) return;
    beginImport();
    auto plan = newPlan();
    const TEinstData& e = model_.EinstData;
    if (!e.DravxInCent && !e.DeactivateBidCos) planLists(*plan, -1, e.IPCentr, {}, {{2001, false}});
    // The gateways one after the other: a lamp gateway's exchange ends before the next begins.
    for (int i = 0; i < model_.HdwInterfList.count(); ++i) {
        const THdwInterface* gw = model_.HdwInterfList.object(i);
        if (!gw) continue;
        if (gw->SysID != 6000 && gw->IType != 500 && gw->IType != 600) continue;
        if (gw->SysID != 6000)
            plan->steps.push_back(ImportStep::lamps(gw->Name));
        else
            planGateway(*plan, i);
    }
    // RefreshBox treats -1 as no filter, so the modules of all gateways are listed after this
    // import.
    plan->afterwards = [this] {
        if (InterfaceCB->count() > 0) InterfModulCB->setCurrentIndex(-1);
    };
    runPlan(plan);
}

// A type comes from one of two sources: with a Filename it is handed to the device file reader,
// otherwise ModulIdx leads to its record in the module table.
void TModulAuswF::GetModulBtnClick() {
    const TModulType* type = selectedType();
    if (!type) {
        model_.prompts().showMessage(MessageKind::Error, kNoEntry);
        return;
    }
    if (!type->Filename.isEmpty()) {
        if (types_.readDeviceTypeFile) types_.readDeviceTypeFile(type->Filename, 1, -1, QString(), QString());
        RefreshBox();
        emit objectsChanged();
        return;
    }
    if (type->ModulIdx < 0 || type->ModulIdx >= model_.moduleCount()) return;
    const TModuleRec rec = model_.ModuleTable[static_cast<std::size_t>(type->ModulIdx)];
    if (rec.SysID == 6000 && !WngManModulSelect) {
        // Set before the question is asked, so the warning is not repeated even if the answer was
        // No.
        WngManModulSelect = true;
        const QString text = QStringLiteral(
            "Die manuelle Modulauswahl ist nur sinnvoll für spezielle Fälle zum Einpflegen von Modulen "
            "die noch nicht angelernt wurden. Sie müssen dann später nach Anlernen des Moduls manuell "
            "eine Adresse eingeben.\nIm Normalfall erfolgt das Anlegen von Modulen über die "
            "Importfunktion. Wollen Sie trotzdem fortfahren?");
        if (model_.prompts().showMessage(MessageKind::Warning, text, MessageButtons::YesNo) !=
            MessageAnswer::Yes)
            return;
    }
    // Bound to a gateway of the module's own family, never to the one another family's
    // module needs.
    const std::optional<QString> gateway = GatewayForManualAdd(model_, rec.SysID, InterfaceCB->currentText());
    if (!gateway) {
        model_.prompts().showMessage(
            MessageKind::Information,
            QStringLiteral("Für dieses Modul kommen mehrere Gateways in Frage (%1). Bitte wählen Sie im Feld "
                           "\"Gateway\" das Gateway des Moduls aus und fügen Sie es dann hinzu.")
                .arg(GatewaysOfFamily(model_, rec.SysID).join(QStringLiteral(", "))));
        InterfaceCB->setFocus();
        return;
    }
    // The module list itself is checked too: a gateway filter hides modules from Modulbox.
    auto listed = [this](const QString& name) {
        return !Modulbox->findItems(name, Qt::MatchExactly).isEmpty() || model_.ModulList.contains(name);
    };
    QString name = DefaultModuleName(rec.ModulName, listed);
    if (name.isEmpty()) {
        model_.prompts().showMessage(MessageKind::Error,
                                     QStringLiteral("Objekt kann nicht angelegt werden, zu viele Bezeichner "
                                                    "\"%1\", bitte vergeben Sie eigene Namen")
                                         .arg(rec.ModulName));
        return;
    }
    // Repeats until the name is usable or the input is cancelled. A duplicate name stays in the
    // field to be amended, while a blank one starts again empty.
    for (;;) {
        if (!model_.prompts().inputText(QStringLiteral("Eingabe"),
                                        QStringLiteral("Bezeichnung für das Modul"), name, 2, 64)) {
            RefreshBox();
            return;
        }
        if (name.trimmed().isEmpty()) {
            model_.prompts().showMessage(MessageKind::Error, QStringLiteral("Kein Name eingegeben"));
            name.clear();
            continue;
        }
        if (listed(name)) {
            model_.prompts().showMessage(MessageKind::Error,
                                         QStringLiteral("Dieser Eintrag existiert schon"));
            continue;
        }
        break;
    }
    AddCatalogueModule(model_, rec.ModulTyp, name, *gateway, types_);
    FillFromModulList();
    RefreshBox();
    emit objectsChanged();
    if (const QString note = ManualAddNote(model_, rec.SysID, *gateway); !note.isEmpty())
        model_.prompts().showMessage(MessageKind::Information, note);
}

// With nothing selected the first row is taken, unlike deletion, which insists on a selection.
void TModulAuswF::EditModulBtnClick() {
    if (Modulbox->count() > 0 && (!Modulbox->currentItem() || !Modulbox->currentItem()->isSelected())) {
        Modulbox->setCurrentRow(0);
        Modulbox->item(0)->setSelected(true);
    }
    if (Modulbox->count() == 0) {
        model_.prompts().showMessage(MessageKind::Error, kNoEntry);
    } else if (TPSModul* module = ModuleOf(*Modulbox, Modulbox->currentRow())) {
        int editPgm = 0;
        const std::optional<ModuleEditorEntry> editor = moduleEditors().forModule(model_, *module, &editPgm);
        if (editPgm) trace(QStringLiteral("EditPgm:") + QString::number(editPgm));
        if (editor) {
            // Remembered because the box may change while the editor is open. The row's text is a
            // copy of the name, so a renamed module has to be written back into it.
            const int row = Modulbox->currentRow();
            editor->open(module->ModulP, this);
            Modulbox->setCurrentRow(row);
            if (QListWidgetItem* item = Modulbox->item(row); item && item->text() != module->Name)
                item->setText(module->Name);
        } else {
            model_.prompts().showMessage(MessageKind::Information, NoEditorText(*module));
        }
    }
    RefreshObjNames(model_);
    RefreshDevNames(model_);
    RefreshModulNames(model_);
}

// Channels without an object cannot be referenced and are passed over. The first channel whose
// object is in use ends the search, and its references are shown.
bool TModulAuswF::mayDelete(const TPSModul& module) {
    for (const PDevice& channel : module.DeviceList) {
        if (!channel || !channel->ObjP) continue;
        TRelObjF references(model_, this);
        references.Init({channel->ObjP->ObjNam, false});
        if (references.entryCount() <= 0) continue;
        references.setWindowTitle(QStringLiteral("Das Modul wird verwendet und kann nicht gelöscht werden"));
        ExecModal(references);
        return references.entryCount() < 0;
    }
    return true;
}

void TModulAuswF::DelModulBtnClick() {
    const int row = Modulbox->currentRow();
    TPSModul* module =
        Modulbox->count() > 0 && Modulbox->currentItem() && Modulbox->currentItem()->isSelected()
            ? ModuleOf(*Modulbox, row)
            : nullptr;
    if (!module) {
        model_.prompts().showMessage(MessageKind::Error, kNoEntry);
        return;
    }
    model_.ProjectChanged = true;
    if (mayDelete(*module) &&
        model_.prompts().showMessage(MessageKind::Warning,
                                     QStringLiteral("Soll das Modul wirklich gelöscht werden?"),
                                     MessageButtons::YesNoDefaultNo) == MessageAnswer::Yes) {
        // The rows hold plain pointers to modules, so the box is refilled right after the
        // deletion, before any row is read again.
        DeleteModule(model_, module->Name);
        FillFromModulList();
        if (Modulbox->count() == 0) {
            UseModImg->clear();
        } else {
            // Selects the row above: after deleting row 4 that is row 3, after row 0 it stays 0.
            // ModulBoxClick is called directly because setting the row in code emits no
            // itemClicked.
            Modulbox->setCurrentRow(std::max(row - 1, 0));
            Modulbox->currentItem()->setSelected(true);
            ModulBoxClick();
        }
    }
    emit objectsChanged();
}

void TModulAuswF::DelAllModulBtnClick() {
    if (model_.prompts().showMessage(
            MessageKind::Warning,
            QStringLiteral("Es sollen alle Module gelöscht werden, wollen Sie fortfahren?"),
            MessageButtons::YesNoDefaultNo) != MessageAnswer::Yes)
        return;
    // The names are copied first, since deleting by index from a list that shrinks would skip
    // entries.
    QStringList names;
    for (int i = 0; i < model_.ModulList.count(); ++i)
        names << model_.ModulList.text(i);
    for (const QString& name : names)
        DeleteModule(model_, name);
    model_.ModulList.clear();
    Modulbox->clear();
    model_.DevList.clear();
    model_.ProjectChanged = true;
    emit objectsChanged();
}

// Works on the rows currently listed, so an active gateway filter limits which modules are marked.
void TModulAuswF::ResetModulesBtClick() {
    for (int row = 0; row < Modulbox->count(); ++row) {
        TPSModul* module = ModuleOf(*Modulbox, row);
        if (!module) continue;
        for (const PDevice& channel : module->DeviceList)
            if (channel && channel->ObjP) channel->ObjP->EditChanged = false;
        module->Reseted = true;
    }
    colourMemo(true);
}

} // namespace quintor
