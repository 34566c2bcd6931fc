/*
 * Provides two modal colour dialogs: sliders for brightness, hue, saturation and colour
 * temperature, and a choice of eight fixed colours. InstallClientColorDialogs creates one of each
 * and sets the hooks through which they are run. A run copies the caller's values in and writes
 * them back only on OK. While the slider dialog is open its handlers keep v_ up to date, repaint
 * the bulb and start a delay after which the values are reported through valChanged.
 */
#include "client/dialogs/ColorLightF.h"

#include "client/model/ColorLightMath.h"
#include "common/DeviceCodes.h"
#include "controls/ModalRun.h"
#include "controls/OkCancel.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace lumara {

namespace {

// The QPointer turns null when the parent deletes the dialog, so a later look-up finds no dialog
// instead of a dangling pointer.
QPointer<TfmColorLight>& ColorLightInstance() {
    static QPointer<TfmColorLight> instance;
    return instance;
}

QPointer<TfmSelectColor7>& SelectColor7Instance() {
    static QPointer<TfmSelectColor7> instance;
    return instance;
}

// One slider row: caption, slider, value label.
QWidget* SliderRow(QWidget* parent, const QString& caption, int min, int max, QSlider*& slider, QLabel*& label) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(caption, row);
    text->setMinimumWidth(100);
    slider = new QSlider(Qt::Horizontal, row);
    slider->setRange(min, max);
    slider->setMinimumWidth(220);
    // No handler is connected yet, so the label is given the slider's start value by hand.
    label = new QLabel(QString::number(min), row);
    label->setMinimumWidth(45);
    layout->addWidget(text);
    layout->addWidget(slider, 1);
    layout->addWidget(label);
    return row;
}

struct Square {
    const char* name;
    const char* fill;
    const char* label;
};
// The position is the colour code: blue counts 1, green 2 and red 4, so 5 is violet and 7 white.
// The order must not change, as the code is what the dialog returns.
const Square kSquares[8] = {{"shOff", "#808080", "aus"},       {"shBlue", "#0000ff", "blau"},
                            {"shGreen", "#80ff80", "grün"},    {"shCyan", "#00ffff", "türkis"},
                            {"shRed", "#ff0000", "rot"},       {"shviolet", "#ff00ff", "violet"},
                            {"shyellow", "#ffff00", "gelb"},   {"shwhite", "#ffffff", "weiss"}};

} // namespace

