/*
 * Builds and drives the display controls of a view through one table, whose rows tie a letter to
 * functions that create, fill and wire the matching widget. BuildControl finds the row, lets its
 * builder turn a ControlSetup into a widget, and hands back any setup that must wait for
 * placement. Later the row's show function spreads an object's value parts over the widget, and
 * its wire function turns user changes back into parts with the same indices. Builders cover two
 * uses: placing, with inputs off and no device reports, and live display. The show and wire
 * functions downcast the widget, so they must come from the row that built it.
 */
#include "controls/ControlWidgets.h"

#include "common/DeviceCodes.h"
#include "controls/BarGauge.h"
#include "controls/ColorButton.h"
#include "controls/ColorLightPanel.h"
#include "controls/DimmerPanel.h"
#include "controls/ImageWidget.h"
#include "controls/ObjectStatePanel.h"
#include "controls/ShutterPanel.h"
#include "controls/SliderPanel.h"
#include "controls/StoredColor.h"
#include "controls/TextFrame.h"
#include "controls/ThermostatPanels.h"

#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

// Used where a control has no representation to take a font from.
FontSpec DefaultFont(std::int32_t colour) {
    FontSpec f;
    f.name = QStringLiteral("MS Sans Serif");
    f.size = 8;
    f.color = colour;
    // BuildButton reads bit 0 of the style as bold, so a button without a form gets a bold
    // caption.
    f.style = 1;
    return f;
}

// The representation's look, else the row's default look.
void Frame(PanelBase& p, const ControlKindFacts& row, const ControlSetup& s) {
    // A form replaces the whole look. Without one the bevels are fixed, only border width and
    // value colour come from the row, and setBorder is not called, so the panel keeps its own
    // border setting.
    if (s.form) {
        const ControlLook& l = s.form->look;
        p.setColor(l.color);
        p.setBevelInner(BevelFromIndex(l.bevelInnerIdx));
        p.setBevelOuter(BevelFromIndex(l.bevelOuterIdx));
        p.setBevelWidth(l.bevelWidth);
        p.setBorderWidth(l.borderWidth);
        p.setBorder(l.border);
        p.setHeadFont(l.head);
        p.setValueFont(l.value);
        return;
    }
    p.setColor(stored::clBtnFace);
    p.setBevelInner(Bevel::Lowered);
    p.setBevelOuter(Bevel::Raised);
    p.setBevelWidth(1);
    p.setBorderWidth(row.defaultBorderWidth);
    p.setHeadFont(DefaultFont(0));
    p.setValueFont(DefaultFont(row.defaultValueColor));
}

// Creates the control and places it when the bounds are known.
template <class W, class... Args>
W* Make(const ControlSetup& s, QWidget* parent, Args... args) {
    // The parent goes first and further arguments follow it; BuildDimmer passes its panel kind
    // this way. Without bounds the widget is left unplaced for the caller.
    auto* w = new W(parent, args...);
    if (s.bounds) w->setGeometry(*s.bounds);
    return w;
}

// A description of blanks alone counts as none. Most builders then leave the panel's top text
// untouched, and BuildControl uses the same test for tips that need a heading.
bool Headed(const ControlSetup& s) {
    return !s.descr.trimmed().isEmpty();
}

// Value colour for the panels, taken from the form's bar colour; blue when there is no form.
std::int32_t ValueColor(const ControlSetup& s) {
    return s.form ? s.form->barColor : stored::clBlue;
}

// The two modes differ only on exact halves: a limit of 2.5 becomes 2 with half-even rounding and
// 3 with std::round.
double Rounded(const ControlSetup& s, double v) {
    return s.roundHalfEven ? RoundHalfEven(v) : std::round(v);
}

// Ten scale marks over the range, so a wide range draws no million ticks.
int ScaleStep(double min, double max) {
    // A range of 0 to 255 gives 25.5, cut to a step of 25. A range of 0 to 5 gives 0.5, which the
    // lower clamp raises to 1, so the step is never 0 even for an empty or reversed range. The
    // upper clamp keeps the cast within int.
    return static_cast<int>(std::clamp((max - min) / 10.0, 1.0, 1e9));
}

