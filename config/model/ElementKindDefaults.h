// The values a new representation starts with, per element kind letter.
#pragma once

#include "config/model/ModelRecords.h"

#include <QChar>
#include <QString>

#include <array>

namespace quintor {

struct ElementKindDefault {
    QChar Kind;
    TPanelInfo Panel;     // for 'B' only its Color (the button colour) is kept
    TFontInfo FontHead;   // for 'B' the button's only font
    TFontInfo FontVal;
    int Width = 0;
    int Height = 0;
    bool NoHeadline = false;
    bool NoValue = false;
    bool Stretch = false;
    TColor BarColor = 0;
};

// P output panel, Q object state panel, G gauge, R slider, D dimmer,
// J shutter panel, X room thermostat, B button.
class TElementKindDefaults {
public:
    static constexpr char Kinds[] = "PQGRDJXB";
    static constexpr int KindCount = 8;

    TElementKindDefaults() { reset(); }

    // The program's initial values.
    void reset();

    // The defaults of a kind letter; nullptr for any other letter.
    ElementKindDefault* of(QChar kind);
    const ElementKindDefault* of(QChar kind) const;

    ElementKindDefault& at(int i) { return kinds_[static_cast<size_t>(i)]; }
    const ElementKindDefault& at(int i) const { return kinds_[static_cast<size_t>(i)]; }

private:
    std::array<ElementKindDefault, KindCount> kinds_;
};

} // namespace quintor
