/*
 * Turns one configuration line at a time into engine settings. ReadConfigLine walks a table of
 * keys in its fixed order, and the row whose value is found hands that value to a small reader,
 * which stores it in the engine's global settings, in IfTable or in the file context. User lines
 * and one bare flag word are tried only after the table has found nothing. Two orders matter in a
 * file: the interface count must precede the interfaces, and the user count must precede the
 * users.
 */
#include "engine/core/file/ConfigSection.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/EngineConfig.h"
#include "engine/core/logs/History.h"
#include "engine/core/schedule/Holidays.h"
#include "common/NumberText.h"
#include "engine/core/Tables.h"
#include "common/TextUtils.h"

namespace {

// The fixed address fields hold 31 characters, the folders 254.
constexpr size_t kAddressLength = 31;
constexpr size_t kFolderLength = 254;

// Text shorter than maxLen comes back whole; starting at 0 keeps substr from throwing on an empty
// text.
std::string Cut(const std::string& text, size_t maxLen) {
    return text.substr(0, maxLen);
}

void ReadHardwareAddresses(const std::string& value) {
    CentralAddress = Cut(StrField(value, 1, ';'), kAddressLength);
    OwnAddress = Cut(StrField(value, 2, ';'), kAddressLength);
    OwnRpcPort = StringToInt(StrField(value, 3, ';'));
}

// Empties the table before sizing it, so a repeated HIC=, even one from an add-on file, discards
// the interfaces read so far. The number of slots is what the budget returns for the requested
// count, not the count itself.
void SizeInterfaceTable(TEngineFileContext& ctx, const std::string& value) {
    IfTable.clear();
    IfTable.resize(
        static_cast<size_t>(ctx.Budget.Take(StringToInt(value), sizeof(std::unique_ptr<TRtInterface>))));
}

void ReadInterface(const std::string& value, ConfigSource source) {
    const int slot = StringToInt(StrField(value, 1, ';'));
    // The slot must lie inside the table HIC= has sized. A HIF= line ahead of HIC= is lost either
    // way: it is skipped here, or cleared with the old table.
    if (slot < 0 || slot >= IfCount()) return;
    auto iface = std::make_unique<TRtInterface>();
    iface->Name = StrField(value, 2, ';');
    iface->Type = StringToInt(StrField(value, 3, ';'));
    iface->Address = Cut(StrField(value, 4, ';'), kAddressLength);
    iface->Port = StringToInt(StrField(value, 5, ';'));
    iface->Kind = StringToInt(StrField(value, 6, ';'));
    if (source == ConfigSource::EngineFile) iface->ExtraText = StrField(value, 7, ';');
    if (iface->Type < 50) ++CentralIfCount;
    // The finished record replaces whatever the slot held; nothing of a former record is merged
    // into it.
    IfTable[slot] = std::move(iface);
}

// Commas become dots before the split, so "21,5/23;20/22" gives profile 0 the pair 21.5 and 23 and
// profile 1 the pair 20 and 22. Every profile is assigned on each call, so a short list does not
// keep earlier values at its end.
void ReadHeatProfiles(const std::string& value) {
    const std::string text = StrReplaceChar(value, ',', '.');
    for (int k = 0; k < static_cast<int>(HeatProfiles.size()); ++k) {
        const std::string pair = StrField(text, k + 1, ';');
        HeatProfiles[k].Low = StringToDouble(StrField(pair, 1, '/'));
        HeatProfiles[k].High = StringToDouble(StrField(pair, 2, '/'));
    }
}

// Multiplies in 64 bits and limits the result to the int range: 35791394 minutes give 2147483640
// seconds, while 35791395 would exceed the range and give 2147483647.
int MinutesToSeconds(int minutes) {
    const std::int64_t seconds = static_cast<std::int64_t>(minutes) * 60;
    return static_cast<int>(
        std::clamp<std::int64_t>(seconds, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

using Apply = void (*)(TEngineFileContext& ctx, const std::string& value, ConfigSource source);

// One row of the key table. Read is a plain function pointer, so its lambdas can capture nothing
// and reach state only through ctx and the globals.
struct TConfigKey {
    std::string_view Key;
    char End;   // the character that ends the value
    bool AddOn; // read from add-on files too
    Apply Read;
};

// Row order decides which key wins when a line holds several. The array size must follow the
// number of rows: too small does not compile, too large leaves rows with a null Read.
const std::array<TConfigKey, 26> kConfigKeys = {{
    {"HDWIP=", ']', true, [](TEngineFileContext&, const std::string& v, ConfigSource) { ReadHardwareAddresses(v); }},
    {"HIC=", ']', true, [](TEngineFileContext& ctx, const std::string& v, ConfigSource) { SizeInterfaceTable(ctx, v); }},
    {"HIF=", ']', true, [](TEngineFileContext&, const std::string& v, ConfigSource s) { ReadInterface(v, s); }},
    {"GROUPS=", ']', true, [](TEngineFileContext&, const std::string& v, ConfigSource) { GroupsText = v; }},
    {"CCMAXT=", ']', true,
     [](TEngineFileContext&, const std::string& v, ConfigSource) { CcMaxT = StringToDouble(StrReplaceChar(v, ',', '.')); }},
    {"CCMINT=", ']', true,
     [](TEngineFileContext&, const std::string& v, ConfigSource) { CcMinT = StringToDouble(StrReplaceChar(v, ',', '.')); }},
    {"CCMANTD=", ']', true,
     [](TEngineFileContext&, const std::string& v, ConfigSource) { CcManTd = MinutesToSeconds(StringToInt(v)); }},
    {"HEATPR=", ']', true, [](TEngineFileContext&, const std::string& v, ConfigSource) { ReadHeatProfiles(v); }},
    {"VER=", ']', true, [](TEngineFileContext&, const std::string& v, ConfigSource) { ProjectVersion = v; }},
    {"SMSCode=", ']', false, [](TEngineFileContext&, const std::string& v, ConfigSource) { SmsCode = v; }},
    {"VPNTOKEN=", ']', true, [](TEngineFileContext&, const std::string& v, ConfigSource) { VpnToken = v; }},
    {"VPNSUBDOMAIN=", ']', true, [](TEngineFileContext&, const std::string& v, ConfigSource) { VpnSubdomain = v; }},
    {"VPNSERVER=", ']', true, [](TEngineFileContext&, const std::string& v, ConfigSource) { VpnServer = v; }},
    {"APPUP1=", ']', true, [](TEngineFileContext&, const std::string& v, ConfigSource) { AppSignOn = v; }},
    {"SQLHIST=", ']', false,
     [](TEngineFileContext&, const std::string& v, ConfigSource) {
         // Only the exact value "1" has an effect; "0" does not switch off a flag that is already
         // set.
         if (v == "1")
             HistoryToService = true;
     }},
    {"SQLADDR=", ']', false,
     [](TEngineFileContext&, const std::string& v, ConfigSource) { HistoryServiceHost = Cut(v, kAddressLength); }},
    {"PFHIST=", ']', true, [](TEngineFileContext&, const std::string& v, ConfigSource) { PfHistText = Cut(v, kFolderLength); }},
    {"PFWRITE=", ']', true,
     [](TEngineFileContext&, const std::string& v, ConfigSource) { PfWriteText = Cut(v, kFolderLength); }},
    {"PUBHOLIS=", ']', false,
     [](TEngineFileContext&, const std::string& v, ConfigSource) { HolidaySettings.PublicHolidays = v; }},
    {"FREEDAYS=", ']', false, [](TEngineFileContext&, const std::string& v, ConfigSource) { HolidaySettings.FreeDays = v; }},
    {"ALARMMAILADDR=", ']', false, [](TEngineFileContext&, const std::string& v, ConfigSource) { AlarmMailAddress = v; }},
    {"ALARMOBJ=", ']', false, [](TEngineFileContext&, const std::string& v, ConfigSource) { AlarmObjectName = StrUpperDe(v); }},
    {"NOHDWREQ=", ';', true, [](TEngineFileContext&, const std::string& v, ConfigSource) { NoHdwReq = CStrToInt(v); }},
    {"LIMSTART=", ';', true, [](TEngineFileContext&, const std::string& v, ConfigSource) { LimStart = CStrToInt(v); }},
    {"SAVEVAL=", ']', true,
     [](TEngineFileContext&, const std::string& v, ConfigSource) {
         // As with SQLHIST=, the flag can be set but not cleared, so an add-on file cannot undo
         // it.
         if (v == "1")
             SaveValues = true;
     }},
    {"USRCNT=", ']', true,
     [](TEngineFileContext& ctx, const std::string& v, ConfigSource) {
         // A new count starts the user list afresh; User= lines read before it are dropped.
         UserLines.clear();
         // A negative count becomes 0, which admits no user lines.
         ctx.UserCapacity = std::max(StringToInt(v), 0);
     }},
}};

} // namespace

void ReadConfigLine(TEngineFileContext& ctx, std::string_view line, ConfigSource source) {
    for (const auto& key : kConfigKeys) {
        const std::string value = StrKeyValue(key.Key, line, key.End);
        // An empty value counts as a missing key: the setting keeps its former value and the
        // search goes on with the later rows.
        if (value.empty()) continue;
        if (key.AddOn || source == ConfigSource::EngineFile) key.Read(ctx, value, source);
        // Returns even when the add-on check kept the key from being applied, so such a line is
        // used up and not tried against later keys.
        return;
    }
    if (!StrKeyValue("User=", line, ']').empty()) {
        // Stores the whole line, not just the value found. Lines beyond the capacity are dropped
        // silently: after USRCNT=2 a third one is ignored.
        if (UserCount() < ctx.UserCapacity) UserLines.emplace_back(line);
        return;
    }
    // Compares the entire line, so any extra character, even a trailing blank, keeps the flag from
    // being set.
    if (line == "NOHOMEMATIC") NoCentralRegistration = true;
}