// The setup runs now when the control is placed, else once the caller placed it.
BuiltControl Done(QWidget* w, const ControlSetup& s, std::function<void()> setup) {
    // With bounds the widget already has its geometry, so the setup runs here and placed stays
    // empty. Otherwise the caller must run placed after setting the geometry. That closure holds a
    // bare widget pointer, so it must not be run once the widget is gone.
    if (s.bounds) {
        setup();
        return {w, {}, {}};
    }
    return {w, std::move(setup), {}};
}

// The description is set even when blank, unlike in the builders that ask Headed first. Without a
// form, row length and row count keep the frame's own defaults.
BuiltControl BuildText(const ControlKindFacts& row, const ControlSetup& s, QWidget* parent) {
    auto* t = Make<TextFrame>(s, parent);
    Frame(*t, row, s);
    t->setTopText(s.descr);
    if (s.form) {
        t->setNoHeadline(s.form->noHeadline);
        t->setRowLength(s.form->panelChars);
        t->setRowCount(s.form->panelRows);
    }
    // The test is for a null string, so an empty but non-null text is still handed to the frame.
    if (!s.bottomText.isNull()) t->setBottomText(s.bottomText);
    return {t, {}, {}};
}

BuiltControl BuildState(const ControlKindFacts& row, const ControlSetup& s, QWidget* parent) {
    auto* o = Make<ObjectStatePanel>(s, parent);
    Frame(*o, row, s);
    ObjectStatePanel::Setup setup;
    setup.objBez = s.descr;
    setup.typInfo = s.typInfo;
    setup.typInfoB = s.typInfoB;
    setup.bitmapDir = s.bitmapDir;
    setup.valColor = ValueColor(s);
    setup.objIdx = s.objIdx;
    // A second type text selects mode 1; without it the panel runs in mode 2.
    setup.mode = s.typInfoB.isEmpty() ? 2 : 1;
    const bool atRest = s.placing;
    // The setup and the flag are captured by value because the closure may run after the
    // ControlSetup is gone. The resting value 1 is shown only after the panel's own setup, and
    // only while placing.
    return Done(o, s, [o, setup, atRest] {
        o->setup(setup);
        if (atRest) o->showValue(1);
    });
}

BuiltControl BuildColourLamp(const ControlKindFacts& row, const ControlSetup& s, QWidget* parent) {
    auto* c = Make<ColorLightPanel>(s, parent);
    Frame(*c, row, s);
    ColorLightPanel::Setup setup;
    if (!s.placing) { // a placed control reports nothing
        setup.devCode = s.devCode;
        setup.valCode = s.valCode;
    }
    // Replaces the default of 15 ticks that this setup type brings along: at 200 ms a tick the
    // slider reports after 0.8 seconds instead of 3.
    setup.timerDelay = 4;
    setup.idxVal = s.objIdx;
    setup.objIdx = s.objIdx;
    setup.valColor = ValueColor(s);
    c->setup(setup);
    c->setMin(0);
    // The slider's range depends on the device code even while placing, when the code itself is
    // withheld from the setup above.
    c->setMax(s.devCode == DevCode::ColourLamp ? 255 : 100);
    c->setButtonTexts(QStringLiteral("an"), QStringLiteral("aus"));
    // While placing, the inner widgets are disabled one by one and the panel itself stays enabled.
    // Only this branch lets the form's stretch flag turn the scale on; the live lamp never shows
    // one.
    if (s.placing) {
        c->setShowSkala(s.form && s.form->stretch);
        c->slider()->setEnabled(false);
        c->shape()->setEnabled(false);
        c->onButton()->setEnabled(false);
        c->offButton()->setEnabled(false);
    } else {
        c->setShowSkala(false);
        if (s.form) c->setNoValue(s.form->noValue);
        if (Headed(s)) c->setTopText(s.descr);
    }
    return {c, {}, {}};
}

