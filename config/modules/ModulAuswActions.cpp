// The module window's commands: import, manual add, editor dispatch, delete, reset.

#include "config/modules/ModulAuswF.h"

#include "common/qt/PortProbe.h"
#include "common/qt/QtCp1252.h"
#include "config/peers/BidCosService.h"
#include "config/peers/PeerPorts.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/modulelogic/EditorDispatch.h"
#include "config/modulelogic/ManualAdd.h"
#include "config/objedit/RelObjF.h"
#include "controls/ModalRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSaveFile>
#include <QTimer>

#include <memory>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

const QString kNoEntry = QStringLiteral("Kein Eintrag ausgewählt");
const QString kBidCosService = QStringLiteral("BidCos-Service");
const QString kNotImported = QStringLiteral("Nicht importiert:\n");
const QString kOtherKind =
    QStringLiteral("Gateway %1: aus Gateways dieser Art werden keine Module gelesen; legen Sie sie von Hand an.");
constexpr int kServiceStartMs = 10000;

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
    auto probe = std::make_shared<TPortProbe>(host, port);
    auto* timer = new QTimer(context);
    timer->setInterval(100);
    QElapsedTimer clock;
    clock.start();
    const auto look = [timer, probe, clock, timeoutMs, then] {
        if (!probe->answered() && clock.elapsed() < timeoutMs) return;
        timer->stop();
        timer->deleteLater();
        then();
    };
    QObject::connect(timer, &QTimer::timeout, context, look);
    timer->start();
    look();
}

} // namespace

ModuleImport TModulAuswF::makeRun() {
    ModuleImport run(model_, settings_.ProgramDir, peer_, types_);
    run.startRun();
    run.ImportVirtual = ImportVirtModCB->isChecked();
    return run;
}

void TModulAuswF::fetchNames(ModuleImport& run, const QString& address) {
    // Never asked on this PC (the window says so under "Namen nicht importieren").
    if (address.isEmpty() || address == QLatin1String("127.0.0.1") || CBNoNames->isChecked() || !names_)
        return;
    run.DeviceDataFromCent = names_(address);
}

void TModulAuswF::importFromGateway(ModuleImport& run, int index, std::function<void()> then) {
    const THdwInterface* gw = model_.HdwInterfList.object(index);
    if (!gw) {
        then();
        return;
    }
    // A list is read only from a gateway of the modules' own kind: a HomeMatic
    // central at another gateway's address would re-bind its modules to it.
    if (gw->SysID != 6000 && gw->IType != 500 && gw->IType != 600) {
        run.Notes << kOtherKind.arg(gw->Name);
        then();
        return;
    }
    switch (gw->IType) {
    case 801:
    case 802:
    case 803:
    case 804:
        trace(QStringLiteral("GetCentDevBtClick - RequestCCUDevicesPost P2 IPCentr=") + gw->IPAdr);
        fetchNames(run, gw->IPAdr);
        if (gw->IType != 804)
            run.CreateModulsfromCent(index, gw->IType == 801 ? 2001 : gw->IType == 802 ? 2000 : 2010, false);
        break;
    case 500:
    case 600:
        importLamps(index, std::move(then));
        return;
    default:
        fetchNames(run, gw->IPAdr);
        run.CreateModulsfromCent(index, 2001, false);
        if (gw->IType < 20) {
            run.CreateModulsfromCent(index, 2010, true);
            run.CreateModulsfromCent(index, 2000, true);
        }
        break;
    }
    then();
}

void TModulAuswF::importLamps(int index, std::function<void()> then) {
    if (types_.importLamps)
        types_.importLamps(index, this, std::move(then));
    else
        then();
}

std::function<void()> TModulAuswF::beginImport(std::shared_ptr<ModuleImport> run) {
    importing_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return [this, run] {
        QApplication::restoreOverrideCursor();
        importing_ = false;
        finishImport(*run);
        emit objectsChanged();
        emit importFinished();
    };
}

