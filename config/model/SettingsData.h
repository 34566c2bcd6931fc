// Project options, program settings and e-mail settings.
#pragma once

#include <QString>

#include <array>

namespace quintor {

// Project-wide options (stored in the project file, partly in the settings store).
struct TProjectData {
    bool AnzSA = false;
    bool AnzSU = false;
    bool SysLog = false;
    bool DebugOn = false;
    bool UseSQLiteHist = false;
    int HistoryLevel = 0;
    QString SabotageMacro;
    QString LowBatMacro;
    QString ComErrMacro;
    QString GeneralErrMacro;
    QString HistoryLevelObj;
    QString SysLogSwitch;
    QString MainSwitchHeating;
    QString MainSwitchCooling;
    QString SQLiteIPAddr;
};

// The program settings. Defaults are those the program starts with before the
// settings store is read.
struct TEinstData {
    QString SysLibBMP;
    QString SysLibDAT;
    QString PaintPath;
    QString ProjPassw;
    QString HeatProfs;
    QString CentPathHistory;
    QString CentPathWritefile;
    QString CentTypeName;
    QString VPNToken;
    QString VPNSubdomain;
    QString VPNServer;
    QString Feiertage;
    QString FreieTage;
    QString AlarmMailAddr;
    QString AlarmObj;
    QString SMSCode;
    // Addresses and the COM port: 8-bit texts in the files, held as texts here.
    QString IPCentr;
    QString IPDravx;
    QString IPAdrOwn;
    QString ComPort;
    QString SaveCentrIP;
    int PortDravx = 2110;
    int PortOwn = 3101;
    int CentTypeIdx = 0;
    int CentTypeCount = 0;
    int GridSize = 0;
    bool DravxInCent = true;
    bool OtherExecIP = false;
    bool HardwareDisabled = false;
    bool Autostart = false;
    bool AutoSave = false;
    bool ShowUnused = false;
    bool DelObjTTPC = false;
    bool DelMacTTPC = false;
    bool DelPSiTTPC = false;
    bool SaveExeFile = false;
    bool SaveSPGOnCent = false;
    bool ShowHint = false;
    bool ExternHdw = false;
    bool MainVorne = false;
    bool MenMakroMan = false;
    bool IOLog = false;
    bool ShowPassw = false;
    bool ProjectModeFlag = false; // read and set through ProjectMode only
    bool NoHdwRequest = false;
    bool ShowUnvisibleObjInLayout = false;
    bool DeactivateBidCos = false;
    bool AutoLoad = false;
    int AktFontSize = 0;
    QString AktFont;
    int AktFontColor = 0;
    int EditWinLeft = -1;
    int EditWinTop = -1;
    int EditWinHeight = -1;
    int EditWinWidth = -1;
    int ObjWinLeft = -1;
    int ObjWinTop = -1;
    int ObjWinHeight = -1;
    int ObjWinWidth = -1;
    int InfoWinTop = -1;
    int InfoWinLeft = -1;
    int InfoWinHeight = -1;
    int InfoWinWidth = -1;
    int MainWinTop = -1;
    int MainWinLeft = -1;
    int AutoSaveMinutes = 0;
    int SaveFilesCount = 0;
    int VisuScreenX = 0;
    int RequestLimitStart = 0;
    int VisuScreenY = 0;
    std::array<QString, 4> PW;    // security level passwords, at most 10 characters each
    std::array<int, 4> PWCode{};  // lock masks of the security levels
    double OrvdMaxTemp = 0.0;
    double OrvdMinTemp = 0.0;
    int OrvdmaxManTempDuration = 0;
    QString AppUserPassw;
};

// Longest security level password.
constexpr int SecurityPasswordMaxLength = 10;

struct TMailData {
    QString RASConnectName;
    QString UserName;
    QString Password;
    QString SMTPKonto;
    QString SMTPPassw;
    QString POP3Server;
    QString SMTPServer;
    QString MyMailAdress;
    int ConnectMode = 0;
    int POPServerPort = 0;
    int SMTPServerPort = 0;
    int SSLIdx = 0;
    QString CheckSendAdr;
    QString CheckSubject;
    bool Schedule = false;
    bool Authenticate = false;
    bool SMTPSameAsPOP3 = false;
    int Tage = 0;
    int RCVMinIntervall = 0;
    int TimeOutCon = 0;
    double RcvStartZeit = 0.0; // TDateTime: days since 30 Dec 1899
    double RcvEndzeit = 0.0;
};

} // namespace quintor