BuiltControl BuildGauge(const ControlKindFacts& row, const ControlSetup& s, QWidget* parent) {
    auto* g = Make<BarGauge>(s, parent);
    Frame(*g, row, s);
    BarGauge::Setup setup;
    // Rounding comes before the cast because the cast alone would cut the fraction: 99.6 becomes
    // 100, not 99. The rounded limits must fit an int.
    setup.minValue = static_cast<int>(Rounded(s, s.minVal));
    setup.maxValue = static_cast<int>(Rounded(s, s.maxVal));
    setup.decimals = s.format;
    setup.decimalSep = s.decimalSep;
    setup.idxVal = s.objIdx;
    if (s.form) {
        setup.noHeadline = s.form->noHeadline;
        setup.noValue = s.form->noValue;
        setup.direction = s.form->gaugeDir;
        // The form's noValue flag wins over the value choice. Otherwise index 2 gives 'P', index 1
        // gives 'W', and other indices give a blank.
        setup.kind = s.form->noValue ? ' ' : s.form->outValIdx == 2 ? 'P' : s.form->outValIdx == 1 ? 'W' : ' ';
        setup.barColor = s.form->barColor;
    } else {
        setup.kind = 'W';
        setup.barColor = stored::clBlue;
        setup.direction = 0;
    }
    if (Headed(s)) setup.header = s.descr;
    return Done(g, s, [g, setup] { g->setup(setup); });
}

// The slider's setup common to sliders and dimmers.
SliderPanel::Setup SliderSetup(const ControlSetup& s) {
    // Returns only the shared part; each caller fills in its own digits, and the dimmer also its
    // mode and device code.
    SliderPanel::Setup setup;
    setup.timerDelay = 4;
    setup.idxVal = s.objIdx;
    setup.objIdx = s.objIdx;
    setup.valColor = ValueColor(s);
    return setup;
}

// Head, headline, value box and scale of a slider or dimmer; the editor's are at rest.
void SliderLook(SliderPanel& c, const ControlSetup& s, bool showScale) {
    // The caller decides about the scale because dimmers can suppress it. Without a form the value
    // box and headline keep the panel's defaults.
    c.setShowSkala(showScale);
    if (s.form) {
        c.setNoValue(s.form->noValue);
        c.setNoHeadline(s.form->noHeadline);
    }
    if (Headed(s)) c.setTopText(s.descr);
    if (s.placing) c.slider()->setEnabled(false);
}

BuiltControl BuildSlider(const ControlKindFacts& row, const ControlSetup& s, QWidget* parent) {
    auto* c = Make<SliderPanel>(s, parent);
    Frame(*c, row, s);
    SliderPanel::Setup setup = SliderSetup(s);
    // Code 40 and codes from 40001 up count as levels; 40000 itself does not. Levels start at 0
    // whatever minimum the object carries, but keep the object's maximum.
    const bool levels = s.valCode == 40 || s.valCode > 40000;
    c->setMin(levels ? 0 : Rounded(s, s.minVal));
    c->setMax(Rounded(s, s.maxVal));
    setup.vk = levels ? 2 : 5;
    // the editor shows one decimal, the client the object's
    setup.nk = levels ? 0 : s.placing ? 1 : s.format;
    c->setup(setup);
    // The step comes from the unrounded limits, with the same forced zero for levels as in setMin.
    // Placed sliders keep the panel's own step.
    if (!s.placing) c->setSkala(ScaleStep(levels ? 0 : s.minVal, s.maxVal));
    SliderLook(*c, s, s.form ? s.form->stretch : true);
    return {c, {}, {}};
}

