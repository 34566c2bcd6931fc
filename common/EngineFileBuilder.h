#pragma once
// Writes engine files: the compiled project that the engine loads, plain or
// with its lines scrambled.
//
// A Project holds what the file carries: settings, variables, objects with
// their byte code, blocks and devices, modules, the small tables and the
// sections other readers take (views, presence simulation, macro times, sun,
// mail account). writeEngineFile() lays it out in the engine's line format;
// EngineFileWriter writes single sections and lines for callers that lay out
// a file themselves.
//
// Texts are Windows-1252 bytes. A text that the format cannot carry (a line
// break, or the character that ends its value) is refused with
// std::invalid_argument naming the field, so a written file always reads back
// as it was meant.
//
// Engine files hold secrets (user passwords, the SMS code, the VPN token):
// saveEngineFile() creates them owner-only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace enginefile {

enum class ValueType : std::uint8_t {
    Bool = 1,
    ListItem = 2,
    Int = 3,
    Double = 4,
    Text = 5,
    Time = 6,
    Date = 7,
    DateTime = 8
};

// Weekday bits: Sunday 64, Monday 32 ... Saturday 1.
inline constexpr int kEveryDay = 127;
inline constexpr int kWorkdays = 62;
// Time values that stand for today's sunrise and sunset.
inline constexpr int kSunrise = 90001;
inline constexpr int kSunset = 90002;

struct Variable {
    std::string name;                // NA=
    int owner = -1;                  // OI=: index of the owning object, -1 none
    bool objectValue = false;        // VS= bit 0: the owner's value variable
    int flags = 0;                   // VS=: further flag bits
    ValueType type = ValueType::Int; // VT=
    int decimals = 0;                // NK=: decimals of a double in texts
    int typeIndex = -1;              // YI=: index into the types
    // SV=: the start value as text ("12", "21.5", "hello", "07:30:00",
    // "24.12.2024"); a boolean always starts false.
    std::string startValue;
    std::string datapoint; // VY=
};

struct TimeTableEntry {
    std::string value; // the value as text, read by the object's value type
    int weekdays = kEveryDay;
    int time = 0;     // seconds of the day, or kSunrise / kSunset
    int duration = 0; // seconds until the previous value returns; 0 never
};

struct Device {
    std::string address;               // AD=
    std::string outputAddress;         // ADO=
    std::string md;                    // MD=
    std::optional<int> interfaceIndex; // II=
    std::optional<int> ip;             // IP=
    char at = 0;                       // AT=
    std::optional<int> hd;             // HD=
    std::optional<int> nd;             // ND=
    std::string datapoint;             // VK= (datapoint, or datapoint=qualifier)
    std::optional<int> interfaceKind;  // SY=
    std::optional<int> deviceType;     // DI=
    std::optional<int> bt;             // BT=
    std::string extra;                 // EI=: ';' list read by the object's device code
    std::optional<int> amountPerCount; // ID1=
    std::string climate;               // EH=: heat object;profile;cool object;profile
};

struct Object {
    std::string name;             // NA=
    std::string description;      // OD=
    char kind = 0;                // OK=: kind letter (0: none written)
    int valueVar = -1;            // IV=
    int changeTimeVar = -1;       // IC=
    std::optional<int> linkCount; // DYNCONC=
    std::string listText;         // TI=
    std::string si, vm;           // SI=, VM=
    std::string unit, lo, tc;     // VU=, LO=, TC=
    std::string rc;               // RC= ("R=" is put in front when missing)
    std::optional<int> decimals, in, exec, timerBits, on, ui, hc, min, max, ht, hk, oc, deviceCode, bi, tv;
    std::optional<double> av;
    std::optional<bool> as, visible, sa, sq, vc, be, history; // AS=, VI=, SA=, SQ=, VC=, BE=, HI=
    std::vector<int> setValues;                               // SC= and SV=: variable indices
    std::vector<std::uint8_t> code;                           // &CODE: the program's byte code
    std::vector<std::string> groups;                          // &G
    std::vector<TimeTableEntry> timeTable;                    // &TT
    std::vector<std::string> places;                          // &PL lines
    std::vector<std::string> visuals;                         // &VI lines
    std::vector<std::vector<int>> setPoints;                  // &SI lines, up to 8 values each
    std::vector<Device> devices;                              // &DEV blocks
};

struct Module {
    std::string name;            // @MOD=
    std::string mkn;             // MKN= (32 characters at most)
    std::optional<int> msy;      // MSY=
    std::optional<int> moduleId; // MOI=
    std::vector<int> objects;    // MDC= and MOB=
    std::string address;         // IPA= (16 characters at most)
    std::string port;            // IPP= (5 characters at most)
};

struct Interface {
    std::string name;
    int type = 10;       // 10 device central; below 50 registered with "init"
    std::string address; // 31 characters at most
    int port = 0;
    int kind = 0;
    std::string extra;
};

