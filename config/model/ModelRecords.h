// Value records of the project model: placements, fonts, panels,
// representations, bus addresses, table lines, catalogue entries.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>

namespace quintor {

// 32-bit colour: 0x00BBGGRR, or a system colour with high byte 0xFF. Kept as the
// signed value the files store.
using TColor = std::int32_t;

constexpr TColor colorFromBgr(std::uint32_t bgr) { return static_cast<TColor>(bgr); }
constexpr TColor clBlack = colorFromBgr(0x000000);
constexpr TColor clWhite = colorFromBgr(0xFFFFFF);
constexpr TColor clBlue = colorFromBgr(0xFF0000);
constexpr TColor clRed = colorFromBgr(0x0000FF);
constexpr TColor clAqua = colorFromBgr(0xFFFF00);
constexpr TColor clBtnFace = colorFromBgr(0xFF00000F);

// One placement of an object in a view.
struct TPlan {
    QString Name;     // the view's name
    QString VisuName; // the representation used there
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// StyleByte bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
struct TFontInfo {
    QString Name;
    int Size = 0;
    TColor Color = 0;
    std::uint8_t StyleByte = 0;
};

// Bevel indexes: 0 lowered, 1 none, 2 raised, 3 space.
struct TPanelInfo {
    TColor Color = 0;
    int BevelInnerIdx = 0;
    int BevelOuterIdx = 0;
    int BevelWidth = 0;
    int BorderWidth = 0;
    bool Border = false;
};

// One representation of an object.
struct TVisuForm {
    QString VisuName;
    QChar VisuType = u' ';
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    QPointer<QObject> VisuElement; // live control while a view is built; not owned
    int OutKindNumIdx = 0;
    int OutValIdx = 0;
    int GgeDir = 0;
    int ScreenInputKind = 0;
    int OutForm = 0;
    int PanelChars = 0;
    int PanelRows = 0;
    QString TypInfoB;
    TFontInfo FontHead;
    TFontInfo FontVal;
    TPanelInfo Panel;
    bool NoHeadline = false;
    bool Stretch = false;
    bool NoInput = false;
    bool AutoSize = false;
    TColor BarColor = 0;
    TColor BarColorHigh = 0;
    int BarColorSwitchVal = 0;
    bool NoValue = false;
};

// Bus address of a device.
struct TAdr {
    int LeitgNr = 0;
    int AAdr = 0;
    std::array<std::uint8_t, 4> Adr{};
};

// One line of the type table.
struct TTypStrRec {
    QString s;
    QString TypeCode;
};

// One line of the state-picture table.
struct TZustInfoRec {
    QString Typ;
    QString AccessKey;
    int ZArt = 0;
    int TypID = 0;
    std::uint32_t Typmaske = 0;
    QString ResName;
    QString BMPBez;
};

// One entry of the module catalogue.
struct TModuleRec {
    int Idx1 = 0;
    QString ModulTyp;
    QString ModulName;
    QString ModulBez;
    QString ResName;
    QString SelGroup;
    QString ModIDStr;
    QString ModNo;
    std::uint32_t ModID = 0;
    int CntDev = 0;
    int EditPgm = 0;
    int SpezDevCnt = 0;
    QString ExtDevInfo;
    QString ExtAddrInfo;
    QString ExtEditRows;
    std::uint16_t SysID = 0;
};

// Where the object editor opens.
struct TDefStart {
    std::uint8_t Page = 0;
    int Code = 0;
    int Zeile = 0;
    std::uint16_t GPos = 0;
    QString Msg;
    QChar Mode = u' ';
};

} // namespace quintor