BuiltControl BuildDimmer(const ControlKindFacts& row, const ControlSetup& s, QWidget* parent) {
    const int vc = s.valCode;
    // These are the values for codes that match no case below: the object's rounded range and
    // panel kind 1. The kind is a constructor argument, so the whole choice has to be made before
    // Make is called.
    int kind = 1, vk = 5, nk = s.placing ? 1 : 0;
    double min = Rounded(s, s.minVal), max = Rounded(s, s.maxVal);
    char mode = 'H';
    // Colour and white levels: the client's dimmer shows the lamp symbol beside the slider.
    const int symbolKind = s.placing ? 1 : 3;
    const char symbolMode = s.placing ? 'H' : 'Z';
    // Each case is a single statement joined by commas, so the assignments belong together. For
    // example, 40050 in a client gives kind 3, range 0 to 255 and mode 'Z'; while placing, the
    // same code gives kind 1 and mode 'H'. Codes 40, 45, 40001 to 40049 and 40110 keep the
    // object's maximum.
    if (vc == 40 || (vc >= 40001 && vc <= 40049)) min = 0, vk = 2, nk = 0;
    else if (vc == 40050) kind = symbolKind, min = 0, max = 255, vk = 2, nk = 0, mode = symbolMode;
    else if (vc == 40060) kind = symbolKind, min = 0, max = 100, vk = 2, nk = 0, mode = symbolMode;
    else if (vc == 45 || vc == 40110) kind = s.placing ? 2 : 3, min = 0, vk = 2, nk = 0;
    auto* c = Make<DimmerPanel>(s, parent, kind);
    Frame(*c, row, s);
    c->setMin(min);
    c->setMax(max);
    if (!s.placing) c->setSkala(ScaleStep(min, max));
    DimmerPanel::Setup setup;
    // Assigns only the slider part of the dimmer's setup and leaves the dimmer's own members at
    // their defaults. It must come before the digit fields are set, since it overwrites the entire
    // base.
    static_cast<SliderPanel::Setup&>(setup) = SliderSetup(s);
    setup.vk = vk;
    setup.nk = nk;
    setup.mode = mode;
    if (!s.placing) setup.devCode = s.devCode; // a placed control reports nothing
    c->setup(setup);
    c->setButtonTexts(QStringLiteral("an"), QStringLiteral("aus"));
    // Mode 'Z' hides the scale even if the form asks for it; in mode 'H' the form decides, and
    // without a form the scale is shown.
    SliderLook(*c, s, mode == 'Z' ? false : (s.form ? s.form->stretch : true));
    if (s.placing) {
        c->onButton()->setEnabled(false);
        c->offButton()->setEnabled(false);
    }
    return {c, {}, {}};
}

BuiltControl BuildRadiator(const ControlKindFacts& row, const ControlSetup& s, QWidget* parent) {
    auto* t = Make<FhtThermostatPanel>(s, parent);
    Frame(*t, row, s);
    if (Headed(s)) t->setTopText(s.descr);
    // Only the low 16 bits of the index are passed on: 0x12345 becomes 0x2345.
    t->setup({s.objIdx & 0xFFFF});
    return {t, {}, {}};
}

BuiltControl BuildRoomThermostat(const ControlKindFacts& row, const ControlSetup& s, QWidget* parent) {
    // the client's room controller letter stands for the radiator thermostat as well
    if (!s.placing && s.devCode == DevCode::Fht) return BuildRadiator(row, s, parent);
    // Reached for all device codes while placing, and for those other than Fht in a client. One
    // letter can thus yield two panel classes, which is why ShowThermostat tests the type at run
    // time.
    auto* t = Make<RoomThermostatPanel>(s, parent);
    Frame(*t, row, s);
    if (Headed(s)) t->setTopText(s.descr);
    RoomThermostatPanel::Setup setup;
    setup.valColor = ValueColor(s);
    setup.objIdx = s.objIdx;
    if (s.placing) {
        setup.noHeadline = s.form && s.form->noHeadline;
        setup.noValue = s.form && s.form->noValue;
        setup.showHumidity = s.form && s.form->stretch;
    } else {
        setup.devCode = s.devCode;
        // For these controllers humidity is off and the value box hidden, whatever the form says.
        // For other devices the form decides, and without a form humidity is shown.
        const bool noHumidity = DevCode::isEnOceanRoomController(s.devCode);
        setup.noValue = noHumidity || (s.form && s.form->noValue);
        setup.showHumidity = !noHumidity && (s.form ? s.form->stretch : true);
    }
    t->setup(setup);
    return {t, {}, {}};
}

