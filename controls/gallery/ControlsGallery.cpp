// Shows every display control with demo values; "--grab FILE" writes the window
// as a picture and ends.
#include "common/qt/ProgramOptions.h"
#include "controls/BarGauge.h"
#include "controls/ColorButton.h"
#include "controls/ColorLightPanel.h"
#include "controls/DimmerPanel.h"
#include "controls/ObjectStatePanel.h"
#include "controls/ShutterPanel.h"
#include "controls/SliderPanel.h"
#include "controls/StoredColor.h"
#include "controls/TextFrame.h"
#include "controls/ThermostatPanels.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace {

// Every control is created as a child of w, which deletes it, so the local pointers can be
// dropped. The positions are fixed numbers made for the 700 by 430 window; a new control needs a
// free place there.
void buildGallery(QWidget& w) {
    w.setWindowTitle(QStringLiteral("Controls"));
    w.resize(700, 430);
    w.setAutoFillBackground(true);

    auto* text = new TextFrame(&w);
    text->setGeometry(10, 10, 160, 50);
    text->setTopText(QStringLiteral("Temperatur"));
    text->setBottomText(QStringLiteral("21,5"));

    auto* lines = new TextFrame(&w);
    lines->setGeometry(180, 10, 160, 80);
    lines->setTopText(QStringLiteral("Meldungen"));
    lines->setBottomText(QStringLiteral("Tür offen<<Fenster zu<<Alarm aus"));
    lines->setSelected(true);

    // One row for each case of the gauge: a value above its maximum (150 of 100), a range that
    // starts below zero (-25 lies a quarter of the way from -50 to 50), and the other direction in
    // a rectangle higher than wide.
    const struct { int min, max; double value; int dir; QRect geo; } gauges[] = {
        {0, 100, 150, 0, {350, 10, 160, 50}},
        {-50, 50, -25, 0, {520, 10, 160, 50}},
        {0, 100, 60, 1, {640, 70, 50, 120}},
    };
    for (const auto& g : gauges) {
        auto* gauge = new BarGauge(&w);
        gauge->setGeometry(g.geo);
        BarGauge::Setup s;
        s.header = QStringLiteral("Pegel");
        s.minValue = g.min;
        s.maxValue = g.max;
        s.direction = g.dir;
        s.kind = 'P';
        s.barColor = stored::clLime;
        gauge->setup(s);
        gauge->setValue(g.value);
    }

    // Two panels with the same texts and the same value 1, differing only in mode, so that both
    // ways of showing one state stand side by side at x 10 and 180.
    for (int state = 0; state < 2; ++state) {
        auto* obj = new ObjectStatePanel(&w);
        obj->setGeometry(10 + state * 170, 100, 160, 48);
        ObjectStatePanel::Setup s;
        s.objBez = QStringLiteral("Licht Flur");
        s.typInfo = QStringLiteral("Licht;1Z:aus;2Z:an");
        s.typInfoB = QStringLiteral("Licht;1B:RUP_BulbSa;2B:RUP_BulbSe");
        s.mode = state == 0 ? 1 : 2;
        obj->setup(s);
        obj->showValue(1);
    }

    auto* slider = new SliderPanel(&w);
    slider->setGeometry(350, 70, 280, 50);
    slider->setTopText(QStringLiteral("Sollwert"));
    slider->setValue(40);

    auto* button = new ColorButton(&w);
    button->setGeometry(10, 160, 100, 30);
    button->setText(QStringLiteral("Garagentor"));
    button->setFaceColor(stored::clYellow);
    auto* pressed = new ColorButton(&w);
    pressed->setGeometry(120, 160, 100, 30);
    pressed->setText(QStringLiteral("gedrückt"));
    pressed->setFaceColor(stored::clAqua);
    pressed->setDown(true);

    // The kinds stand below each other at y 130, 185 and 240. The horizontal term is multiplied by
    // 0, so all three start at x 230.
    for (int kind = 1; kind <= 3; ++kind) {
        auto* dimmer = new DimmerPanel(&w, kind);
        dimmer->setGeometry(230 + (kind - 1) * 0, 130 + (kind - 1) * 55, 240, 50);
        dimmer->setTopText(QStringLiteral("Dimmer %1").arg(kind));
        dimmer->setButtonTexts(QStringLiteral("an"), QStringLiteral("aus"));
        dimmer->setValue(60);
        // Only the third kind gets a setup of its own; the other two show what a panel looks like
        // without one. clickShape is called directly, so this needs no mouse and also works for a
        // grabbed picture.
        if (kind == 3) {
            DimmerPanel::Setup s;
            s.mode = 'Z';
            s.devCode = 1300;
            dimmer->setup(s);
            dimmer->clickShape();
        }
    }

    auto* room = new RoomThermostatPanel(&w);
    room->setGeometry(10, 200, 210, 55);
    room->setTopText(QStringLiteral("Wohnzimmer"));
    RoomThermostatPanel::Setup roomSetup;
    roomSetup.devCode = 10010;
    roomSetup.showHumidity = true;
    room->setup(roomSetup);
    RoomThermostatValues roomValues;
    roomValues.setPoint = 21.5;
    // One digit more than FormatOneDecimal keeps: 21.54 becomes "21,5".
    roomValues.actTemperature = 21.54;
    roomValues.actHumidity = 55;
    room->setValues(roomValues);

    auto* fht = new FhtThermostatPanel(&w);
    fht->setGeometry(10, 330, 215, 48);
    fht->setTopText(QStringLiteral("Bad"));
    FhtValues fhtValues;
    fhtValues.setPoint = 21;
    fhtValues.komfTemp = 21;
    fhtValues.curTemp = 20.4;
    // A limited mode, so modeText has an end to show instead of "Auto" or "Manu".
    fhtValues.modus = 3;
    // Puts 57 into the high byte and leaves the low byte 0: 57 * 256 = 14592, which still fits the
    // signed 16 bits of the field.
    fhtValues.koffer = static_cast<std::int16_t>(57 << 8);
    fhtValues.fenstStat = 0x21;
    fht->setValues(fhtValues);

    auto* shutter = new ShutterPanel(&w);
    shutter->setGeometry(480, 200, 210, 100);
    shutter->setTopText(QStringLiteral("Jalousie"));
    // Here the levels come before the setup, while the room thermostat above gets its setup first;
    // the sash below follows the same order as this panel.
    shutter->setLevels(25, 50);
    shutter->setup({});
    auto* sash = new ShutterPanel(&w);
    sash->setGeometry(230, 300, 100, 100);
    ShutterPanel::Setup sashSetup;
    sashSetup.window = 1;
    sash->setLevels(70, -1);
    sash->setup(sashSetup);

    auto* lamp = new ColorLightPanel(&w);
    lamp->setGeometry(340, 310, 260, 50);
    lamp->setTopText(QStringLiteral("Farblicht"));
    lamp->setButtonTexts(QStringLiteral("an"), QStringLiteral("aus"));
    ColorLightPanel::Setup lampSetup;
    lampSetup.devCode = 1400;
    lamp->setup(lampSetup);
    ColorLightPanel::Light light;
    light.state = 1;
    light.hue = 0;
    light.sat = 255;
    light.bright = 127;
    lamp->setLight(light);
    auto* seven = new ColorLightPanel(&w);
    seven->setGeometry(340, 370, 260, 50);
    seven->setTopText(QStringLiteral("7 Farben"));
    ColorLightPanel::Setup sevenSetup;
    sevenSetup.devCode = 1410;
    seven->setup(sevenSetup);
    // Only state and hue are set for this device; the remaining fields keep whatever a new Light
    // starts with.
    ColorLightPanel::Light sevenLight;
    sevenLight.state = 1;
    sevenLight.hue = 3;
    seven->setLight(sevenLight);
}

} // namespace

