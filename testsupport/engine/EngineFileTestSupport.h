// Helpers for the engine-file tests: loading a text through a real file, a
// text dump of everything a load fills, scrambling, and readers installed for
// the length of one test.
#pragma once

#include <sstream>
#include <string>
#include <utility>

#include "common/LineScramble.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/EngineFileReaders.h"
#include "engine/core/logs/History.h"
#include "engine/core/schedule/Holidays.h"
#include "engine/core/schedule/SunTimes.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/Tables.h"
#include "testsupport/engine/EngineTestSupport.h"

// Writes text to name in the folder and loads it.
inline int LoadText(const ScratchFolder& folder, const std::string& text, const std::string& name = "t.QVP") {
    // The file stays in the folder until the ScratchFolder is destroyed, so a test can load it
    // again. A second call with the same name overwrites the first text, so two files side by side
    // need different names.
    const auto path = folder.Path() / name;
    WriteWhole(path, text);
    // The loader's result goes back unchanged. Nothing is cleared before the load, so a test that
    // needs empty tables has to free them first.
    return LoadEngineFile(path.string());
}

// The same file scrambled: the header line, then every line scrambled.
inline std::string ScrambledFile(const std::string& text, unsigned char key) {
    // The two letters are constants, so they add no variation between calls with the same key.
    std::string out = MakeScrambleHeader(key, 'x', 'y') + "\r\n";
    std::istringstream in(text);
    std::string line;
    // getline drops only the "\n". A "\r" before it would stay in the line and be scrambled with
    // it, so the text should use bare "\n". A missing final "\n" makes no difference: "A\nB" and
    // "A\nB\n" give the same file.
    while (std::getline(in, line)) {
        ScrambleLine(key, line);
        // The line end is added after scrambling and so stays plain.
        out += line + "\r\n";
    }
    return out;
}

// The type number comes first, so equal numbers of different types still give different dumps.
inline std::string ValueDump(const TRtValue& v) {
    std::string s = std::to_string(static_cast<int>(v.Type)) + ":";
    if (v.Type == TRtValueType::rvDouble)
        s += std::to_string(v.Double());
    else
        s += std::to_string(v.Int());
    // A text that is present but empty still adds :'', which tells it from no text at all.
    if (v.Text) s += ":'" + *v.Text + "'";
    return s;
}