BuiltControl BuildShutter(const ControlKindFacts& row, const ControlSetup& s, QWidget* parent) {
    auto* j = Make<ShutterPanel>(s, parent);
    Frame(*j, row, s);
    if (Headed(s)) j->setTopText(s.descr);
    ShutterPanel::Setup setup;
    setup.window = 0;
    setup.valColor = ValueColor(s);
    if (s.form) {
        setup.noValue = s.form->noValue;
        setup.noHeadline = s.form->noHeadline;
    }
    // The panel's setup waits for its geometry, so a caller that gave no bounds must run placed or
    // the shutter stays without it.
    return Done(j, s, [j, setup] { j->setup(setup); });
}

BuiltControl BuildButton(const ControlKindFacts&, const ControlSetup& s, QWidget* parent) {
    auto* b = Make<ColorButton>(s, parent);
    b->setText(s.descr);
    BuiltControl built{b, {}, {}};
    // A face colour of 0 stands for no colour of its own.
    std::int32_t face = s.form ? s.form->look.color : 0;
    // The substituted colour is also returned in defaultedFace, so the caller can learn that the
    // representation had none. In a client 0 stays 0 and the button keeps its own face.
    if (face == 0 && s.placing) built.defaultedFace = face = stored::clBtnFace;
    if (face != 0) b->setFaceColor(face);
    const FontSpec head = s.form ? s.form->look.head : DefaultFont(0);
    if (s.placing) {
        b->setFont(head.font());
    } else {
        // The live button takes the stored size as points and carries over only name, size and
        // bold; a placed one uses the FontSpec's own conversion.
        QFont f(head.name);
        f.setPointSize(head.size);
        f.setBold(head.style & 1);
        b->setFont(f);
    }
    b->setFontColor(s.form ? head.color : 0);
    return built;
}

BuiltControl BuildPicture(const ControlKindFacts&, const ControlSetup& s, QWidget* parent) {
    // The factory's result is used unchecked below, so a makePicture that is set must return a
    // widget.
    ImageWidget* p = s.makePicture ? s.makePicture(parent) : new ImageWidget(parent);
    if (s.bounds) p->setGeometry(*s.bounds);
    if (s.form) p->setStretch(s.form->stretch);
    if (s.loadPicture) s.loadPicture(*p);
    return {p, {}, {}};
}

void ShowText(QWidget* c, const ControlValues& v) {
    // The place function has to be set: calling an empty std::function throws. The same holds for
    // the other show functions that call it.
    v.place();
    static_cast<TextFrame*>(c)->setBottomText(v.text);
    c->setVisible(v.visible);
}

void ShowState(QWidget* c, const ControlValues& v) {
    v.place();
    c->setVisible(v.visible);
    static_cast<ObjectStatePanel*>(c)->showValue(v.whole(0));
}

void ShowPicture(QWidget* c, const ControlValues& v) {
    v.place();
    // The picture loader is optional, unlike place, and runs before the visibility changes.
    if (v.loadPicture) v.loadPicture();
    c->setVisible(v.visible);
}

void ShowGauge(QWidget* c, const ControlValues& v) {
    auto* g = static_cast<BarGauge*>(c);
    v.place();
    const double value = v.number(0);
    if (v.barColors) {
        // Equal colours mean no switching. The threshold itself counts as high: with switchAt 50,
        // a value of 49.9 takes the low colour and 50 the high one.
        const bool high = v.barColors->low != v.barColors->high && value >= v.barColors->switchAt;
        g->setBarColor(high ? v.barColors->high : v.barColors->low);
    }
    c->setVisible(v.visible);
    g->setValue(value);
}

void ShowSlider(QWidget* c, const ControlValues& v) {
    v.place();
    c->setVisible(v.visible);
    static_cast<SliderPanel*>(c)->setValue(v.whole(0));
}

