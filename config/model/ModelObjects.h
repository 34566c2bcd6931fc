// The project's objects, devices, modules, interfaces, views, users and type
// entries.
#pragma once

#include "common/DeviceCodes.h"
#include "config/model/Cell.h"
#include "config/model/ModelRecords.h"
#include "config/model/StringList.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quintor {

class TPSObj;
class TDevice;
class TPSModul;

using PPSObj = Cell<TPSObj>;
using PDevice = Cell<TDevice>;
using PPSModul = Cell<TPSModul>;

// Counts the ordinal numbers in use, so the next free one is found without a scan.
class OrdNoRegistry {
public:
    void add(int v) { ++counts_[v]; ++total_; }
    void remove(int v) {
        auto it = counts_.find(v);
        if (it != counts_.end() && --it->second == 0)
            counts_.erase(it);
        --total_;
    }
    int highest() const { return counts_.empty() ? 0 : counts_.rbegin()->first; }
    int total() const { return total_; }

private:
    std::map<int, int> counts_;
    int total_ = 0;
};

// An object's ordinal number: reads and assigns like an int and keeps its
// model's registry up to date.
class OrdNumber {
public:
    OrdNumber() = default;
    OrdNumber(const OrdNumber&) = delete;
    OrdNumber& operator=(const OrdNumber&) = delete;
    ~OrdNumber() { detach(); }

    operator int() const { return value_; }
    OrdNumber& operator=(int v) {
        if (registry_) {
            registry_->remove(value_);
            registry_->add(v);
        }
        value_ = v;
        return *this;
    }

    void attach(std::shared_ptr<OrdNoRegistry> registry) {
        detach();
        registry_ = std::move(registry);
        if (registry_)
            registry_->add(value_);
    }
    void detach() {
        if (registry_)
            registry_->remove(value_);
        registry_.reset();
    }

private:
    int value_ = 0;
    std::shared_ptr<OrdNoRegistry> registry_;
};

// Run-on-event bits of an object's macro.
constexpr std::uint16_t ExecOnReceipt = 1;
constexpr std::uint16_t ExecOnChange = 2;
constexpr std::uint16_t ExecOnInput = 4;

// Internal-object codes.
constexpr std::uint8_t InternPresenceSwitch = 1;
constexpr std::uint8_t InternDisplay = 12;
constexpr std::uint8_t InternClock = 130;

// One project object: a device channel's state, a variable, a text, a button or a macro.
class TPSObj {
public:
    bool EditChanged = false;
    QString ObjNam;   // name used in macro lines (no blanks)
    QString ObjDescr;
    QString ObjTyp;
    QString StartVal;
    QString VoiceComand;
    QString MainObjStr;
    QString VUnit;
    QString TypeCode;
    QString RoomCode;
    QString Location;
    int ObjIdx = -1;
    PPSObj OwnP;
    PPSObj MainP;
    // 'U' on/off, 'N' numeric, 'S' text, 'B' button, 'M' macro; ' ' not set.
    QChar ObjArt = u' ';
    int Format = 0;
    QObject* VisuPointer = nullptr; // live control while a view is built; not owned
    int HdwTyp = 0;
    int HdwKind = 0;
    int ValCode = 0;
    int DevCode = 0;
    int HdwConfirm = 0;
    int InputMode = 0;
    OrdNumber OrdNo; // unique within the project
    int ObjUserID = 0;
    bool Used = true;
    bool NotActive = false;
    bool LPAktiv = false;
    bool Unvisible = false;
    bool Stretch = false;
    bool DoBeep = false;
    bool SendAssign = false;
    bool StatusCheck = false;
    bool History = false;
    bool Selected = false;
    bool VoiceControl = false;
    int Temp = 0;
    int VisuIdx = 0;
    int ViewIdx = 0;
    std::uint16_t ExecEvent = 0x8000;
    std::uint16_t ExecTime = 0;
    double minVal = 0.0;
    double maxVal = 999999999.0;
    double AllVal = 0.0;
    int BitInfos = 0;
    QChar VisuType = u' ';
    std::vector<TPlan> Plan;
    std::vector<TVisuForm> VisuForm;
    int Left = 0;
    int Top = 0;
    int Width = 64;
    int Height = 64;
    QString TypInfo;
    QString TypInfoB;
    QString SysVars;
    TextList AnwList;
    TextList VarList;
    std::unique_ptr<TextList> TimeTabList; // none until its first row
    TextList Note;
    TextList Groups;
    std::uint8_t InternObj = 0;
    int EditPgm = 0;
    PDevice DeviceP;
    QString ExtInfo;