// One line per record and setting, in table order.
inline std::string DumpTables() {
    std::ostringstream o;
    o << "version " << VersionLine << " abs " << AbsoluteJumpTargets << "\n";
    o << "counts obj " << ObjCount() << " var " << VarCount() << " dev " << DevCount() << " mod "
      << ModCount() << " if " << IfCount() << " types " << TypeCount() << " keys " << ValueKeyCount()
      << " users " << UserCount() << " events " << EventBitList.size() << " active " << ActiveObjectCount
      << "\n";
    // An empty slot gets a line of its own, so the n-th "obj" line is slot n of the table.
    for (const auto& obj : ObjTable) {
        if (!obj) {
            o << "obj null\n";
            continue;
        }
        // Pointers are written as the name or address they lead to, with "-" for null, because raw
        // pointers would differ from run to run. The stored index "iv" stands beside the variable
        // reached, "vv", so a link to the wrong variable shows up.
        const auto& b = *obj;
        o << "obj " << b.Index << " '" << b.Name << "' '" << b.Description << "' iv " << b.ValueVarIndex
          << " vv " << (b.ValueVar ? b.ValueVar->Name : "-") << " ct "
          << (b.ChangeTimeVar ? b.ChangeTimeVar->Name : "-") << " dev "
          << (b.Device ? b.Device->Address : "-") << " mod " << b.ModuleIndex << " tv " << b.TV << " ti '"
          << b.ViewFields.get().ListText << "' si '" << b.ViewFields.get().SI << "' vm '" << b.ViewFields.get().VM << "' vu '"
          << b.Unit << "' lo '" << b.ViewFields.get().LO << "' tc '" << b.ViewFields.get().TC << "' rc '"
          << b.ViewFields.get().RC << "' kind " << b.Kind << " in " << int(b.IN) << " flags " << int(b.VI)
          << int(b.SA) << int(b.SQ) << int(b.VC) << int(b.BE) << int(b.HI) << int(b.AS) << " of "
          << b.Decimals << " ex " << b.ExecBits << " et " << b.TimerBits << " on " << b.ON << " ui " << b.UI
          << " hc " << b.HC << " mi " << b.MinValue << " ma " << b.MaxValue << " oc " << b.OC << " ht "
          << b.HT << " hk " << b.HK << " dc " << b.DevCode << " bi " << b.BI << " av " << b.AV << " code "
          << b.CodeLength << "/" << b.ProgramCounter << ":";
        for (auto byte : b.Code)
            o << ' ' << int(byte);
        o << " g";
        for (const auto& g : b.ViewFields.get().GTable)
            o << " '" << g << "'";
        o << " pl";
        for (const auto& l : b.ViewFields.get().PLLines)
            o << " '" << l << "'";
        o << " vi";
        for (const auto& l : b.ViewFields.get().VILines)
            o << " '" << l << "'";
        o << " si";
        // A missing entry prints as [], which keeps the later ones in position; an entry without
        // values looks the same. The values 3 and 5 print as [3,5,].
        for (const auto& e : b.ViewFields.get().SITable) {
            o << " [";
            if (e)
                for (int v : e->Values)
                    o << v << ',';
            o << "]";
        }
        o << " sv";
        for (int v : b.ViewFields.get().SV)
            o << ' ' << v;
        o << "\n";
    }
    for (const auto& var : VarTable) {
        if (!var) {
            o << "var null\n";
            continue;
        }
        // "oi" is the stored owner index and "owner" the index of the object the pointer reaches,
        // -1 for none; a difference between them reveals a badly resolved owner.
        o << "var '" << var->Name << "' nk " << int(var->Decimals) << " yi " << var->TypeIndex << " oi "
          << var->OwnerIndex << " owner " << (var->Owner ? var->Owner->Index : -1) << " ov "
          << int(var->IsObjectValue) << " vs " << int(var->VS) << " dp " << var->Datapoint.value_or("-")
          << " value " << ValueDump(var->Value) << "\n";
    }
    for (const auto& dev : DevTable)
        o << "dev owner " << (dev->Owner ? dev->Owner->Index : -1) << " '" << dev->Address << "' '"
          << dev->Datapoint << "'\n";
    for (const auto& mod : ModTable) {
        // Unlike objects, variables and interfaces, an empty module slot leaves no line, so a
        // module's place among the lines need not be its index.
        if (!mod) continue;
        o << "mod '" << mod->Name << "' '" << mod->MKN << "' '" << mod->Address << "' '" << mod->Port << "' "
          << mod->MSY << ' ' << mod->ModuleId << " list";
        for (int i : mod->ObjectList)
            o << ' ' << i;
        o << "\n";
    }
    for (const auto& iface : IfTable) {
        if (!iface) {
            o << "if null\n";
            continue;
        }
        o << "if '" << iface->Name << "' " << iface->Type << " '" << iface->Address << "' " << iface->Port
          << ' ' << iface->Kind << " '" << iface->ExtraText << "'\n";
    }
    // Nothing is sorted here: the same records in another order give a different dump.
    for (const auto& t : TypeTable)
        o << "type '" << t.Name << "' '" << t.Attributes << "'\n";
    for (const auto& k : ValueKeyTable)
        o << "key " << k.Kind << " '" << k.Key << "' '" << k.Alias << "'\n";
    for (const auto& e : EventBitList)
        o << "event " << e.Object->Index << ' ' << e.Bits << "\n";
    for (const auto& u : UserLines)
        o << "user '" << u << "'\n";
    // These settings are globals: a value left by an earlier test appears here too if the load
    // does not set it. Floating-point values get the stream's default six significant digits, so
    // 21.12345 prints as 21.1235.
    o << "config '" << CentralAddress << "' '" << OwnAddress << "' " << OwnRpcPort << " central "
      << CentralIfCount << " groups '" << GroupsText << "' cc " << CcMaxT << ' ' << CcMinT << ' ' << CcManTd
      << " ver '" << ProjectVersion << "' hist " << HistoryToService << " '" << HistoryServiceHost << "' '"
      << PfHistText << "' '" << PfWriteText << "' hol '" << HolidaySettings.PublicHolidays << "' '"
      << HolidaySettings.FreeDays << "' alarm '" << AlarmMailAddress << "' '" << AlarmObjectName << "' "
      << NoHdwReq << ' ' << LimStart << ' ' << SaveValues << ' ' << NoCentralRegistration << " level "
      << HistoryLevel << " log " << SysLogOn << "\n";
    o << "sun " << SunSettings.Longitude << ' ' << SunSettings.Latitude << ' ' << SunSettings.RiseCorrection
      << ' ' << SunSettings.SetCorrection << ' ' << SunSettings.RiseEarliest << ' ' << SunSettings.RiseLatest
      << ' ' << SunSettings.SetEarliest << ' ' << SunSettings.SetLatest << "\n";
    o << "special";
    // The same range, 8 to 17, that ValuesProject::SetUp sets to -1.
    for (int i = 8; i <= 17; ++i)
        o << ' ' << SpecialObjects[static_cast<SpecialObject>(i)];
    o << "\n";
    return o.str();
}

// Installs readers for one test and restores the previous ones after it.
class ScopedReaders {
public:
    // Only saves: the current readers stay in force until the test replaces some through * or ->.
    ScopedReaders() : saved_(EngineFileReaders()) {}
    // Runs as well when a failed ASSERT leaves the test early, so replaced readers do not reach
    // the next test.
    ~ScopedReaders() { EngineFileReaders() = saved_; }
    // A copy would restore the saved readers a second time, perhaps over ones installed since.
    ScopedReaders(const ScopedReaders&) = delete;
    ScopedReaders& operator=(const ScopedReaders&) = delete;
    // Gives the live global set, not the saved copy, so a change acts outside this object at once.
    TEngineFileReaders& operator*() { return EngineFileReaders(); }
    TEngineFileReaders* operator->() { return &EngineFileReaders(); }

private:
    // Held by value: a reference would follow the test's changes and leave nothing to restore.
    TEngineFileReaders saved_;
};