void ShowDimmer(QWidget* c, const ControlValues& v) {
    auto* d = static_cast<DimmerPanel*>(c);
    v.place();
    c->setVisible(v.visible);
    // The on/off state shifts the parts by one: state, value and, for colour-temperature dimmers,
    // temperature. Without it part 0 is the value itself.
    if (v.firstPartState) {
        d->setState(v.whole(0));
        d->setValue(v.whole(1));
        if (v.devCode == DevCode::ColourTempDimmer) d->setColorTemp(v.whole(2));
    } else {
        d->setValue(v.whole(0));
    }
}

void ShowColourLamp(QWidget* c, const ControlValues& v) {
    auto* l = static_cast<ColorLightPanel*>(c);
    v.place();
    c->setVisible(v.visible);
    // Starts from the light already shown, so a two-part lamp, which delivers only state,
    // brightness and hue, keeps its colour mode, saturation and temperature.
    ColorLightPanel::Light light = l->light();
    if (v.devCode == DevCode::TwoPartColourLamp) {
        light.bright = v.whole(1);
        light.hue = v.whole(2);
    } else {
        light.colorMode = v.whole(1);
        light.bright = v.whole(2);
        light.hue = v.whole(3);
        light.sat = v.whole(4);
        light.colorTemp = v.whole(5);
    }
    light.state = v.whole(0);
    l->setLight(light);
}

void ShowThermostat(QWidget* c, const ControlValues& v) {
    v.place();
    c->setVisible(v.visible);
    const int dc = v.devCode;
    // Two rows share this function, so the panel class is found by cast and must also fit the
    // device code. If neither pair matches, the control is placed and shown but its values stay as
    // they were.
    if (auto* f = dynamic_cast<FhtThermostatPanel*>(c); f && dc == DevCode::Fht) {
        FhtValues values = f->values();
        values.setPoint = v.number(0);
        values.curTemp = v.number(1);
        values.fenstStat = static_cast<std::uint8_t>(v.whole(2));
        values.modus = v.whole(3);
        // The narrowing keeps the low 16 bits as a signed number, so a part of 65535 arrives as
        // -1.
        values.koffer = static_cast<std::int16_t>(v.whole(4));
        f->setValues(values);
    } else if (auto* r = dynamic_cast<RoomThermostatPanel*>(c); r && DevCode::isRoomController(dc)) {
        RoomThermostatValues values = r->values();
        values.setPoint = v.number(0);
        // The part order depends on the device: thermostat channels send humidity before
        // temperature, while radiators send temperature second and valve position third. Fields a
        // device does not send keep the values read from the panel.
        if (DevCode::isThermostatChannel(dc)) {
            values.actHumidity = v.whole(1);
            values.actTemperature = v.number(2);
            if (dc != DevCode::Thermostat) values.mode = v.whole(3);
        } else if (DevCode::isRadiator(dc)) {
            values.actTemperature = v.number(1);
            values.ventilPos = v.whole(2);
        } else if (DevCode::isEnOceanRoom(dc)) {
            values.actTemperature = v.number(1);
        }
        r->setValues(values);
    }
}

void ShowShutter(QWidget* c, const ControlValues& v) {
    static_cast<ShutterPanel*>(c)->setLevels(v.whole(0), v.whole(1));
    c->setVisible(v.visible);
}

// Any single objection, from the view, the layout or the object, blocks input.
bool PlainInput(const ControlInputFacts& f) {
    return f.inputOK && !f.layoutNoInput && !f.objectNoInput;
}

// Texts, state panels and gauges: a layout decides alone; without one sensors take no input.
bool ValueInput(const ControlInputFacts& f) {
    if (!f.inputOK) return false;
    // With a layout the object's own no-input bit is not consulted: a control the layout permits
    // takes input even if the object's bit is set. Pictures differ, as PlainInput checks that bit
    // in both cases.
    return f.hasLayout ? !f.layoutNoInput : !DevCode::isSensor(f.devCode) && !f.objectNoInput;
}

