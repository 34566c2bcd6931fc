// What each display control kind of a view is, apart from its widgets, one row
// per letter: the element kind whose defaults it starts from and which of them,
// its page of the frame defaults dialog, and the habits of the view editor and
// the client. The project model, the view editor, the object editor and the
// client read it; the widgets of each kind are in controls/ControlWidgets.h.
#pragma once

#include <QChar>

#include <cstdint>
#include <span>

// What a click on a control does in a client's view.
enum class ControlClick { None, Panel, Picture, Value, Button, Heating, ColourWindow };

enum class PlacingTip { Always, WhenHeaded, Never };

// The settings of an element kind's defaults that a kind keeps (the frame
// defaults dialog) and copies into a representation (a new representation of
// the model, a first placement of the view editor). Without DefaultsPanel a
// kind copies the head font only.
enum KindDefaults : unsigned {
    DefaultsPanel = 1,    // panel, border and both fonts (a button: the head font only)
    DefaultsHeadline = 2, // no headline
    DefaultsValue = 4,    // no value
    DefaultsStretch = 8,  // scale, humidity or valve position
    DefaultsBarColor = 16, // the bar colour, the value's background
};

// The settings the frame defaults dialog offers on a kind's page.
struct FramePage {
    bool valueColor = true;  // the value's background colour
    bool headline = true;    // "ohne Überschrift"
    bool value = false;      // the value check
    bool scale = false;      // the scale check
    bool panel = true;       // the panel's look (else the button's colour)
    const char* valueText = nullptr;         // the value check's own text
    const char* scaleText = nullptr;         // the scale check's own text
    const char* radiatorScaleText = nullptr; // ... on the radiator's page
};

struct ControlKindFacts {
    QChar letter;
    const char* what;

    // Defaults and frames.
    QChar defaultsLetter = u' ';  // the element kind whose defaults it copies; ' ' none
    unsigned defaults = 0;        // KindDefaults
    int frameKind = -1;           // page of the frame defaults dialog; -1 none
    int radiatorFrameKind = -1;   // the page for a radiator's object; -1: frameKind
    FramePage framePage;
    // A new representation of the model: its output form (0: as reset) and the
    // least default size of the kind, raised in the defaults themselves.
    int newOutForm = 0;
    int leastDefaultWidth = 0;
    int leastDefaultHeight = 0;

    // The view editor and the object editor.
    bool valueForm = false;       // the representation chooses how the value shows
    bool keepsPictureText = false; // the representation keeps its own picture text
    PlacingTip placingTip = PlacingTip::Always; // the editor's tip with the object's name
    bool placingShowsHidden = true; // the editor shows it for an invisible object when asked to
    bool editsOnDoubleClick = true; // a double click in the editor opens the object editor

    // Both programs.
    bool widensEmptyRange = false; // a maximum not above the minimum becomes minimum + 1 first
    // The client's look without a representation (stored BGR colour).
    std::int32_t defaultValueColor = 0;
    int defaultBorderWidth = 2;

    // The client's views.
    bool clientTip = true; // the tip shows the object's description
    // For objects other than values, states and texts only whether it is visible.
    bool showsVisibilityOnly = false;
    ControlClick click = ControlClick::None;
    bool handCursor = true; // the hand pointer over a control that takes input
    // A right click offers the object's time table ("Zeittabelle") when the
    // object keeps one.
    bool timeTableMenu = true;
};

std::span<const ControlKindFacts> ControlKindFactsTable();
// The row of a control letter; null for none.
const ControlKindFacts* ControlKindFactsOf(QChar letter);
// The letter of a frame defaults page (the radiator's page shares the room
// thermostat's); null for none.
QChar FrameKindLetter(int frameKind);
// The frame defaults page of a row for an object with the device code; -1 none.
int FrameKindOf(const ControlKindFacts& row, int devCode);
// The element kind whose defaults a first placement copies ('C' -> 'Q', 'Y' -> 'X');
// ' ' for a picture, which takes none.
QChar DefaultsLetter(QChar controlLetter);
// The settings of the element kind's defaults the letter copies (KindDefaults);
// 0 for a letter without a row.
unsigned CopiedDefaults(QChar controlLetter);
// The letters the editing commands work on.
bool IsViewControlLetter(QChar letter);
