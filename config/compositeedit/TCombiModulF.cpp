/*
 * Edits a combined module through up to three buttons, each of which opens a channel editor on its
 * own part of the module's device list. A fixed table gives the index ranges for each ModID, and
 * the click handlers look them up, while adaptButtons sets the texts and hides buttons each time
 * the dialog is shown. ModID 1001 also gets a panel with IP address and port, which closeClick
 * writes back to the module and, for SysID 10000, to its devices before the dialog finishes.
 */
#include "config/compositeedit/TCombiModulF.h"

#include "common/qt/QtNumbers.h"
#include "config/model/SharedHelpers.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

namespace {

// Zero-based indexes into the module's device list with both ends included, so a single channel
// has from equal to to, as Range{2, 2} for 6110.
struct Range {
    int from;
    int to;
};
struct Ranges {
    std::initializer_list<std::uint32_t> ids;
    // An empty optional means that the module type has no channels of this group, and the matching
    // click then opens no editor.
    std::optional<Range> aktor;
    std::optional<Range> switchSensors;
    // The switch button does not open the same editor for each type: 6003 and its group have
    // measured values at 1 to 5, so they take AnalogSensor here.
    ChannelEditorKind switchKind;
    std::optional<Range> analog;
};

// The ranges of one row must not overlap, or two buttons would edit the same channel. For 8790 the
// analog inputs are 0 to 3, the switches 4 to 7 and the actuators 8 to 15. A new ModID needs a row
// here for its ranges and, if the default texts and buttons do not fit, a branch in adaptButtons.
const Ranges kRanges[] = {
    {{1001}, std::nullopt, Range{0, 5}, ChannelEditorKind::BinSensor, Range{6, 8}},
    {{6003, 6023, 6027, 6028}, Range{0, 0}, Range{1, 5}, ChannelEditorKind::AnalogSensor, std::nullopt},
    {{6051}, Range{2, 3}, Range{0, 1}, ChannelEditorKind::BinSensor, std::nullopt},
    {{6061}, Range{12, 18}, Range{0, 11}, ChannelEditorKind::BinSensor, std::nullopt},
    {{6110, 6210}, Range{2, 2}, Range{0, 1}, ChannelEditorKind::BinSensor, std::nullopt},
    {{6239}, Range{1, 1}, Range{0, 0}, ChannelEditorKind::BinSensor, std::nullopt},
    {{6240}, Range{2, 4}, Range{0, 1}, ChannelEditorKind::BinSensor, std::nullopt},
    {{6355}, Range{0, 0}, std::nullopt, ChannelEditorKind::BinSensor, Range{1, 1}},
    {{6432, 6433}, Range{2, 2}, Range{0, 1}, ChannelEditorKind::BinSensor, std::nullopt},
    {{6655}, Range{1, 1}, Range{0, 0}, ChannelEditorKind::BinSensor, std::nullopt},
    {{6880}, std::nullopt, Range{0, 1}, ChannelEditorKind::BinSensor, Range{2, 2}},
    {{6884}, Range{8, 15}, Range{0, 7}, ChannelEditorKind::BinSensor, std::nullopt},
    {{8310}, Range{8, 11}, Range{0, 7}, ChannelEditorKind::BinSensor, std::nullopt},
    {{8320}, Range{1, 1}, Range{0, 0}, ChannelEditorKind::BinSensor, std::nullopt},
    {{8700}, Range{6, 11}, Range{0, 5}, ChannelEditorKind::BinSensor, std::nullopt},
    {{8710}, Range{4, 7}, Range{0, 3}, ChannelEditorKind::BinSensor, std::nullopt},
    {{8711}, Range{1, 1}, Range{0, 0}, ChannelEditorKind::BinSensor, std::nullopt},
    {{8790}, Range{8, 15}, Range{4, 7}, ChannelEditorKind::BinSensor, Range{0, 3}},
    {{9500}, Range{1, 2}, Range{0, 0}, ChannelEditorKind::BinSensor, std::nullopt},
};

// Gives a pointer into the static table, valid for the whole run, or null for a ModID without a
// row; callers test for null before they read a range.
const Ranges* rangesOf(std::uint32_t modId) {
    for (const Ranges& r : kRanges)
        for (std::uint32_t id : r.ids)
            if (id == modId) return &r;
    return nullptr;
}

bool oneOf(std::uint32_t id, std::initializer_list<std::uint32_t> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

TCombiModulF::TCombiModulF(ProjectModel& model, ChannelEditorHook hook, QWidget* parent)
    : TCompositeShell(model, std::move(hook), parent) {
    setWindowTitle(QStringLiteral("Modul"));
    auto* layout = new QVBoxLayout(this);
    addNameRow(layout);
    AktorBt = addButton(layout, QStringLiteral("AktorBt"), QStringLiteral("&Aktoren"));
    SwitchSensorsBt = addButton(layout, QStringLiteral("SwitchSensorsBt"), QStringLiteral("&Schaltsensoren"));
    AnalogSensorsBt = addButton(layout, QStringLiteral("AnalogSensorsBt"), QStringLiteral("Anal&ogsensoren"));
    pnIPAddr = new QWidget(this);
    pnIPAddr->setObjectName(QStringLiteral("pnIPAddr"));
    auto* form = new QFormLayout(pnIPAddr);
    edIPAddr = new QLineEdit(pnIPAddr);
    edIPAddr->setObjectName(QStringLiteral("edIPAddr"));
    edPort = new QLineEdit(pnIPAddr);
    edPort->setObjectName(QStringLiteral("edPort"));
    // The port is shown but cannot be typed; closeClick still reads it from this field, so the
    // text set in adaptButtons is what gets stored.
    edPort->setEnabled(false);
    form->addRow(QStringLiteral("IP-Adresse"), edIPAddr);
    form->addRow(QStringLiteral("Port"), edPort);
    layout->addWidget(pnIPAddr);
    // The hidden state doubles as a flag: closeClick takes the IP address from the panel only if
    // adaptButtons has shown it.
    pnIPAddr->hide();
    layout->addSpacing(20);
    CloseBt = addButton(layout, QStringLiteral("CloseBt"), QStringLiteral("&OK"));
    connect(ModNamEd, &QLineEdit::editingFinished, this, [this] { ModNamEd->setText(SafeText(ModNamEd->text())); });
    connect(AktorBt, &QPushButton::clicked, this, &TCombiModulF::aktorClick);
    connect(SwitchSensorsBt, &QPushButton::clicked, this, &TCombiModulF::switchSensorsClick);
    connect(AnalogSensorsBt, &QPushButton::clicked, this, &TCombiModulF::analogSensorsClick);
    connect(CloseBt, &QPushButton::clicked, this, &TCombiModulF::closeClick);
}

void TCombiModulF::showEvent(QShowEvent* event) {
    // The module is not known in the constructor, so the buttons are adapted here, before the base
    // class handles the event.
    adaptButtons();
    TCompositeShell::showEvent(event);
}

void TCombiModulF::adaptButtons() {
    const TPSModul* mod = ModulP.get();
    if (!mod) return;
    const std::uint32_t id = mod->ModID;
    // Start from all three buttons visible; the branches below only hide. A ModID without a branch
    // keeps all three with the texts from the constructor.
    AktorBt->setVisible(true);
    SwitchSensorsBt->setVisible(true);
    AnalogSensorsBt->setVisible(true);
    if (id == 1001) {
        AktorBt->hide();
        SwitchSensorsBt->setText(QStringLiteral("Stati/Taster"));
        AnalogSensorsBt->setText(QStringLiteral("Messwerte") + u'/' + QStringLiteral("Einstellungswerte"));
        pnIPAddr->show();
        edIPAddr->setText(mod->IPAdr);
        // Port 0 stands for "not set" and is shown as 2150, which closeClick then stores as a real
        // value.
        edPort->setText(mod->IPPort == 0 ? QStringLiteral("2150") : QString::number(mod->IPPort));
        // The panel makes the dialog taller, so it is resized once; a later show keeps the height
        // the user has given it.
        if (!grown_) {
            grown_ = true;
            resize(width(), sizeHint().height());
        }
    } else if (oneOf(id, {6003, 6023, 6027, 6028})) {
        AktorBt->setText(QStringLiteral("Aktor"));
        SwitchSensorsBt->setText(QStringLiteral("Messwerte"));
        AnalogSensorsBt->hide();
    } else if (id == 6239) {
        AktorBt->setText(QStringLiteral("Garagentoraktor"));
        SwitchSensorsBt->setText(QStringLiteral("Taster"));
        AnalogSensorsBt->hide();
    } else if (id == 6240) {
        SwitchSensorsBt->setText(QStringLiteral("Taster"));
        AnalogSensorsBt->hide();
    } else if (id == 6355) {
        SwitchSensorsBt->hide();
    } else if (oneOf(id, {6432, 6433})) {
        AktorBt->setText(QStringLiteral("Display"));
        SwitchSensorsBt->setText(QStringLiteral("Taster"));
        AnalogSensorsBt->hide();
    } else if (id == 6655) {
        AktorBt->setText(QStringLiteral("Heizung"));
        SwitchSensorsBt->setText(QStringLiteral("Regensensor"));
        AnalogSensorsBt->hide();
    } else if (id == 6880) {
        AktorBt->hide();
        SwitchSensorsBt->setText(QStringLiteral("Taster"));
        AnalogSensorsBt->setText(QStringLiteral("8 Bit Daten"));
    } else if (id == 6884) {
        SwitchSensorsBt->setText(QStringLiteral("Taster"));
        AnalogSensorsBt->hide();
    } else if (oneOf(id, {8310, 8320, 8700, 8710, 8711})) {
        AktorBt->setFocus();
        SwitchSensorsBt->setText(QStringLiteral("Taster/Schalter"));
        AnalogSensorsBt->hide();
    } else if (id == 8790) {
        AktorBt->setFocus();
        SwitchSensorsBt->setText(QStringLiteral("Taster"));
    } else if (id == 9500) {
        AktorBt->setFocus();
        SwitchSensorsBt->setText(QStringLiteral("Kommandos"));
        AnalogSensorsBt->hide();
    }
}

// Without an actuator range the typed name is still stored, though no editor opens; the other two
// handlers just return in that case.
void TCombiModulF::aktorClick() {
    const TPSModul* mod = ModulP.get();
    if (!mod) return;
    const Ranges* r = rangesOf(mod->ModID);
    if (!r || !r->aktor) {
        storeName();
        return;
    }
    openEditor(ChannelEditorKind::BinAktor, r->aktor->from, r->aktor->to);
}

void TCombiModulF::switchSensorsClick() {
    const TPSModul* mod = ModulP.get();
    if (!mod) return;
    // The title changes to the module type before the range is looked up, so it changes even for a
    // ModID that has no switch range.
    setWindowTitle(mod->ModTyp);
    const Ranges* r = rangesOf(mod->ModID);
    if (!r || !r->switchSensors) return;
    openEditor(r->switchKind, r->switchSensors->from, r->switchSensors->to);
}

void TCombiModulF::analogSensorsClick() {
    const TPSModul* mod = ModulP.get();
    if (!mod) return;
    const Ranges* r = rangesOf(mod->ModID);
    if (!r || !r->analog) return;
    openEditor(ChannelEditorKind::AnalogSensor, r->analog->from, r->analog->to);
}

QString TCombiModulF::channelAddress(int index, const QString& newAddress, const QString& old,
                                     AddressSuffix suffix) const {
    // Channels of 1001 share the plain module address: the new address is used as it is, without
    // the suffix the base class would add, so CBS1:3 becomes XYZ0009999.
    if (const TPSModul* mod = ModulP.get(); mod && mod->ModID == 1001) return newAddress;
    return TCompositeShell::channelAddress(index, newAddress, old, suffix);
}

// Writes name, IP address and port to the module before finish is called; without a module it only
// finishes.
void TCombiModulF::closeClick() {
    TPSModul* mod = ModulP.get();
    if (mod) {
        storeName();
        // The address panel is filled and shown for CBS modules only; another
        // module keeps the address it has.
        if (!pnIPAddr->isHidden()) mod->IPAdr = edIPAddr->text();
        const QString portText = edPort->text().trimmed();
        // Text that does not parse as a port falls back to 2150, the same default that
        // adaptButtons shows for port 0.
        const std::uint16_t value = ParsePortText(portText).value_or(2150);
        // The field stays empty for modules other than 1001, so their port is kept: 2001 is still
        // 2001 after OK.
        if (!portText.isEmpty()) mod->IPPort = value;
        // Each device holds its own copy of address and port, so the copies must follow the module
        // here or they would keep the old values. Empty cells in the list are skipped.
        if (mod->SysID == 10000 && mod->ModID == 1001) {
            for (const PDevice& cell : mod->DeviceList) {
                TDevice* d = cell.get();
                if (!d) continue;
                d->AdrS = mod->AdrS;
                d->AdrSOutput = edIPAddr->text();
                d->IPPort = value;
            }
        }
    }
    finish();
}

} // namespace quintor