// Pictures: without a layout the sensors' pictures take no input.
bool PictureInput(const ControlInputFacts& f) {
    return PlainInput(f) && (f.hasLayout || !DevCode::isPictureSensor(f.devCode));
}

// The view's event filter takes the clicks.
void WireClickable(QWidget* c, const ControlWiring& w) {
    c->setProperty("clickable", w.allowed);
}

// A barred thermostat is also disabled as a whole, so its inner controls stop working and not just
// the click on the panel.
void WireThermostat(QWidget* c, const ControlWiring& w) {
    c->setProperty("clickable", w.allowed);
    if (!w.allowed) c->setEnabled(false);
}

void WireState(QWidget* c, const ControlWiring& w) {
    // The closure copies the click function because the wiring is only borrowed for this call. The
    // handler's int argument is dropped, as the view's click report takes none.
    if (w.allowed) static_cast<ObjectStatePanel*>(c)->setClickHandler([click = w.click](int) { click(); });
    c->setProperty("clickable", false); // the panel reports its own clicks
}

void WireButton(QWidget* c, const ControlWiring& w) {
    auto* b = static_cast<ColorButton*>(c);
    // The button is also the connection's context object, so the connection ends when the button
    // is destroyed.
    if (w.allowed) QObject::connect(b, &QAbstractButton::clicked, b, [click = w.click] { click(); });
    else b->setEnabled(false);
}

void WireSlider(QWidget* c, const ControlWiring& w) {
    if (!w.allowed) {
        c->setEnabled(false);
        return;
    }
    static_cast<SliderPanel*>(c)->setValueHandler([report = w.report](const SliderReport& r) {
        // Reports not caused by the user are dropped, so a value that was merely shown is not sent
        // back as a change.
        if (r.byUser) report({r.value, {}, {}});
    });
}

void WireDimmer(QWidget* c, const ControlWiring& w) {
    if (!w.allowed) {
        c->setEnabled(false);
        return;
    }
    // a click on a colour-temperature dimmer opens the colour-light window
    c->setProperty("clickable", w.devCode == DevCode::ColourTempDimmer);
    const bool device = DevCode::isDimmer(w.devCode);
    // Dimmer devices get state, rounded value and colour temperature as parts 0 to 2, the order
    // ShowDimmer reads them in. Other objects get the unrounded number as one whole value.
    static_cast<DimmerPanel*>(c)->setDimmerHandler([report = w.report, device](const DimmerReport& r) {
        if (!r.byUser) return;
        if (device) report({{}, {{0, r.state}, {1, static_cast<int>(std::lround(r.value))}, {2, r.colorTemp}}, {}});
        else report({r.value, {}, {}});
    });
}

void WireColourLamp(QWidget* c, const ControlWiring& w) {
    if (!w.allowed) {
        c->setEnabled(false);
        return;
    }
    const bool twoParts = w.devCode == DevCode::TwoPartColourLamp;
    // The part indices mirror ShowColourLamp and must change together with it. For a two-part
    // lamp, brightness 80 and hue 3 are sent as part 1 = 80 and part 2 = 3, with a fixed 1 in part
    // 0.
    static_cast<ColorLightPanel*>(c)->setLightHandler([report = w.report, twoParts](const ColorLightReport& r) {
        if (!r.byUser) return;
        if (twoParts)
            report({{}, {{0, 1}, {1, r.bright}, {2, r.hue}}, {}});
        else
            report({{}, {{0, r.state}, {1, r.colorMode}, {2, r.bright}, {3, r.hue}, {4, r.sat}, {5, r.colorTemp}}, {}});
    });
}

void WireShutter(QWidget* c, const ControlWiring& w) {
    auto* j = static_cast<ShutterPanel*>(c);
    // Set in both cases, so wiring again with other rights also updates the panel.
    j->setInputAllowed(w.allowed);
    if (w.allowed)
        j->setInputHandler([report = w.report](ShutterPanel&, int level, int slats) {
            report({{}, {}, std::pair{level, slats}});
        });
}