    // The time table, created on first use.
    TextList& timeTable() {
        if (!TimeTabList)
            TimeTabList = std::make_unique<TextList>();
        return *TimeTabList;
    }
};

// One channel of a hardware module.
class TDevice {
public:
    int HdwTyp = 0;
    int AdrTyp = 0;
    int FormatMsg = 0;
    int FormatData = 0;
    QChar HdwDetail = QChar(0);
    QChar CreateSource = QChar(0);
    QString HdwPoss;
    QString DevNam; // key in DevList
    QString DevBez;
    QString Location;
    QString ZInfo;
    QString ValueType;
    QString MultiMode;
    QString ValueName;
    QString Method;
    int OrdNo = 0;
    int SysID = 0; // 2000 FHZ system, 6000 HomeMatic ...
    int BusTyp = 0;
    int TempDevListIdx = 0;
    QString TypeCode; // "GAUGE", "DIMTRACK", "TRACK", "SPECIAL" ...
    PPSObj ObjP;
    PPSModul ModulP;
    PDevice OwnP;
    TAdr Adr;
    QString HdwInterf;
    QString AdrS;
    QString AdrSOutput;
    QString IPAddr;
    std::uint16_t IPPort = 0;
    std::uint32_t DevID = 0;
    int DevCode = 0;
    std::vector<int> IData;
    int IDataCount = 0;
    QByteArray ExtPtr; // extra data block owned by the device; empty = none
    QString ExtHdwInfo;
    QString FunctionCode;
};

// One hardware module.
class TPSModul {
public:
    PPSModul ModulP; // its own cell
    QString Name;    // key in ModulList
    QString Bez;
    QString ModTyp;
    QString ResName;
    QString SerNo;
    std::uint16_t SysID = 0;
    std::uint16_t CntDev = 0;
    std::uint32_t ModID = 0;
    QString ModIDStr;
    QString EditPgm;
    std::uint16_t AktModus = 0;
    std::uint8_t AdrTyp = 0;
    std::uint8_t SyncInfo = 0;
    QString HdwInterf;
    QString IPAdr;
    QString AdrS;
    std::uint16_t IPPort = 0;
    QList<PDevice> DeviceList; // in channel order
    int ZInfo = 0;
    bool Reseted = false;
};

// FHZ interface kinds of THdwInterface::IType (the table of common/DeviceCodes.h).
constexpr int ITypeFHZ2000 = IfType::Fhz2000;
constexpr int ITypeFHZ1000 = IfType::Fhz1xxxPc;
constexpr int ITypeFHZ1300 = IfType::Fhz1300Wlan;

// One hardware interface or gateway.
class THdwInterface {
public:
    int SysID = 0;
    int IType = 0;
    QString Name;
    QString Descr;
    QString HdwAddr;
    QString SerNo;
    QString HdwVersion;
    QString SwVersion;
    QString IPAdr;
    std::uint16_t IPPort = 0;
    bool Connected = false;
};

// A list inside a view.
class TListViewInfo {
public:
    int Top = 0;
    int Left = 0;
    int Width = 530;
    int Height = 160;
    int ColCount = 2;
    int RowCount = 1;
    int RowHeight = 22;
    int FontSize = 10;
    int FontStyle = 0;
    TColor FontColor = clBlack;
    TColor BgColor = clWhite;
    QString FontName = QStringLiteral("Arial");
    QString Headlines;
    QString ColsWidth;
    TextList ObjectList;
};

enum class WindowState { Normal, Minimized, Maximized };

// One view of the visualisation.
class TViewInfo {
public:
    QString Name;
    QString BitmapNam; // background picture
    std::uint8_t StdDir = 0;
    std::uint8_t Mode = 0;
    int ObjCnt = 0;
    TColor BKColor = 0;
    std::unique_ptr<TListViewInfo> ListInfoViewP; // none when the view has no list
    int Top = 0;
    int Left = 0;
    int Width = 0;
    int Height = 0;
    WindowState WindowsState = WindowState::Normal;
};

// One user of the visualisation client.
class TUserData {
public:
    QString Username;
    QString Passw;
    QString Views; // view rights
};

// One device type of a device-type file.
class TModulType {
public:
    QString Filename;
    QString System;
    QString ModType;
    QString Descr;
    QString PictName;
    int ModulIdx = 0;
};

// Kinds of TStrObj::Art.
constexpr std::uint8_t ArtBuiltIn = 1;
constexpr std::uint8_t ArtUserDefined = 2;

// A text with a kind byte: the object of the type lists.
class TStrObj {
public:
    TStrObj() = default;
    TStrObj(QString text, std::uint8_t art) : s(std::move(text)), Art(art) {}
    QString s;
    std::uint8_t Art = 0;
};

} // namespace quintor
