#include "client/dialogs/HeatingWindows.h"

#include "client/model/HeatingCodes.h"
#include "common/qt/FormatSettings.h"
#include "controls/ModalRun.h"
#include "controls/OkCancel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumara {

namespace {

QLabel* NameLabel(QWidget* parent, const QString& description) {
    auto* label = new QLabel(description, parent);
    label->setObjectName(QStringLiteral("ObjNamLb"));
    label->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    return label;
}

// The set temperatures the object can take.
QStringList OfferedTemperatures(const std::optional<TValueRange>& range) {
    QStringList items = SetTemperatureItems();
    if (range) items.removeIf([&range](const QString& item) { return !range->contains(ToFloatDef(item)); });
    return items;
}

void SelectTemperature(QComboBox* combo, double t) {
    combo->setCurrentIndex(combo->findText(SetTemperatureItem(t))); // -1: no item has it
}

// The heating windows' OK and cancel: OK first, no stretch, Return presses neither.
OkCancelRowLook HeatingButtons(const QString& okName, const QString& cancelName) {
    return {.okFirst = true,
            .okName = okName,
            .cancelName = cancelName,
            .cancelText = QStringLiteral("&Abbruch"),
            .autoDefault = false,
            .leadingStretch = false};
}

} // namespace

TRoomContrWinF::TRoomContrWinF(QWidget* parent, const QString& description, double sollwert,
                               const std::optional<TValueRange>& range)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), Sollwert(sollwert) {
    setObjectName(QStringLiteral("RoomContrWinF"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NameLabel(this, description));
    auto* form = new QFormLayout;
    SollTempCB = new QComboBox(this);
    SollTempCB->setObjectName(QStringLiteral("SollTempCB"));
    SollTempCB->addItem(QStringLiteral("Off"));
    SollTempCB->addItems(OfferedTemperatures(range));
    SollTempCB->addItem(QStringLiteral("On"));
    form->addRow(QStringLiteral("Temp. °C"), SollTempCB);
    layout->addLayout(form);
    const OkCancelRow buttons =
        BuildOkCancelRow(this, HeatingButtons(QStringLiteral("OKBtn"), QStringLiteral("CancelBtn")));
    QPushButton* ok = buttons.ok;
    QPushButton* cancel = buttons.cancel;
    layout->addLayout(buttons.layout);
    connect(ok, &QPushButton::clicked, this, &TRoomContrWinF::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    SelectTemperature(SollTempCB, Sollwert); // Init
}

void TRoomContrWinF::OKBtnClick() {
    const QString item = SollTempCB->currentText();
    if (item == QStringLiteral("Off"))
        Sollwert = 0.0;
    else if (item == QStringLiteral("On"))
        Sollwert = 100.0;
    else if (!item.isEmpty())
        Sollwert = ToFloatDef(item);
    // no item chosen: the set temperature stays as it came
    accept();
}

TFHTContrWinF::TFHTContrWinF(QWidget* parent, const QString& description, const ThermostatValues& values,
                             const QDateTime& now, const std::optional<TValueRange>& range)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), values_(values), now_(now) {
    setObjectName(QStringLiteral("FHTContrWinF"));
    setStyleSheet(QStringLiteral("#FHTContrWinF { border: 1px solid black; }"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NameLabel(this, description));
    auto* form = new QFormLayout;
    SollTempCB = new QComboBox(this);
    SollTempCB->setObjectName(QStringLiteral("SollTempCB"));
    SollTempCB->addItems({QStringLiteral("Off"), QStringLiteral("On")});
    SollTempCB->addItems(OfferedTemperatures(range));
    form->addRow(QStringLiteral("Temp. °C"), SollTempCB);
    ModusCB = new QComboBox(this);
    ModusCB->setObjectName(QStringLiteral("ModusCB"));
    ModusCB->addItems({QStringLiteral("Auto"), QStringLiteral("Manuell"), QStringLiteral("Dauer_lang"),
                       QStringLiteral("Dauer_kurz")});
    form->addRow(QStringLiteral("Modus"), ModusCB);
    IstTempPnl = new QLabel(this);
    IstTempPnl->setObjectName(QStringLiteral("IstTempPnl"));
    IstTempPnl->setFrameShape(QFrame::Panel);
    form->addRow(QStringLiteral("Ist-Temperatur °C"), IstTempPnl);
    layout->addLayout(form);

    KofferPnl = new QWidget(this);
    KofferPnl->setObjectName(QStringLiteral("KofferPnl"));
    auto* koffer = new QHBoxLayout(KofferPnl);
    DateTimePicker = new QDateEdit(KofferPnl);
    DateTimePicker->setObjectName(QStringLiteral("DateTimePicker"));
    DateTimePicker->setDisplayFormat(ProgFormatSettings().ShortDateFormat);
    DateTimePicker->setCalendarPopup(true);
    KoffTimeCB = new QComboBox(KofferPnl);
    KoffTimeCB->setObjectName(QStringLiteral("KoffTimeCB"));
    KoffTimeCB->addItems(HalfHourTimes());
    const OkCancelButtons kofferButtons =
        BuildOkCancelButtons(KofferPnl, HeatingButtons(QStringLiteral("OKKoffBtn"),
                                                       QStringLiteral("CancelKoffBtn")));
    QPushButton* okKoff = kofferButtons.ok;
    QPushButton* cancelKoff = kofferButtons.cancel;
    koffer->addWidget(DateTimePicker);
    koffer->addWidget(KoffTimeCB);
    koffer->addWidget(okKoff);
    koffer->addWidget(cancelKoff);
    KofferPnl->hide();
    layout->addWidget(KofferPnl);

    const OkCancelRow buttons =
        BuildOkCancelRow(this, HeatingButtons(QStringLiteral("OKBtn"), QStringLiteral("CancelBtn")));
    QPushButton* ok = buttons.ok;
    CancelBtn = buttons.cancel;
    layout->addLayout(buttons.layout);

    // Init and FormShow
    SelectTemperature(SollTempCB, values_.Sollwert);
    ModusCB->setCurrentIndex(values_.Modus >= 0 && values_.Modus < 4 ? values_.Modus : 0);
    QString current = QString::number(values_.CurTemp, 'f', 1);
    current.replace(u'.', ProgFormatSettings().DecimalSeparator);
    IstTempPnl->setText(current);
    DateTimePicker->setDate(now_.date().addDays(2));

    connect(SollTempCB, &QComboBox::activated, this, [this] { SollTempCBExit(); });
    connect(ModusCB, &QComboBox::activated, this, [this] {
        values_.Modus = ModusCB->currentIndex(); // ModusCBExit
        ModusCBChange();
    });
    connect(okKoff, &QPushButton::clicked, this, &TFHTContrWinF::OKKoffBtnClick);
    connect(cancelKoff, &QPushButton::clicked, this, &TFHTContrWinF::CancelKoffBtnClick);
    connect(ok, &QPushButton::clicked, this, &TFHTContrWinF::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFHTContrWinF::holidayPanelShown() const {
    return !KofferPnl->isHidden();
}

bool TFHTContrWinF::cancelShown() const {
    return !CancelBtn->isHidden();
}

void TFHTContrWinF::SollTempCBExit() {
    const QString item = SollTempCB->currentText();
    if (item == QStringLiteral("Off")) {
        values_.Sollwert = 5.5;
        values_.Modus = 1;
    } else if (item == QStringLiteral("On")) {
        values_.Sollwert = 30.5;
        values_.Modus = 1;
    } else if (!item.isEmpty()) {
        values_.Sollwert = ToFloatDef(item);
    }
}

void TFHTContrWinF::ModusCBChange() {
    const int mode = ModusCB->currentIndex();
    if (mode != 2 && mode != 3) return;
    DateTimePicker->setVisible(mode == 2);
    KoffTimeCB->setVisible(mode == 3);
    if (mode == 3) KoffTimeCB->setCurrentText(PreselectedShortTime(now_.time()));
    KofferPnl->show();
    CancelBtn->hide();
}

void TFHTContrWinF::OKKoffBtnClick() {
    values_.Modus = ModusCB->currentIndex();
    if (values_.Modus == 2) {
        values_.Koffer = KofferLong(DateTimePicker->date());
    } else if (values_.Modus == 3) {
        const QTime end = QTime::fromString(KoffTimeCB->currentText(), QStringLiteral("HH:mm"));
        values_.Koffer = KofferShort(now_, end);
    }
    KofferPnl->hide();
    CancelBtn->show();
}

void TFHTContrWinF::CancelKoffBtnClick() {
    KofferPnl->hide();
    ModusCB->setCurrentIndex(0);
    values_.Modus = 0;
    CancelBtn->show();
}

void TFHTContrWinF::OKBtnClick() {
    accept(); // a choice in the set-temperature list was stored when it was made
}

bool OpenRoomControllerWindow(QWidget* parent, const QPoint& at, const QString& description, double& sollwert,
                              const std::optional<TValueRange>& range) {
    TRoomContrWinF window(parent, description, sollwert, range);
    window.move(at);
    if (ExecModal(window) != QDialog::Accepted) return false;
    sollwert = window.sollwert();
    return true;
}

bool OpenThermostatWindow(QWidget* parent, const QPoint& at, const QString& description, ThermostatValues& values,
                          const std::optional<TValueRange>& range) {
    TFHTContrWinF window(parent, description, values, QDateTime::currentDateTime(), range);
    window.move(at);
    if (ExecModal(window) != QDialog::Accepted) return false;
    values = window.values();
    return true;
}

} // namespace lumara