// Returns 0 after a written picture, 1 when it could not be written, the value of the option
// helpers when they end the program, and otherwise the result of the event loop.
int main(int argc, char** argv) {
    QCommandLineParser line;
    line.setApplicationDescription(QStringLiteral("Every display control with demo values."));
    const QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("writes the gallery as a picture and ends"),
                                  QStringLiteral("FILE"));
    line.addOption(grab);
    // --help and --version before the window system is needed.
    if (const std::optional<int> end = AnswerProgramInfo(line, argc, argv, QStringLiteral("4.1 / 201204")))
        return *end;
    // Qt takes its own options, such as -platform, out of the arguments here. The program's
    // options are therefore read afterwards from QApplication::arguments(), not from argv.
    QApplication app(argc, argv);
    if (const std::optional<int> end = ReadProgramOptions(line, QApplication::arguments())) return *end;
    // Declared after app and so destroyed before it, as widgets must not outlive the application.
    QWidget window;
    buildGallery(window);
    if (line.isSet(grab)) {
        window.show();
        // No event loop runs on this path, so the events queued by show() are handled here, before
        // the picture is taken.
        QApplication::processEvents();
        // save() takes the picture format from the file name's suffix; an unknown suffix fails
        // just like a path that cannot be written.
        if (!window.grab().save(line.value(grab))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(line.value(grab)));
            return 1;
        }
        return 0;
    }
    window.show();
    return QApplication::exec();
}
