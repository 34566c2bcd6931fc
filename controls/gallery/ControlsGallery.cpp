// Shows every display control with demo values; "--grab FILE" writes the window
// as a picture and ends.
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

    const struct { int min, max; double value; int dir; QRect geo; } gauges[] = {
        {0, 100, 150, 0, {350, 10, 160, 50}},
        {-50, 50, -25, 0, {520, 10, 160, 50}},
        {0, 100, 60, 1, {640, 70, 50, 120}},
    };
    for (const auto& g : gauges) {
        auto* gauge = new BarGauge(&w);
        gauge->setGeometry(g.geo);
        gauge->header = QStringLiteral("Pegel");
        gauge->minValue = g.min;
        gauge->maxValue = g.max;
        gauge->direction = g.dir;
        gauge->kind = 'P';
        gauge->barColor = stored::clLime;
        gauge->init();
        gauge->setValue(g.value);
    }

    for (int state = 0; state < 2; ++state) {
        auto* obj = new ObjectStatePanel(&w);
        obj->setGeometry(10 + state * 170, 100, 160, 48);
        obj->objBez = QStringLiteral("Licht Flur");
        obj->typInfo = QStringLiteral("Licht;1Z:aus;2Z:an");
        obj->typInfoB = QStringLiteral("Licht;1B:RUP_BulbSa;2B:RUP_BulbSe");
        obj->init(state == 0 ? 1 : 2);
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

    for (int kind = 1; kind <= 3; ++kind) {
        auto* dimmer = new DimmerPanel(&w, kind);
        dimmer->setGeometry(230 + (kind - 1) * 0, 130 + (kind - 1) * 55, 240, 50);
        dimmer->setTopText(QStringLiteral("Dimmer %1").arg(kind));
        dimmer->setButtonTexts(QStringLiteral("an"), QStringLiteral("aus"));
        dimmer->setValue(60);
        if (kind == 3) {
            dimmer->mode = 'Z';
            dimmer->devCode = 1300;
            dimmer->clickShape();
        }
    }

    auto* room = new RoomThermostatPanel(&w);
    room->setGeometry(10, 200, 210, 55);
    room->setTopText(QStringLiteral("Wohnzimmer"));
    room->init(10010, 0);
    room->showHumidity = true;
    room->values.setPoint = 21.5;
    room->values.actTemperature = 21.54;
    room->values.actHumidity = 55;

    auto* fht = new FhtThermostatPanel(&w);
    fht->setGeometry(10, 330, 215, 48);
    fht->setTopText(QStringLiteral("Bad"));
    fht->values.setPoint = 21;
    fht->values.komfTemp = 21;
    fht->values.curTemp = 20.4;
    fht->values.modus = 3;
    fht->values.koffer = static_cast<std::int16_t>(57 << 8);
    fht->values.fenstStat = 0x21;

    auto* shutter = new ShutterPanel(&w);
    shutter->setGeometry(480, 200, 210, 100);
    shutter->setTopText(QStringLiteral("Jalousie"));
    shutter->setLevels(25, 50);
    shutter->init();
    auto* sash = new ShutterPanel(&w);
    sash->setGeometry(230, 300, 100, 100);
    sash->window = 1;
    sash->setLevels(70, -1);
    sash->init();

    auto* lamp = new ColorLightPanel(&w);
    lamp->setGeometry(340, 310, 260, 50);
    lamp->setTopText(QStringLiteral("Farblicht"));
    lamp->setButtonTexts(QStringLiteral("an"), QStringLiteral("aus"));
    lamp->devCode = 1400;
    lamp->hue = 0;
    lamp->sat = 255;
    lamp->bright = 127;
    lamp->setValue(1);
    auto* seven = new ColorLightPanel(&w);
    seven->setGeometry(340, 370, 260, 50);
    seven->setTopText(QStringLiteral("7 Farben"));
    seven->devCode = 1410;
    seven->hue = 3;
    seven->setValue(1);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    buildGallery(window);
    const QStringList args = QApplication::arguments();
    const int grab = static_cast<int>(args.indexOf(QStringLiteral("--grab")));
    if (grab >= 0) {
        if (grab + 1 >= args.size()) {
            std::fprintf(stderr, "--grab needs a file name\n");
            return 2;
        }
        window.show();
        QApplication::processEvents();
        if (!window.grab().save(args.at(grab + 1))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(grab + 1)));
            return 1;
        }
        return 0;
    }
    window.show();
    return QApplication::exec();
}
