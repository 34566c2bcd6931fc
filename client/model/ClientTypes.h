// The client's own model of what the engine sends: objects with their value parts,
// views, users and saved connections. Filled from the engine's texts only.
#pragma once

#include "client/model/ViewTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace lumara {

enum class TValueType : std::uint8_t {
    None,
    TypeBool,
    TypeUser,
    TypeInt,
    TypeDouble,
    TypeString,
    TypeTime,
    TypeDate,
    TypeDateTime
};

// One value: the text and one number slot read by the part's type.
struct TValue {
    QString asString;
    int asInt = 0; // also the state index of a user-type value (asUser)
    double asDouble = 0;
    bool asBool = false;
    QDateTime asTime;
};

struct TValData {
    TValueType OrgType = TValueType::None;
    TValueType ExecType = TValueType::None;
    QString TypInfo; // list-cell state labels "@<n>Z:<label>"
    TValue Value;
};

struct TPSObj {
    int ObjIdx = 0;
    int ObjIdxMain = 0;
    bool NewValue = false;
    // On the main window's list of objects the next update tick paints (its state
    // mark too); set and cleared there alone.
    bool Refresh = false;
    bool RefreshState = false;
    bool IsInList = false;
    std::vector<TValData> ValDataList;
    QString ObjNam, ObjDescr, VoiceComand, OUnit;
    QChar ObjKind = u'U';
    TValueType ValType = TValueType::None;
    std::uint8_t Format = 0;
    std::uint16_t HdwTyp = 0, DevCode = 0, ValCode = 0;
    bool Unvisible = false;
    bool DoBeep = false;
    bool VoiceControl = false;
    double minVal = 0;
    double maxVal = 999999999;
    double AllVal = 0;
    QString TypInfo;  // state catalogue: "<n>Z:<label>" entries separated by ';'
    QString TypInfoB; // state pictures
    bool ExChange = false;
    int DevState = 0;
    int BitInfos = 0;
    std::vector<TObjView> Views;    // entry 0: the all-objects view
    std::vector<TVisuForm> VisuForm; // the layouts the views use
};

// One entry of the view list.
struct TViewInfo {
    static constexpr const char* kAllObjectsName = "*ALL1";
    QString Name;
    QString BitmapNam;
    std::uint8_t StdDir = 0;
    std::uint8_t Mode = 0; // 8: the all-objects view
    int ObjCnt = 0;
    int BKColor = 0xFFFFFF; // BGR
    int Top = 30, Left = 30, Width = 610, Height = 450;
    bool Loaded = false;
    bool Active = false;
    bool InputOK = false;
    std::shared_ptr<TListInfoView> ListInfoView; // null: the view has no list grid
};

// One user of the engine's user table. The client never holds a password: the
// engine checks it (sign-on check with a proof over its challenge).
struct TUsers {
    QString Name;
    QString Views; // "&<view>:<0|1>" entries run together
    bool InputOK = false;
};

struct TConObj {
    QString URL;
};

struct TConfig {
    QString DirBMP;
    QString IPAdrCent, IPAdrOwn, StartView;
    int IPPortCent = 2110, IPPortOwn = 3100;
    int AutoTop = 10, AutoLeft = 10, AutoWidth = 640, AutoHeight = 480;
    bool AutoConnect = false, ShowAll = false, OpenFullScreen = false, FullScreenNoCursor = false;
    bool ViewOnTop = false, OnlyOneWin = false, DeactivateHints = false, CheckAliveConnection = true;
    bool NoBitmapLock = false, DisableSpeech = false, ShowAllObjects = false, ConListEnabled = false;
    bool MainActDblClick = false;
};

// Saved connections in their list order: name and object.
struct TConnectionEntry {
    QString Name;
    std::unique_ptr<TConObj> Object; // null for a connection written without URL
};

} // namespace lumara