struct Config {
    std::string centralAddress, ownAddress; // HDWIP=
    std::optional<int> ownRpcPort;
    std::vector<Interface> interfaces;                   // HIC=, HIF=
    std::string groups;                                  // GROUPS=
    std::optional<double> ccMaxT, ccMinT;                // CCMAXT=, CCMINT=
    std::optional<int> ccManTdMinutes;                   // CCMANTD=
    std::vector<std::pair<double, double>> heatProfiles; // HEATPR=, up to 7
    std::string version;                                 // VER=
    std::string smsCode, vpnToken, vpnSubdomain, vpnServer, appSignOn;
    bool historyToService = false;             // SQLHIST=1
    std::string historyHost;                   // SQLADDR=
    std::string historyFolder, writeFolder;    // PFHIST=, PFWRITE=
    std::string publicHolidays, freeDays;      // PUBHOLIS=, FREEDAYS=
    std::string alarmMailAddress, alarmObject; // ALARMMAILADDR=, ALARMOBJ=
    std::optional<int> noHdwRequest, limStart; // NOHDWREQ=, LIMSTART=
    bool saveValues = false;                   // SAVEVAL=1
    std::vector<std::string> users;            // User= lines, the text after "User="
    bool noCentralRegistration = false;        // NOHOMEMATIC
};

// The special objects and log switches of @INIT (object indices).
struct Init {
    std::optional<int> presenceSwitch, sabotageAlarm, lowBatteryAlarm, commErrorAlarm, generalErrorAlarm;
    std::optional<int> historyLevelObject, heatingSeason, coolingSeason, sysLogObject;
    std::optional<int> historyLevel; // HIST=
    bool sysLog = false;             // SYSLOG=1
    std::optional<int> fivio;        // FIVIO=
};

struct TypeEntry {
    std::string name;
    std::string attributes; // list items and "MAX=", ';'-separated, e.g. "L;1Z:aus;2Z:an"
};

struct ValueKey {
    char kind = 'I'; // 'B' boolean, 'F' double, 'I' integer, 'S' text
    std::string key;
    std::string alias;
};

struct PresenceEntry {
    int weekdays = kEveryDay;
    int timeFrom = 0;
    int timeTo = -1;
    int object = -1;
    std::string value;
    int durationFrom = 0;
    int durationTo = -1;
};

struct MacroTime {
    int weekdays = kEveryDay;
    int time = 0;
    int object = -1;
};

struct Sun {
    double longitude = 10.0;
    double latitude = 50.0;
    int riseCorrection = 0, setCorrection = 0;                            // minutes
    int riseEarliest = 0, riseLatest = 0, setEarliest = 0, setLatest = 0; // seconds of the day, 0 none
};

struct Project {
    std::string versionLine = "V3.70"; // fifth character '1': absolute IF jump targets
    Config config;
    Init init;
    std::vector<TypeEntry> types;
    std::vector<ValueKey> valueKeys;
    std::vector<std::string> views; // @VIEWS lines
    std::vector<Variable> variables;
    std::vector<Object> objects;
    std::vector<Module> modules;
    std::vector<PresenceEntry> presence;
    std::vector<MacroTime> macroTimes;
    std::optional<Sun> sun;
    std::vector<std::string> mailAccount; // @CDATB lines between "&MD" and "&END"
};

struct WriteOptions {
    // 0 writes a plain file; 1 to 223 scramble every line after the header.
    unsigned char scrambleKey = 0;
    char filler1 = 'x', filler2 = 'y'; // the header's characters around the key
    bool crlf = true;                  // line ends: "\r\n" or "\n"
};

// A version line for the jump-target kind the program code was assembled with.
std::string versionLineFor(bool absoluteJumpTargets, std::string_view rest = {});

// Lines of an engine file in order, scrambled as asked.
class EngineFileWriter {
public:
    explicit EngineFileWriter(const WriteOptions& options = {});
    // The first line; must come first.
    void version(std::string_view line);
    // "@NAME" or "@NAME=value".
    void section(std::string_view name, std::string_view value = {});
    void section(std::string_view name, long long number);
    // "KEY" + value, checked for line breaks and the character that ends it (0: none).
    void key(std::string_view key, std::string_view value, char end = ';');
    void key(std::string_view key, long long number);
    void key(std::string_view key, double number);
    // A line as it stands: it must be no section or block header and at least two characters long.
    void line(std::string_view text);
    // A header or marker line of a block or section ("&CODE=3", "&MD").
    void marker(std::string_view text);
    const std::string& text() const { return out_; }

private:
    void put(std::string text);
    WriteOptions options_;
    std::string out_;
    bool started_ = false;
};

// The whole project as an engine file.
std::string writeEngineFile(const Project& project, const WriteOptions& options = {});

// An add-on file: variables (constants "#<number>" and named ones) before the
// objects; each object replaces the loaded object of its name from the add-on
// slot marker on.
struct AddOnObject {
    std::string name;
    int linkCount = 0;             // DYNCONC=: the add-on constants it uses
    std::vector<std::string> keys; // further key lines as they stand ("OD=Flur")
    // &CODE: the new code; none writes no block.
    std::optional<std::vector<std::uint8_t>> code;
    // &LINKLIST: "V,<owner>,<variable>,<offset>", "K,<number>,<offset>", "O,-,<object>,<offset>".
    std::vector<std::string> links;
};

struct AddOnFile {
    std::string version = "V3.70 Add-on"; // the version line
    std::vector<Variable> variables;      // NA=, VT=, NK= (doubles), SV= (not for booleans)
    std::vector<AddOnObject> objects;
};

std::string writeAddOnFile(const AddOnFile& file, const WriteOptions& options = {});

// Writes the file through a temporary file in the same folder that is
// renamed over the target, owner-only. False (error set, old file intact) on failure.
bool saveEngineFile(const std::string& path, const Project& project, const WriteOptions& options = {},
                    std::string* error = nullptr);

// A double in the file's number form ('.' as decimal separator, no exponent).
std::string numberText(double value);

} // namespace enginefile