TfmColorLight::TfmColorLight(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmColorLight"));
    setWindowTitle(QStringLiteral("Farblicht"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    shBulb = new QLabel(this);
    shBulb->setObjectName(QStringLiteral("shBulb"));
    shBulb->setFixedSize(60, 60);
    cbState = new QCheckBox(QStringLiteral("an"), this);
    cbState->setObjectName(QStringLiteral("cbState"));
    imFarbe = new QLabel(QStringLiteral("Farbe"), this);
    imTemp = new QLabel(QStringLiteral("Temperatur"), this);
    top->addWidget(shBulb);
    top->addWidget(cbState);
    top->addStretch(1);
    top->addWidget(imFarbe);
    top->addWidget(imTemp);
    layout->addLayout(top);
    brightRow = SliderRow(this, QStringLiteral("Helligkeit"), 0, 255, tbBright, lbBright);
    hueRow = SliderRow(this, QStringLiteral("Farbe"), 0, 65535, tbHue, lbHue);
    satRow = SliderRow(this, QStringLiteral("Sättigung"), 0, 255, tbSat, lbSat);
    tempRow = SliderRow(this, QStringLiteral("Farbtemperatur"), 2000, 6500, tbColorTemp, lbColorTemp);
    tbColorTemp->setValue(2000);
    for (QWidget* row : {brightRow, hueRow, satRow, tempRow})
        layout->addWidget(row);
    layout->addStretch(1);
    const OkCancelRow buttons = BuildOkCancelRow(this, {.okFirst = true,
                                                        .okText = QStringLiteral("OK"),
                                                        .okName = QStringLiteral("btOK"),
                                                        .cancelName = QStringLiteral("btCancel"),
                                                        .cancelText = QStringLiteral("&Abbruch")});
    QPushButton* ok = buttons.ok;
    QPushButton* cancel = buttons.cancel;
    layout->addLayout(buttons.layout);
    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &TfmColorLight::Timer1Timer);

    connect(tbBright, &QSlider::valueChanged, this, [this](int position) {
        v_.bright = position;
        lbBright->setNum(position);
        showBulbColor();
        restartTimer();
    });
    connect(tbHue, &QSlider::valueChanged, this, [this](int position) {
        // A hue that SnapHue moves is set on the slider first, and the nested call does the
        // storing. This ends because the snapped position is expected to snap to itself.
        const int snapped = SnapHue(position);
        if (snapped != position) {
            tbHue->setValue(snapped); // runs this handler again with the snapped position
            return;
        }
        // Moving the hue switches to colour mode 0, moving the temperature to mode 1. Brightness
        // and saturation leave the mode alone.
        v_.colorMode = 0;
        v_.hue = position;
        lbHue->setNum(position);
        showBulbColor();
        restartTimer();
    });
    connect(tbSat, &QSlider::valueChanged, this, [this](int position) {
        v_.sat = position;
        lbSat->setNum(position);
        showBulbColor();
        restartTimer();
    });
    connect(tbColorTemp, &QSlider::valueChanged, this, [this](int position) {
        v_.colorMode = 1;
        v_.colorTemp = position;
        lbColorTemp->setNum(position);
        showBulbColor();
        restartTimer();
    });
    connect(cbState, &QCheckBox::toggled, this, [this](bool on) {
        v_.state = on ? 1 : 0;
        // The switch is reported at once; the sliders wait for the timer, so that a drag does not
        // report each step.
        report();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Read from the sliders again, as v_ can hold a value that no slider shows: a temperature
        // of 0 leaves a slider standing at 2000 unmoved, so no handler corrects v_.
        v_.bright = tbBright->value();
        v_.hue = tbHue->value();
        v_.sat = tbSat->value();
        v_.colorTemp = tbColorTemp->value();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    showBulbColor();
}

// Runs the dialog on a copy of the values, which also carries the caller's valChanged. After a
// cancel the caller's values are untouched, though changes may have been reported meanwhile.
bool TfmColorLight::run(ColorLightValues& values) {
    v_ = values;
    FormShow();
    const bool ok = ExecModal(*this) == QDialog::Accepted;
    // Stops a delay still running, so that no report comes after the dialog has closed.
    Timer1->stop();
    if (ok) values = v_;
    return ok;
}

void TfmColorLight::FormShow() {
    // A copy is needed because the handlers called by the setters below write into v_.
    const ColorLightValues wanted = v_;
    imFarbe->hide();
    imTemp->hide();
    cbState->setChecked(wanted.state == 1);
    setFixedHeight(410);
    hueRow->show();
    satRow->show();
    // setting a slider counts as a move when its position changes
    tbBright->setMaximum(255);
    // The maximum was raised to 255 just before, or a limit of 100 left by the last run would cut
    // the new brightness.
    tbBright->setValue(wanted.bright);
    tbHue->setValue(wanted.hue);
    tbSat->setValue(wanted.sat);
    tbColorTemp->setValue(wanted.colorTemp);
    // Put back because setting the hue may have made the mode 0 and setting the temperature may
    // have made it 1.
    v_.colorMode = wanted.colorMode;
    if (wanted.devCode == DevCode::ColourLamp) {
        tbBright->setMaximum(255);
    } else if (wanted.devCode == DevCode::ColourTempDimmer) {
        hueRow->hide();
        satRow->hide();
        setFixedHeight(320);
        // The brightness scale depends on the value code. Lowering the maximum also moves the
        // slider: 180 becomes 100, and the handler stores that in v_.
        tbBright->setMaximum(wanted.valCode == 40050 ? 255 : 100);
    } else if (wanted.devCode == DevCode::ColourLampPercent || wanted.devCode == DevCode::TwoPartColourLamp) {
        tbBright->setMaximum(100);
        satRow->hide();
        setFixedHeight(360);
    }
    (v_.colorMode != 0 ? imTemp : imFarbe)->show();
    showBulbColor();
}

void TfmColorLight::restartTimer() {
    // Each move starts the count afresh, so the report follows the last move of a drag.
    TimerCnt = 0;
    Timer1->start();
}

void TfmColorLight::Timer1Timer() {
    // The ninth tick reports: 9 times 200 ms, about 1.8 seconds after the last move.
    if (++TimerCnt < 9) return;
    Timer1->stop();
    report();
}

void TfmColorLight::report() {
    // Without a callback nothing is reported, and the caller gets the values on OK.
    if (v_.valChanged) v_.valChanged(v_);
}

QColor TfmColorLight::bulbColor() const {
    // The colour comes from the slider positions, the mode from v_. The handlers therefore set the
    // mode before they repaint.
    const Rgb c = BulbColor(v_.colorMode, tbBright->value(), tbHue->value(), tbSat->value(), tbColorTemp->value());
    return QColor(c.R, c.G, c.B);
}

void TfmColorLight::showBulbColor() {
    shBulb->setStyleSheet(QStringLiteral("background: %1; border: 1px solid black; border-radius: 30px;")
                              .arg(bulbColor().name()));
    imFarbe->setVisible(v_.colorMode == 0);
    imTemp->setVisible(v_.colorMode != 0);
}

bool TfmColorLight::rowShown(const QString& row) const {
    // isHidden tells whether the row itself was hidden, so the answer also holds while the dialog
    // is not on the screen, when isVisible would be false for all rows.
    if (row == QStringLiteral("Helligkeit")) return !brightRow->isHidden();
    if (row == QStringLiteral("Farbe")) return !hueRow->isHidden();
    if (row == QStringLiteral("Sättigung")) return !satRow->isHidden();
    if (row == QStringLiteral("Farbtemperatur")) return !tempRow->isHidden();
    return false;
}

TfmSelectColor7::TfmSelectColor7(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmSelectColor7"));
    setWindowTitle(QStringLiteral("Farbauswahl"));
    auto* grid = new QGridLayout(this);
    for (int code = 0; code < 8; ++code) {
        auto* square = new QLabel(this);
        square->setObjectName(QString::fromLatin1(kSquares[code].name));
        square->setFixedSize(48, 48);
        // A QLabel has no click signal, so the dialog watches the squares' events and knows a
        // square by its "code" property.
        square->installEventFilter(this);
        square->setProperty("code", code);
        auto* label = new QLabel(QString::fromUtf8(kSquares[code].label), this);
        // Four squares to a line, each with its name below: code 5 sits in grid row 2, column 1,
        // and its name in row 3.
        grid->addWidget(square, (code / 4) * 2, code % 4, Qt::AlignCenter);
        grid->addWidget(label, (code / 4) * 2 + 1, code % 4, Qt::AlignCenter);
        squares_.push_back(square);
    }
}

bool TfmSelectColor7::run(int& curColor) {
    CurColor = curColor;
    for (int code = 0; code < 8; ++code) // FormShow: the current colour's square outlined wide
        squares_[static_cast<std::size_t>(code)]->setStyleSheet(
            QStringLiteral("background: %1; border: %2px solid black;")
                .arg(QString::fromLatin1(kSquares[code].fill))
                .arg(outlineWidth(code)));
    // After a cancel curColor keeps the caller's value; CurColor is set again at the next run.
    if (ExecModal(*this) != QDialog::Accepted) return false;
    curColor = CurColor;
    return true;
}

int TfmSelectColor7::outlineWidth(int code) const {
    return code == CurColor ? 4 : 1;
}

void TfmSelectColor7::pick(int code) {
    // The choice is stored before accept() ends the dialog, as run reads it right after. One click
    // is enough; there is no OK button.
    CurColor = code;
    accept();
}

// Takes the release of a mouse button over a square as the choice and consumes it. Objects without
// a "code" property and other events go on to QDialog.
bool TfmSelectColor7::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const QVariant code = watched->property("code");
        if (code.isValid()) {
            pick(code.toInt());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// May be called again: a dialog that still exists is kept, and one deleted with its parent is made
// anew. The hooks look the dialog up when they are called and return false, like a cancel, if it
// is gone.
void InstallClientColorDialogs(QWidget* parent) {
    if (!ColorLightInstance()) ColorLightInstance() = new TfmColorLight(parent);
    if (!SelectColor7Instance()) SelectColor7Instance() = new TfmSelectColor7(parent);
    ColorLightDialogHook = [](ColorLightValues& values) {
        return ColorLightInstance() && ColorLightInstance()->run(values);
    };
    SelectColor7Hook = [](int& curColor) { return SelectColor7Instance() && SelectColor7Instance()->run(curColor); };
}

// Null before the dialogs are installed and after their parent has deleted them.
TfmColorLight* ColorLightDialog() {
    return ColorLightInstance();
}

TfmSelectColor7* SelectColor7Dialog() {
    return SelectColor7Instance();
}

} // namespace lumara
