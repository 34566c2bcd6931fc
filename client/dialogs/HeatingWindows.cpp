/*
 * Runs two small modal dialogs in which a heating set point, and for thermostats also a mode and a
 * holiday end, is chosen. Each Open function builds its window on the stack, hands it to the
 * opened callback, runs it and copies results back only after OK with a change. Both windows keep
 * the engine's last value beside the user's choice, so follow can refresh what is still untouched.
 * The room window tells the two apart by list index, the thermostat window by comparing values_
 * with shown_.
 */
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
    // The items are texts, so each is turned back into a number for the range test. Without a
    // range the full list stays.
    if (range) items.removeIf([&range](const QString& item) { return !range->contains(ToFloatDef(item)); });
    return items;
}

// "Aus" or "An" when the code it writes lies inside the object's range.
void AddCodeItem(QComboBox* combo, const QString& item, double code, const std::optional<TValueRange>& range) {
    // The item text carries no number, so the caller passes the code. The two windows use
    // different ones: 0 and 100 for the room controller, 5.5 and 30.5 for the thermostat.
    if (!range || range->contains(code)) combo->addItem(item);
}

// Selects the item of t; the index shown (-1: no item has it).
int SelectTemperature(QComboBox* combo, double t) {
    // findText gives -1 when no item matches, for example because the range removed it, and
    // setCurrentIndex(-1) then leaves the box blank.
    combo->setCurrentIndex(combo->findText(SetTemperatureItem(t)));
    return combo->currentIndex();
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
    // Items are added in display order: off, the temperatures, on. The codes 0.0 and 100.0 must
    // match those OKBtnClick stores for the same items.
    AddCodeItem(SollTempCB, SetPointOffItem(), 0.0, range);
    SollTempCB->addItems(OfferedTemperatures(range));
    AddCodeItem(SollTempCB, SetPointOnItem(), 100.0, range);
    form->addRow(QStringLiteral("Temp. °C"), SollTempCB);
    layout->addLayout(form);
    const OkCancelRow buttons =
        BuildOkCancelRow(this, HeatingButtons(QStringLiteral("OKBtn"), QStringLiteral("CancelBtn")));
    QPushButton* ok = buttons.ok;
    QPushButton* cancel = buttons.cancel;
    layout->addLayout(buttons.layout);
    connect(ok, &QPushButton::clicked, this, &TRoomContrWinF::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Must come after the list is complete, because the returned index is what later choices are
    // compared with. If it is -1, picking any item counts as a change.
    shownIndex_ = SelectTemperature(SollTempCB, Sollwert); // Init
}

// The choice counts as the user's when the index differs from shownIndex_. With item 5 shown and a
// new value at item 7, box and shownIndex_ both move to 7, so OK still reports no change. Had the
// user picked item 9, nothing moves and 9 is what OK stores.
void TRoomContrWinF::follow(double sollwert) {
    if (SollTempCB->currentIndex() != shownIndex_) return; // the user's choice stays
    Sollwert = sollwert;
    shownIndex_ = SelectTemperature(SollTempCB, sollwert);
}

void TRoomContrWinF::OKBtnClick() {
    // the item shown for the engine's value, or none chosen: nothing changes
    changed_ = SollTempCB->currentIndex() != shownIndex_ && SollTempCB->currentIndex() >= 0;
    if (changed_) {
        const QString item = SollTempCB->currentText();
        // The off and on items are words and not numbers, so they are matched before ToFloatDef
        // gets the text.
        if (item == SetPointOffItem()) Sollwert = 0.0;
        else if (item == SetPointOnItem()) Sollwert = 100.0;
        else Sollwert = ToFloatDef(item);
    }
    // The window closes as accepted even when nothing changed; the caller has to ask changed() as
    // well.
    accept();
}

// values_ and shown_ start as equal copies. Any later difference between them is what
// setPointChanged and modeChanged report, so code that takes over an engine value must write both.
TFHTContrWinF::TFHTContrWinF(QWidget* parent, const QString& description, const ThermostatValues& values,
                             const QDateTime& now, const std::optional<TValueRange>& range)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), values_(values), shown_(values),
      now_(now) {
    setObjectName(QStringLiteral("FHTContrWinF"));
    setStyleSheet(QStringLiteral("#FHTContrWinF { border: 1px solid black; }"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NameLabel(this, description));
    auto* form = new QFormLayout;
    SollTempCB = new QComboBox(this);
    SollTempCB->setObjectName(QStringLiteral("SollTempCB"));
    AddCodeItem(SollTempCB, SetPointOffItem(), 5.5, range);
    AddCodeItem(SollTempCB, SetPointOnItem(), 30.5, range);
    SollTempCB->addItems(OfferedTemperatures(range));
    form->addRow(QStringLiteral("Temp. °C"), SollTempCB);
    ModusCB = new QComboBox(this);
    ModusCB->setObjectName(QStringLiteral("ModusCB"));
    // The item order is the mode number: index 0 to 3 is stored directly in Modus, and
    // ModusCBChange relies on 2 and 3 being the two holiday modes.
    ModusCB->addItems({QStringLiteral("Auto"), QStringLiteral("Manuell"), QStringLiteral("Dauer_lang"),
                       QStringLiteral("Dauer_kurz")});
    form->addRow(QStringLiteral("Modus"), ModusCB);
    IstTempPnl = new QLabel(this);
    IstTempPnl->setObjectName(QStringLiteral("IstTempPnl"));
    IstTempPnl->setFrameShape(QFrame::Panel);
    form->addRow(QStringLiteral("Ist-Temperatur °C"), IstTempPnl);
    layout->addLayout(form);

    // The panel holds both a date and a time field, of which ModusCBChange shows one. It has its
    // own OK and cancel, separate from the window's.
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
    // A mode outside 0 to 3 is displayed as item 0, but values_ keeps the number. A mode of 7
    // shows "Auto" and still counts as unchanged.
    ModusCB->setCurrentIndex(values_.Modus >= 0 && values_.Modus < 4 ? values_.Modus : 0);
    // QString::number writes a point whatever the locale, so the separator is replaced afterwards:
    // 21.46 becomes "21.5", and "21,5" with a comma as separator.
    QString current = QString::number(values_.CurTemp, 'f', 1);
    current.replace(u'.', ProgFormatSettings().DecimalSeparator);
    IstTempPnl->setText(current);
    DateTimePicker->setDate(now_.date().addDays(2));

    // activated comes only from the user's own choice, so setCurrentIndex in follow and
    // CancelKoffBtnClick stores nothing through these handlers. It also comes when the current
    // item is picked again, which lets the user reopen the holiday panel.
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

void TFHTContrWinF::follow(const ThermostatValues& now) {
    QString current = QString::number(now.CurTemp, 'f', 1);
    current.replace(u'.', ProgFormatSettings().DecimalSeparator);
    IstTempPnl->setText(current);
    // Written to both copies, so a new measured temperature never differs between them.
    values_.CurTemp = shown_.CurTemp = now.CurTemp;
    // Set point and mode are judged separately: a user who has picked a temperature still gets the
    // engine's new mode.
    if (!setPointChanged()) {
        values_.Sollwert = shown_.Sollwert = now.Sollwert;
        SelectTemperature(SollTempCB, now.Sollwert);
    }
    // Picking the mode already set opens the panel without any difference in the values, so the
    // panel needs its own test. Otherwise an engine update could switch the mode while an end is
    // being chosen.
    if (!modeChanged() && !holidayPanelShown()) {
        values_.Modus = shown_.Modus = now.Modus;
        values_.Koffer = shown_.Koffer = now.Koffer;
        ModusCB->setCurrentIndex(now.Modus >= 0 && now.Modus < 4 ? now.Modus : 0);
    }
}

bool TFHTContrWinF::holidayPanelShown() const {
    // isHidden reads the panel's own state, so the answer does not depend on whether the window is
    // on screen.
    return !KofferPnl->isHidden();
}

bool TFHTContrWinF::cancelShown() const {
    return !CancelBtn->isHidden();
}

// Off and on also store mode 1, the "Manuell" item, so one choice here can change both set point
// and mode. An empty text, when nothing is selected, leaves the values alone.
void TFHTContrWinF::SollTempCBExit() {
    const QString item = SollTempCB->currentText();
    if (item == SetPointOffItem()) {
        values_.Sollwert = 5.5;
        values_.Modus = 1;
    } else if (item == SetPointOnItem()) {
        values_.Sollwert = 30.5;
        values_.Modus = 1;
    } else if (!item.isEmpty()) {
        values_.Sollwert = ToFloatDef(item);
    }
}

// Modes 0 and 1 need no end time and return at once. Mode 2 asks for a date, mode 3 for a time
// preselected from now_, the clock given at construction. The window's cancel button is hidden
// while the panel's own is in use.
void TFHTContrWinF::ModusCBChange() {
    const int mode = ModusCB->currentIndex();
    if (mode != 2 && mode != 3) return;
    DateTimePicker->setVisible(mode == 2);
    KoffTimeCB->setVisible(mode == 3);
    if (mode == 3) KoffTimeCB->setCurrentText(PreselectedShortTime(now_.time()));
    KofferPnl->show();
    CancelBtn->hide();
}

// Koffer takes a user's end only here: from the date in mode 2, from the "HH:mm" text and now_ in
// mode 3. The window stays open, and the result counts only after its own OK.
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
    // Stored by hand, because setCurrentIndex does not emit activated. Item 0 is taken whatever
    // mode was set before.
    values_.Modus = 0;
    CancelBtn->show();
}

void TFHTContrWinF::OKBtnClick() {
    accept(); // a choice in the set-temperature list was stored when it was made
}

// A false result leaves sollwert as it was. The window lives only until this function returns, so
// anything opened connects to it must not use it afterwards.
bool OpenRoomControllerWindow(QWidget* parent, const QPoint& at, const QString& description, double& sollwert,
                              const std::optional<TValueRange>& range,
                              const std::function<void(TRoomContrWinF&)>& opened) {
    TRoomContrWinF window(parent, description, sollwert, range);
    window.move(at);
    if (opened) opened(window);
    if (ExecModal(window) != QDialog::Accepted || !window.changed()) return false;
    sollwert = window.sollwert();
    return true;
}

bool OpenThermostatWindow(QWidget* parent, const QPoint& at, const QString& description, ThermostatValues& values,
                          const std::optional<TValueRange>& range,
                          const std::function<void(TFHTContrWinF&)>& opened, ThermostatChange* change) {
    TFHTContrWinF window(parent, description, values, QDateTime::currentDateTime(), range);
    window.move(at);
    if (opened) opened(window);
    if (ExecModal(window) != QDialog::Accepted) return false;
    // The comparison is with the engine's latest values, since follow may have moved shown_ while
    // the window was open.
    const ThermostatChange made{window.setPointChanged(), window.modeChanged()};
    if (!made.setPoint && !made.mode) return false;
    // change may be null. Like values, it is written only when the result is true.
    if (change) *change = made;
    values = window.values();
    return true;
}

} // namespace lumara