void TModulAuswF::finishImport(ModuleImport& run) {
    colourMemo(false);
    RefreshBox();
    QStringList report;
    if (!run.NotImported.isEmpty()) report << kNotImported + run.NotImported.join(u'\n');
    report << run.Notes;
    if (!report.isEmpty()) model_.prompts().showMessage(MessageKind::Information, report.join(u"\n\n"));
    if (!CBNoNames->text().startsWith(u'*')) return;
    QSaveFile file(settings_.DataDir + QStringLiteral("/DevicesFromCent.txt"));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(toCp1252(run.DeviceDataFromCent + QStringLiteral("\r\n")).c_str());
    file.commit();
}

void TModulAuswF::GetCentDevBtClick() {
    if (importing_) return;
    auto run = std::make_shared<ModuleImport>(makeRun());
    const std::function<void()> finish = beginImport(run);
    const TEinstData& e = model_.EinstData;
    const int selected = InterfaceCB->currentIndex();
    const bool serviceOk =
        e.DravxInCent || e.HardwareDisabled || e.DeactivateBidCos || ServiceGetState(kBidCosService) == 4;
    if (!serviceOk && ServiceStart(kBidCosService)) {
        // The import follows once the service listens (or its start time is over).
        whenListening(this, e.IPCentr, PeerPort(2001), kServiceStartMs,
                      [this, run, selected, finish] { importFromCentral(*run, selected, true, finish); });
        return;
    }
    importFromCentral(*run, selected, serviceOk, finish);
}

void TModulAuswF::importFromCentral(ModuleImport& run, int selected, bool serviceOk, std::function<void()> then) {
    const TEinstData& e = model_.EinstData;
    if (!serviceOk) {
        model_.prompts().showMessage(MessageKind::Information,
                                     QStringLiteral("Fehler beim Starten des Bidcos-Services"));
    } else if (!e.DravxInCent && !e.DeactivateBidCos) {
        run.CreateModulsfromCent(-1, 2001, false);
        if (const THdwInterface* gw = selected >= 0 ? model_.HdwInterfList.object(selected) : nullptr;
            gw && (gw->IType == 500 || gw->IType == 600)) {
            importLamps(selected, std::move(then));
            return;
        }
    } else if (selected < 0 || selected >= model_.HdwInterfList.count()) {
        model_.prompts().showMessage(MessageKind::Error, kNoEntry);
    } else {
        importFromGateway(run, selected, std::move(then));
        return;
    }
    then();
}

void TModulAuswF::GetAllInterfDevBtClick() {
    if (importing_) return;
    auto run = std::make_shared<ModuleImport>(makeRun());
    const std::function<void()> finish = beginImport(run);
    const TEinstData& e = model_.EinstData;
    if (!e.DravxInCent && !e.DeactivateBidCos) run->CreateModulsfromCent(-1, 2001, false);
    importGatewaysFrom(0, run, [this, finish] {
        if (InterfaceCB->count() > 0) InterfModulCB->setCurrentIndex(-1);
        finish();
    });
}

void TModulAuswF::importGatewaysFrom(int i, std::shared_ptr<ModuleImport> run, std::function<void()> then) {
    // The gateways one after the other: a lamp gateway's exchange ends before the next begins.
    for (; i < model_.HdwInterfList.count(); ++i) {
        const THdwInterface* gw = model_.HdwInterfList.object(i);
        if (!gw) continue;
        if (gw->SysID != 6000 && gw->IType != 500 && gw->IType != 600) continue;
        const auto next = [this, i, run, then] { importGatewaysFrom(i + 1, run, then); };
        if (gw->SysID != 6000)
            importLamps(i, next);
        else
            importFromGateway(*run, i, next);
        return;
    }
    then();
}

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
    AddCatalogueModule(model_, rec.ModulTyp, name, InterfaceCB->currentText(), types_);
    FillFromModulList();
    RefreshBox();
    emit objectsChanged();
}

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
                                     MessageButtons::YesNo) == MessageAnswer::Yes) {
        DeleteModule(model_, module->Name);
        FillFromModulList();
        if (Modulbox->count() == 0) {
            UseModImg->clear();
        } else {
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
            MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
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