// Gives rows without inner widgets a real function, so menuParts can be called without a null
// test.
std::vector<QWidget*> NoParts(QWidget*) {
    return {};
}

// The state panel's picture and field take the object menu too.
std::vector<QWidget*> StateParts(QWidget* control) {
    auto* c = static_cast<ObjectStatePanel*>(control);
    std::vector<QWidget*> parts;
    // Either inner widget may be absent, and null entries are left out so callers can use the list
    // as it is. The widgets stay the panel's own.
    for (QWidget* inner : {static_cast<QWidget*>(c->image()), static_cast<QWidget*>(c->field())})
        if (inner) parts.push_back(inner);
    return parts;
}

// Build, show and wire of a row must agree on the widget class, because most casts are unchecked.
// Letters must be unique, since the lookup stops at the first match. The button row has no show
// function, so callers must test show for null.
const ControlWidgetRow kRows[] = {
    {.letter = u'P', .build = BuildText, .show = ShowText,
     .takesInput = ValueInput, .wire = WireClickable, .menuParts = NoParts},
    {.letter = u'Q', .build = BuildState, .show = ShowState,
     .takesInput = ValueInput, .wire = WireState, .menuParts = StateParts},
    {.letter = u'C', .build = BuildColourLamp, .show = ShowColourLamp,
     .takesInput = PlainInput, .wire = WireColourLamp, .menuParts = NoParts},
    {.letter = u'G', .build = BuildGauge, .show = ShowGauge,
     .takesInput = ValueInput, .wire = WireClickable, .menuParts = NoParts},
    {.letter = u'R', .build = BuildSlider, .show = ShowSlider,
     .takesInput = PlainInput, .wire = WireSlider, .menuParts = NoParts},
    {.letter = u'D', .build = BuildDimmer, .show = ShowDimmer,
     .takesInput = PlainInput, .wire = WireDimmer, .menuParts = NoParts},
    {.letter = u'X', .build = BuildRoomThermostat, .show = ShowThermostat,
     .takesInput = PlainInput, .wire = WireThermostat, .menuParts = NoParts},
    {.letter = u'Y', .build = BuildRadiator, .show = ShowThermostat,
     .takesInput = PlainInput, .wire = WireThermostat, .menuParts = NoParts},
    {.letter = u'J', .build = BuildShutter, .show = ShowShutter,
     .takesInput = PlainInput, .wire = WireShutter, .menuParts = NoParts},
    {.letter = u'B', .build = BuildButton,
     .takesInput = PlainInput, .wire = WireButton, .menuParts = NoParts},
    {.letter = u'I', .build = BuildPicture, .show = ShowPicture,
     .takesInput = PictureInput, .wire = WireClickable, .menuParts = NoParts},
};

} // namespace

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. An index past the last part yields
// 0 through number(), but a negative index is not caught there.
int ControlValues::whole(int i) const {
    return static_cast<int>(std::lround(number(i)));
}

// The span refers to a static table, so it stays valid for the whole run.
std::span<const ControlWidgetRow> ControlWidgetRows() {
    return kRows;
}

const ControlWidgetRow* ControlWidgetsOf(QChar letter) {
    for (const ControlWidgetRow& r : kRows)
        if (r.letter == letter) return &r;
    return nullptr;
}

BuiltControl BuildControl(QChar letter, const ControlSetup& s, QWidget* parent) {
    const ControlWidgetRow* row = ControlWidgetsOf(letter);
    const ControlKindFacts* kind = ControlKindFactsOf(letter);
    // The letter needs a row in both tables; if either lacks it, the result has a null widget,
    // which callers must check.
    if (!row || !kind) return {};
    BuiltControl built = row->build(*kind, s, parent);
    if (s.placing && (kind->placingTip == PlacingTip::Always || (kind->placingTip == PlacingTip::WhenHeaded && Headed(s))))
        built.widget->setToolTip(s.name);
    return built;
}
