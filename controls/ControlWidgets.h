// The widgets of each display control kind of a view, one row per letter: the
// builder that makes the control from plain values of the object and its
// representation, what it shows, its input rule and wiring. What a kind is apart
// from its widgets (defaults, frame page, the programs' habits) is in
// controls/viewrules/ControlKindFacts.h. The view editor, the client's views and
// the object editor's visualisation page read both.
#pragma once

#include "controls/PanelBase.h"
#include "controls/viewrules/ControlKindFacts.h"

#include <QChar>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class ImageWidget;

// The panel look of a representation.
struct ControlLook {
    std::int32_t color = 0;
    int bevelInnerIdx = 0;
    int bevelOuterIdx = 0;
    int bevelWidth = 0;
    int borderWidth = 0;
    bool border = false;
    FontSpec head;
    FontSpec value;
};

// The representation's settings a control takes.
struct ControlForm {
    ControlLook look;
    bool noHeadline = false;
    bool noValue = false;
    bool stretch = false; // scale, humidity, stretched picture
    int panelChars = 0;
    int panelRows = 0;
    int gaugeDir = 0;
    int outValIdx = 0; // gauge value: 1 plain, 2 percent
    std::int32_t barColor = 0;
};

// A representation record of either program (the same fields) as the controls
// take it; fontOf converts the record's fonts.
template <class Record, class FontOf>
ControlForm ControlFormOf(const Record& r, FontOf fontOf) {
    ControlForm f;
    f.look.color = r.Panel.Color;
    f.look.bevelInnerIdx = r.Panel.BevelInnerIdx;
    f.look.bevelOuterIdx = r.Panel.BevelOuterIdx;
    f.look.bevelWidth = r.Panel.BevelWidth;
    f.look.borderWidth = r.Panel.BorderWidth;
    f.look.border = r.Panel.Border;
    f.look.head = fontOf(r.FontHead);
    f.look.value = fontOf(r.FontVal);
    f.noHeadline = r.NoHeadline;
    f.noValue = r.NoValue;
    f.stretch = r.Stretch;
    f.panelChars = r.PanelChars;
    f.panelRows = r.PanelRows;
    f.gaugeDir = r.GgeDir;
    f.outValIdx = r.OutValIdx;
    f.barColor = r.BarColor;
    return f;
}

// Everything a builder reads. The programs differ in a few facts, kept here as
// fields rather than in switches of their own.
struct ControlSetup {
    // The view editor builds for placing: the inputs off, the control at rest, its
    // tip naming the object.
    bool placing = false;
    // Placed at once; without bounds the caller places the control and then runs
    // BuiltControl::placed.
    std::optional<QRect> bounds;
    // Without a form (the client's all-objects view) the row's default look applies.
    std::optional<ControlForm> form;
    QString descr, name, typInfo, typInfoB, bitmapDir;
    int objIdx = 0;
    int devCode = 0;
    int valCode = 0;
    int format = 0; // decimals
    double minVal = 0;
    double maxVal = 0;
    QChar decimalSep = u',';
    // The editor rounds the range half to even (as its stored values were computed),
    // the client half away from zero.
    bool roundHalfEven = false;
    // A text frame's value shown at once (null: none).
    QString bottomText;
    // The picture control (the editor's marks itself) and how its picture loads.
    std::function<ImageWidget*(QWidget*)> makePicture;
    std::function<void(ImageWidget&)> loadPicture;
};

// The object's own facts in a setup (both programs' object records name them alike).
template <class Object> void SetObjectFacts(ControlSetup& s, const Object& obj) {
    s.descr = obj.ObjDescr;
    s.name = obj.ObjNam;
    s.typInfo = obj.TypInfo;
    s.typInfoB = obj.TypInfoB;
    s.objIdx = obj.ObjIdx;
    s.devCode = obj.DevCode;
    s.valCode = obj.ValCode;
    s.format = obj.Format;
    s.minVal = obj.minVal;
    s.maxVal = obj.maxVal;
}

struct BuiltControl {
    QWidget* widget = nullptr;
    // The setup that waits until the control has its place (empty: none).
    std::function<void()> placed;
    // The face colour a placed button took for a representation without one.
    std::optional<std::int32_t> defaultedFace;
};

// An object's values as a view shows them on its control.
struct ControlValues {
    std::vector<double> parts;  // each value part as a number
    bool firstPartState = false; // part 0 is the device's on/off state (dimmers)
    QString text;               // the value as text (text frames)
    int devCode = 0;
    bool visible = true;
    std::function<void()> place;       // moves the control to its place
    std::function<void()> loadPicture; // the state picture of the value
    // A gauge's bar colour switching at a value (none: the bar keeps its colour).
    struct BarColors {
        std::int32_t low = 0, high = 0;
        double switchAt = 0;
    };
    std::optional<BarColors> barColors;

    double number(int i) const { return i < static_cast<int>(parts.size()) ? parts[static_cast<std::size_t>(i)] : 0; }
    int whole(int i) const;
};

// What decides whether a control of a client's view takes input.
struct ControlInputFacts {
    bool inputOK = false;       // the view takes input at all
    bool hasLayout = false;
    bool layoutNoInput = false;
    bool objectNoInput = false; // the object's own no-input bit
    int devCode = 0;
};

// A user's change on a control, in the form the object takes it.
struct ControlReport {
    std::optional<double> value;               // the whole value (sliders, plain dimmers)
    std::vector<std::pair<int, int>> parts;    // parts stored as they stand: index, value
    std::optional<std::pair<int, int>> levels; // a shutter's level and slats
};

// How a client's view wires a control's input.
struct ControlWiring {
    bool allowed = false;
    int devCode = 0;
    std::function<void()> click;                      // the control's own click report
    std::function<void(const ControlReport&)> report; // a user's change
};

struct ControlWidgetRow {
    QChar letter;
    // Builds the control for placing (the view editor) or showing (the client).
    BuiltControl (*build)(const ControlKindFacts& kind, const ControlSetup& s, QWidget* parent) = nullptr;
    // Shows an object's values (null: the control shows none).
    void (*show)(QWidget* control, const ControlValues& v) = nullptr;
    // Whether the control takes input in a client's view, and its wiring there.
    bool (*takesInput)(const ControlInputFacts& f) = nullptr;
    void (*wire)(QWidget* control, const ControlWiring& w) = nullptr;
    // Inner widgets that take the object menu as the control does.
    std::vector<QWidget*> (*menuParts)(QWidget* control) = nullptr;
};

std::span<const ControlWidgetRow> ControlWidgetRows();
// The widget row of a control letter; null for none.
const ControlWidgetRow* ControlWidgetsOf(QChar letter);
// Builds the control of the letter; a null widget for a letter without a row.
BuiltControl BuildControl(QChar letter, const ControlSetup& s, QWidget* parent);
