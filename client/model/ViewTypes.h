// What the client knows of an object's places and layouts in the views and of a
// view's list grid, as the engine's object definitions give them.
#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <vector>

namespace lumara {

// A place of an object in one view.
struct TObjView {
    QString Name;     // the view's name; entry 0 belongs to the all-objects view
    QString VisuName; // the layout's name
    int Left = 0, Top = 0, Width = 10, Height = 10;
    QChar ActVisuType = u' '; // the letter of the control built for this place
};

struct TPanelLook {
    std::int32_t Color = static_cast<std::int32_t>(0xFF00000F); // clBtnFace
    int BevelInnerIdx = 1, BevelOuterIdx = 2, BevelWidth = 1, BorderWidth = 0;
    bool Border = false;
};

struct TFontLook {
    QString Name = QStringLiteral("Arial");
    int Size = 8;
    std::int32_t Color = 0;
    std::uint8_t StyleByte = 0;
};

// A layout ("representation") of an object.
struct TVisuForm {
    QString VisuName;
    QChar VisuType = u'I';
    int ScreenInputKind = 1, OutKindNumIdx = 1, OutValIdx = 1;
    int OutForm = 0, GgeDir = 0, PanelChars = 0, PanelRows = 0, BarColorSwitchVal = 0;
    std::int32_t BarColor = 0xFF0000, BarColorHigh = 255;
    QString TypInfoB;
    TFontLook FontHead, FontVal;
    TPanelLook Panel;
    bool NoHeadline = false, Stretch = false, NoInput = false, NoValue = false;
};

// One row of a list grid: the engine index of its object and the value parts shown.
struct TObjectRec {
    int ObjIdx = 0;
    int VarCount = 0;
    std::vector<int> Vars;
};

struct TListInfoView {
    int Top = 0, Left = 0, Width = 200, Height = 160;
    int ColCount = 2, RowCount = 2, RowHeight = 18;
    int FontSize = 8;
    std::int32_t FontColor = 0;
    std::uint8_t FontStyle = 0;
    std::int32_t BgColor = 0xFFFFFF;
    QString FontName = QStringLiteral("Arial");
    QString Headlines;
    std::vector<int> ColsWidths;
    int ObjCount = 0;
    std::vector<TObjectRec> ObjectList;
};

} // namespace lumara
