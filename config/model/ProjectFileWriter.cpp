/*
 * Turns the project model into the bytes of a project file and replaces the file on disk with
 * them. SaveProjectFile has Writer::build() produce all lines in memory, writes them to a work
 * file, turns the old project file into a backup and only then renames the work file over it.
 * Every line passes through Writer::finishLine(), which sums and scrambles it, or in plain mode
 * just appends it for the object, module and settings texts. Writing is not read-only: it tidies
 * objects and groups in the model and clears ProjectChanged, which SaveProjectFile puts back when
 * a later step fails.
 */
#include "config/model/ProjectFileWriter.h"

#include "common/DeviceCodes.h"
#include "common/FileRewrite.h"
#include "common/LineScramble.h"
#include "common/qt/Clock.h"
#include "common/qt/FormatSettings.h"
#include "common/qt/MacroTables.h"
#include "common/qt/PasswordScramble.h"
#include "common/qt/QtCp1252.h"
#include "common/qt/TextFields.h"
#include "config/model/MultiProjectBlock.h"
#include "config/model/ProjectModeFiles.h"
#include "config/model/ObjectTimeTable.h"
#include "config/model/PasswordHash.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileFormat.h"
#include "config/model/ProjectFileTexts.h"
#include "config/model/TypeTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace quintor {

namespace {

// The stored form of a user's password (key character, reversed text XORed
// with the key). A key whose text would hold ';' would cut the "User=" fields,
// so the first key from the fillers' start that gives none is taken.
QString userPassword(const QString& password, const HeaderFillers& fillers) {
    // The work is done on cp1252 bytes because these are what the file holds; the result is turned
    // back into a QString only so that it can be joined into the "User=" line.
    const std::string bytes = toCp1252(password);
    const int start = fillers.passwordKeyStart();
    std::string best;
    for (int i = 0; i < 26; ++i) {
        // The key runs through the capital letters and wraps around: a start of 24 tries 'Y', 'Z',
        // 'A' and so on. The body is built anew in each round, since XorPrintable changes it in
        // place.
        const char key = static_cast<char>('A' + (start + i) % 26);
        std::string body(bytes.rbegin(), bytes.rend());
        XorPrintable(body, static_cast<unsigned char>(key));
        best = std::string(1, key) + body;
        if (best.find(';') == std::string::npos) break;
    }
    return fromCp1252(best);
}

QString num(long long v) { return QString::number(v); }
// True is -1, not 1, in the view rows. Flags on lines of their own are written differently, as
// "SSL=" style keys or fixed texts such as "HIS=1".
QString flag(bool b) { return b ? QStringLiteral("-1") : QStringLiteral("0"); }
// Text of spaces alone counts as blank. This is what separates keyIfNotBlank from keyIfNotEmpty,
// which would still write such a text.
bool blank(const QString& s) { return s.trimmed().isEmpty(); }

bool isSetTime(const QString& t) { return ValidTimeText(t); }

// Collects one output in out_. It keeps references to the model and the settings, so both must
// outlive it, and text and checksum run on from line to line, so a writer serves for one result:
// either build(), or setPlain(), some sections and then take().
class Writer {
public:
    Writer(ProjectModel& m, const ProgramSettings& s) : m_(m), s_(s) {}

    std::string build(const QString& baseName);

    // Lines go through one buffer: a file of thousands of lines costs no
    // allocation per line.
    void line(QStringView text) {
        // The text comes without a line end, which finishLine() adds. Calling clear() rather than
        // making a new string keeps the buffer's memory for the next line.
        line_.clear();
        appendCp1252(line_, text);
        finishLine();
    }
    // The key is given with its '=' sign, as nothing is put between key and value.
    void key(const char* k, QStringView v) {
        line_.clear();
        for (const char* c = k; *c != '\0'; ++c) // the keys are ASCII
            line_ += *c;
        appendCp1252(line_, v);
        finishLine();
    }
    void key(const char* k, const QString& v) { key(k, QStringView(v)); }
    void key(const char* k, long long v) {
        line_.clear();
        for (const char* c = k; *c != '\0'; ++c)
            line_ += *c;
        // The longest long long, -9223372036854775808, has 20 characters, so to_chars cannot run
        // out of room here and its error code need not be looked at.
        char digits[24];
        line_.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
        finishLine();
    }
    // Only the test ignores surrounding spaces; the value itself is written untrimmed.
    void keyIfNotBlank(const char* k, const QString& v) {
        if (!blank(v)) key(k, v);
    }
    void keyIfNotEmpty(const char* k, const QString& v) {
        if (!v.isEmpty()) key(k, v);
    }
    void boolKey(const char* k, bool v) { key(k, v ? u"=TRUE" : u"=FALSE"); }

    void writeObject(TPSObj& obj);
    // The object's lines as it stands (without the save's tidying).
    void objectLines(TPSObj& obj);
    // Writes one module with its channels, for the @Module section and for a module's own text
    // alike.
    void writeModule(TPSModul& module);
    // Plain lines, neither scrambled nor summed, and no message for a channel
    // without its object.
    void setPlain() { plain_ = true; }
    // Moves the text out, so it has to be the last call on the writer.
    std::string take() { return std::move(out_); }
    // The configuration and start sections as the compiler reads them (plain).
    void settingsLines() {
        // Without a base name the second field of VER= stays empty; CompiledSettingsText drops
        // that line anyway.
        config(QString());
        init();
    }
    ProjectModel& model() { return m_; }
    const ProgramSettings& settings() { return s_; }

private:
    void config(const QString& baseName);
    void init();
    void typeDefs();
    void objectLists(TPSObj& obj);
    QString visuRow(const TPSObj& obj, const TVisuForm& v);
    void hardware(const TPSObj& obj);
    void modules();
    void channel(TDevice& d);
    void tables();
    void sun();
    void mail();

    ProjectModel& m_;
    const ProgramSettings& s_;
    // The end of every line. The sum must be taken before ScrambleLine, which changes line_ in
    // place, so it covers the readable cp1252 bytes and not the scrambled ones, and it leaves out
    // the line end. Plain lines end in "\n" and are not summed, project file lines end in "\r\n".
    void finishLine() {
        if (plain_) {
            out_ += line_;
            out_ += '\n';
            return;
        }
        sum_ = AddLineChecksum(sum_, line_);
        ScrambleLine(kProjectScrambleKey, line_);
        out_ += line_;
        out_ += "\r\n";
    }

    std::string out_;
    std::string line_;
    std::int32_t sum_ = 0;
    bool plain_ = false;
};

std::string Writer::build(const QString& baseName) {
    const auto fillers = m_.headerFillers().header();
    // The header goes into out_ directly, not through line(), so it is neither scrambled nor part
    // of the checksum.
    out_ = MakeScrambleHeader(kProjectScrambleKey, fillers.first, fillers.second) + "\r\n";
    sum_ = 0;
    line(QStringLiteral("KAMBRELL"));
    line(QStringLiteral("#CS#"));
    config(baseName);
    init();
    typeDefs();
    // Objects reached through a module's channels come first, grouped by module. The later loop
    // over ObjList takes only objects without DeviceP, so that one bound to a device is not
    // written a second time.
    for (int i = 0; i < m_.ModulList.count(); ++i) {
        TPSModul* mod = m_.ModulList.object(i);
        if (!mod) continue;
        // The number is the length of DeviceList, not of the object records that follow: empty
        // entries, channels without an object and objects without a name are passed over.
        key("@SMDO=", mod->DeviceList.size());
        key("MDONAM=", mod->Name);
        for (const PDevice& d : mod->DeviceList)
            if (d && d->ObjP) writeObject(*d->ObjP);
        line(QStringLiteral("@EMDO"));
    }
    for (int i = 0; i < m_.ObjList.count(); ++i)
        if (TPSObj* obj = m_.ObjList.object(i); obj && !obj->DeviceP) writeObject(*obj);
    modules();
    tables();
    sun();
    mail();
    if (m_.ProjectChanged) m_.CodeCompiled = false;
    m_.ProjectChanged = false;
    for (const QString& l : CarriedSettingsLines(m_, s_))
        line(l);
    // The sum is fixed before the @CS= line is written, because line() adds that line to sum_ too.
    // It covers everything from "KAMBRELL" to the last carried line, so a new section must be
    // written before this point to be covered.
    const std::int32_t sum = sum_;
    line(QStringLiteral("@CS=") + num(sum));
    return std::move(out_);
}

// Writes the @Config section. It also removes blank entries from the model's GroupList, and
// tables() later relies on that for its Group= lines.
void Writer::config(const QString& baseName) {
    const TEinstData& e = m_.EinstData;
    line(QStringLiteral("@Config"));
    const QDateTime now = currentDateTime();
    const FormatSettings& f = ProgFormatSettings();
    // Fields separated by ';': 3, the base name, date and time joined by " / ", 0, then program
    // version and build. The time makes this line differ from save to save.
    key("VER=", QStringLiteral("3;") + baseName + u';' + now.toString(f.ShortDateFormat) + QStringLiteral(" / ") +
                    now.toString(f.LongTimeFormat) + QStringLiteral(";0;") + m_.ProgramVersion +
                    QStringLiteral(" / ") + QLatin1String(kProgramBuild));
    key("HDWIP=", e.IPCentr + u';' + e.IPDravx + u';' + num(e.PortDravx));
    if (e.SaveExeFile) {
        line(QStringLiteral("SAVEVAL=1"));
        key("LIMSTART=", e.RequestLimitStart);
    }
    if (e.NoHdwRequest) line(QStringLiteral("NOHDWREQ=1"));
    keyIfNotBlank("SMSCode=", e.SMSCode);
    keyIfNotBlank("VPNTOKEN=", e.VPNToken);
    keyIfNotBlank("VPNSUBDOMAIN=", e.VPNSubdomain);
    keyIfNotBlank("VPNSERVER=", e.VPNServer);
    keyIfNotEmpty("APPUP1=", e.AppUserPassw);
    // Runs backwards so that removing an entry does not shift those still to be looked at.
    for (int i = m_.GroupList.count() - 1; i >= 0; --i)
        if (blank(m_.GroupList.text(i))) m_.GroupList.removeAt(i);
    // Each name is closed by '|', the last one too: groups A and B give "A|B|".
    if (!m_.GroupList.isEmpty()) {
        QString groups;
        for (int i = 0; i < m_.GroupList.count(); ++i)
            groups += m_.GroupList.text(i) + u'|';
        key("GROUPS=", groups);
    }
    keyIfNotEmpty("HEATPR=", e.HeatProfs);
    // Equals the number of HIF= lines below, as both lists are written there in full.
    const int hic = m_.HdwInterfList.count() + m_.FHZInterfList.count();
    if (hic > 0) key("HIC=", hic);
    keyIfNotEmpty("PFHIST=", e.CentPathHistory);
    if (m_.ProjectData.UseSQLiteHist) line(QStringLiteral("SQLHIST=1"));
    keyIfNotEmpty("SQLADDR=", m_.ProjectData.SQLiteIPAddr);
    keyIfNotEmpty("PFWRITE=", e.CentPathWritefile);
    keyIfNotEmpty("PUBHOLIS=", e.Feiertage);
    keyIfNotEmpty("FREEDAYS=", e.FreieTage);
    // The number runs on across both lists: with two entries in HdwInterfList the first FHZ
    // interface gets 2. Every entry must have its object, since it is dereferenced without a test.
    int n = 0;
    for (auto* list : {&m_.HdwInterfList, &m_.FHZInterfList})
        for (int i = 0; i < list->count(); ++i) {
            const THdwInterface& h = *list->object(i);
            key("HIF=", QStringList{num(n++), h.Name, num(h.IType), h.IPAdr, num(h.IPPort), num(h.SysID),
                                    h.HdwAddr}
                            .join(u';'));
        }
    if (!m_.FHZInterfList.isEmpty()) {
        QString com;
        int c2000 = 0, cWlan = 0;
        bool any1x = false;
        for (int i = 0; i < m_.FHZInterfList.count(); ++i) {
            const THdwInterface& h = *m_.FHZInterfList.object(i);
            // The comma ties both assignments to the condition. With several interfaces of this
            // type the address of the last one ends up in FHZ1XCOM=.
            if (h.IType == ITypeFHZ1000) any1x = true, com = h.HdwAddr;
            // The comparison counts as 0 or 1, so this adds one for each match.
            c2000 += h.IType == ITypeFHZ2000;
            cWlan += h.IType == ITypeFHZ1300;
        }
        if (any1x) key("FHZ1XCOM=", com);
        if (c2000 > 0) key("FHZ2000CNT=", c2000);
        if (cWlan > 0) key("FHZWLANCNT=", cWlan);
    }
    if (!m_.UserList.isEmpty()) {
        key("USRCNT=", m_.UserList.count());
        for (int i = 0; i < m_.UserList.count(); ++i) {
            const TUserData* u = m_.UserList.object(i);
            // Name, stored password and views. A user without data still gets both separators,
            // "NAME;;", so the fields keep their places.
            key("User=", m_.UserList.text(i) + u';' + (u ? userPassword(u->Passw, m_.headerFillers()) : QString()) + u';' +
                             (u ? u->Views : QString()));
        }
        if (e.ShowPassw) line(QStringLiteral("ShowPassw=1"));
    }
}

// Writes the @Init section: the views with their lists, then the project-wide switches and macros.
// Views without data are left out.
void Writer::init() {
    const TProjectData& p = m_.ProjectData;
    const TEinstData& e = m_.EinstData;
    line(QStringLiteral("@Init"));
    for (int i = 0; i < m_.ViewList.count(); ++i) {
        const TViewInfo* v = m_.ViewList.object(i);
        if (!v) continue;
        key("View=", QStringList{m_.ViewList.text(i), num(v->Top), num(v->Left), num(v->Width), num(v->Height),
                                 v->BitmapNam, num(v->BKColor)}
                         .join(u';'));
        // Lines starting with '-' belong to the View= line just before them, so they must follow
        // it directly.
        if (const TListViewInfo* l = v->ListInfoViewP.get()) {
            key("-Vals=", QStringList{num(l->Top), num(l->Left), num(l->Width), num(l->ColCount),
                                      num(l->RowCount), num(l->RowHeight), num(l->FontSize), num(l->FontColor),
                                      num(l->FontStyle), num(l->BgColor), l->FontName, num(l->Height)}
                              .join(u';'));
            key("-ColsW=", l->ColsWidth);
            key("-Head=", l->Headlines);
            // Counts the rows the list will need, not its entries. An entry whose first field is
            // "G" names a group and counts once for every object in that group. Two plain entries
            // and a group of three objects give -ObjCnt=5, followed by only three -Obj= lines. An
            // object in two listed groups counts twice.
            int shown = 0;
            for (int k = 0; k < l->ObjectList.count(); ++k) {
                const QString& entry = l->ObjectList.text(k);
                if (GetSepField(1, entry) != u"G"_qs) {
                    ++shown;
                    continue;
                }
                const QString group = GetSepField(2, entry);
                for (int o = 0; o < m_.ObjList.count(); ++o)
                    if (const TPSObj* obj = m_.ObjList.object(o); obj && obj->Groups.contains(group)) ++shown;
            }
            key("-ObjCnt=", shown);
            for (int k = 0; k < l->ObjectList.count(); ++k)
                key("-Obj=", l->ObjectList.text(k));
        }
    }
    keyIfNotEmpty("SM=", p.SabotageMacro);
    keyIfNotEmpty("LM=", p.LowBatMacro);
    keyIfNotEmpty("CM=", p.ComErrMacro);
    keyIfNotEmpty("GE=", p.GeneralErrMacro);
    keyIfNotEmpty("HS=", p.HistoryLevelObj);
    keyIfNotEmpty("SL=", p.SysLogSwitch);
    keyIfNotEmpty("SH=", p.MainSwitchHeating);
    keyIfNotEmpty("SC=", p.MainSwitchCooling);
    keyIfNotEmpty("PRPA=", HashedStoredPassword(e.ProjPassw.trimmed()));
    // From here to APPUP1= these are the same keys and values as in the @Config section, so a
    // change to one place has to be weighed for the other.
    keyIfNotBlank("SMSCode=", e.SMSCode);
    keyIfNotBlank("VPNTOKEN=", e.VPNToken);
    keyIfNotBlank("VPNSUBDOMAIN=", e.VPNSubdomain);
    keyIfNotBlank("VPNSERVER=", e.VPNServer);
    keyIfNotEmpty("APPUP1=", e.AppUserPassw);
    if (p.HistoryLevel > 0) key("Hist=", p.HistoryLevel);
    if (p.SysLog) line(QStringLiteral("SysLog=1"));
    if (m_.AnwSimObj) key("PSIMSW=", m_.AnwSimObj->ObjNam);
}

void Writer::typeDefs() {
    line(QStringLiteral("@TYPEDEF"));
    for (int i = 0; i < m_.TypDefList.count(); ++i) {
        const TStrObj* t = m_.TypDefList.object(i);
        // A copy, because the loop below cuts fields out of it and the model's definition must
        // stay whole. An entry without an object still gets a line, so the types after it keep
        // their positions.
        QString text = t ? t->s : QString();
        // Counted on the complete text, before the numbered fields are cut.
        const int states = StateCount(text);
        // The work happens in the condition: it removes the fields 1V:, 2V:, 3V: and so on until
        // DelKeyField reports that a number is not there. A gap ends the loop, so with 1V:, 2V:
        // and 4V: the last one stays.
        for (int k = 1; DelKeyField(num(k) + u"V:"_qs, text); ++k) {
        }
        line(text + QStringLiteral(";MAX=") + num(states));
    }
    const TEinstData& e = m_.EinstData;
    // The first password decides for all four. If it is set, four pairs of lines, @XTPA= and
    // @XTCA= to @XTPD= and @XTCD=, are written, otherwise none.
    if (!e.PW[0].isEmpty()) {
        for (int i = 0; i < 4; ++i) {
            const QChar letter(u'A' + i);
            line(QStringLiteral("@XTP") + letter + u'=' + HashedStoredPassword(e.PW[static_cast<size_t>(i)]));
            line(QStringLiteral("@XTC") + letter + u'=' + num(e.PWCode[static_cast<size_t>(i)]));
        }
    }
}

// Changes a save makes to the object before writing it.
void tidyObject(TPSObj& obj) {
    // For kind 'U' the upper limit follows from the number of states in TypInfo and is at least 1.
    if (obj.ObjArt == u'U' && obj.TypInfo.size() > 3) {
        obj.maxVal = StateCount(obj.TypInfo);
        if (obj.maxVal < 1) obj.maxVal = 1;
    }
    if (obj.ObjArt == u'N') {
        // Format becomes the number of digits behind the decimal separator of the start value:
        // "21,50" has the comma at index 2 and 5 characters, which gives 5 - 2 - 1 = 2, and "21"
        // gives 0. A comma is preferred to a dot, so "1.234,5" gives 1.
        int sep = obj.StartVal.indexOf(u',');
        if (sep < 0) sep = obj.StartVal.indexOf(u'.');
        obj.Format = sep < 0 ? 0 : static_cast<int>(obj.StartVal.size() - sep - 1);
    }
    if (obj.TimeTabList && !obj.TimeTabList->isEmpty()) AddTimeTableSysVar(obj);
    if (DevCode::isClimateDevice(obj.DevCode)) obj.StartVal = QStringLiteral("0.0");
    if (obj.DevCode == DevCode::Thermostat && !blank(obj.SysVars)) {
        QString& v = obj.SysVars;
        // Keeps fields 1, 2, 4 and 5 and drops the third: "a;b;c;d;e" becomes "a;b;d;e". This
        // comes before the replacements below, whose fixed positions apply to the shortened text.
        if (v.contains(u"VentilPosition"_qs))
            v = QStringList{GetSepField(1, v), GetSepField(2, v), GetSepField(4, v), GetSepField(5, v)}.join(u';');
        // Works by character position, counted from 0, and only where both pairs of digits match.
        // Old and new text are equally long, so the positions in the next line still hold after a
        // replacement here.
        if (v.mid(18, 2) == u"16"_qs && v.mid(21, 2) == u"51"_qs) v.replace(18, 2, u"22"_qs);
        if (v.mid(46, 2) == u"16"_qs && v.mid(49, 2) == u"53"_qs) v.replace(46, 2, u"22"_qs);
    }
    for (int i = obj.Groups.count() - 1; i >= 0; --i)
        if (blank(obj.Groups.text(i))) obj.Groups.removeAt(i);
}

// The form used for a save: it skips objects without a name and tidies the object first, so that
// the lines show the tidied values. ObjectFileText and ModuleFileText call objectLines() directly
// and leave these fields as they are.
void Writer::writeObject(TPSObj& obj) {
    if (blank(obj.ObjNam)) return;
    tidyObject(obj);
    objectLines(obj);
}

// Writes one object record: name line, single fields, "#CREATE", the lists, then @Plan, @Visu and
// @HDW where there is something for them, and "@C" at the end.
void Writer::objectLines(TPSObj& obj) {
    line(QStringLiteral("@Object=") + obj.ObjNam + (obj.Used ? QString() : QStringLiteral(";UNU=1;")));
    key("OD=", obj.ObjDescr);
    keyIfNotBlank("VU=", obj.VUnit);
    keyIfNotBlank("TC=", obj.TypeCode);
    keyIfNotBlank("LO=", obj.Location);
    keyIfNotBlank("RC=", obj.RoomCode);
    key("OK=", QString(obj.ObjArt));
    key("OF=", obj.Format);
    keyIfNotEmpty("OTI=", obj.TypInfo);
    keyIfNotEmpty("OSI=", obj.TypInfoB);
    key("OT=", obj.ObjTyp);
    // For kind 'U' SV= holds the index of the state within TypInfo, while SVS= holds the start
    // value as text. Other kinds get the same text in both.
    if (!blank(obj.StartVal))
        key("SV=", obj.ObjArt == u'U' ? num(StateIndex(obj.TypInfo, obj.StartVal)) : obj.StartVal);
    keyIfNotBlank("SVS=", obj.StartVal);
    key("EXE=", obj.ExecEvent);
    keyIfNotBlank("VOC=", obj.VoiceComand);
    key("OEdtPg=", obj.EditPgm);
    if (obj.InternObj != 0) key("INO=", obj.InternObj);
    key("ON=", static_cast<int>(obj.OrdNo));
    key("OUI=", obj.ObjUserID);
    key("HWC=", obj.HdwConfirm);
    if (obj.ValCode != 0) key("OVC=", obj.ValCode);
    if (obj.DevCode != 0) key("ODC=", obj.DevCode);
    if (obj.MainP) key("OMO=", obj.MainP->ObjNam);
    keyIfNotBlank("OSV=", obj.SysVars);
    // The whole line is the key here, written with an empty value, and only for flags that are
    // set. VIS= is the one turned round: an object marked Unvisible gets VIS=0.
    const std::pair<const char*, bool> flags[] = {
        {"STQ=1", obj.StatusCheck}, {"SNA=1", obj.SendAssign}, {"VCO=1", obj.VoiceControl},
        {"VIS=0", obj.Unvisible},   {"ONA=1", obj.NotActive},  {"BEE=1", obj.DoBeep},
        {"HIS=1", obj.History},     {"EDC=1", obj.EditChanged}};
    for (const auto& [text, set] : flags)
        if (set) key(text, QStringView());
    key("ALLV=", FloatText(obj.AllVal));
    key("BI=", obj.BitInfos);
    // The limits are left out while they are 0 and 999999999; any other value gets its line.
    if (obj.minVal != 0) key("MIV=", TruncText(obj.minVal));
    if (obj.maxVal != 999999999.0) key("MAV=", TruncText(obj.maxVal));
    if (obj.HdwTyp > 0) key("HWT=", obj.HdwTyp);
    // Unlike HdwTyp above, 0 is a value to be written here, and only negative numbers mean that
    // there is none.
    if (obj.HdwKind >= 0) key("HWK=", obj.HdwKind);
    key("ETI=", obj.ExecTime);
    keyIfNotEmpty("EXI=", obj.ExtInfo);
    line(QStringLiteral("#CREATE"));
    objectLists(obj);
    if (!obj.Plan.empty()) {
        line(QStringLiteral("@Plan"));
        for (const TPlan& p : obj.Plan)
            if (!p.Name.isEmpty())
                line(QStringList{p.Name, p.VisuName, num(p.Left), num(p.Top), num(p.Width), num(p.Height)}.join(
                    u';'));
    }
    if (!obj.VisuForm.empty()) {
        line(QStringLiteral("@Visu"));
        for (const TVisuForm& v : obj.VisuForm)
            if (!v.VisuName.isEmpty()) line(visuRow(obj, v));
    }
    if (obj.DeviceP) hardware(obj);
    line(QStringLiteral("@C"));
}

void Writer::objectLists(TPSObj& obj) {
    bool anyLine = false;
    // A program is written whole or not at all. One line with text is enough to write all of them,
    // blank ones included, so the line order and gaps inside the program survive.
    for (int i = 0; i < obj.AnwList.count() && !anyLine; ++i)
        anyLine = !blank(obj.AnwList.text(i));
    // mid(1, 4096) leaves out the first character of each line and takes at most 4096 of the rest.
    if (anyLine)
        for (int i = 0; i < obj.AnwList.count(); ++i)
            key("*P=", obj.AnwList.text(i).mid(1, 4096));
    for (int i = 0; i < obj.VarList.count(); ++i)
        line(VariableLine(m_, obj.VarList.text(i)));
    // Each field of SysVars gets its own line, and '&' inside a field becomes ';': "a&b;c" gives
    // "*S=a;b" and "*S=c". The first empty field ends the loop, so fields must follow one another
    // without a gap.
    for (int i = 1;; ++i) {
        const QString entry = GetSepField(i, obj.SysVars);
        if (entry.isEmpty()) break;
        key("*S=", QString(entry).replace(u'&', u';'));
    }
    if (!obj.Groups.isEmpty()) {
        key("&GR=", obj.Groups.count());
        for (int i = 0; i < obj.Groups.count(); ++i)
            key("*G=", obj.Groups.text(i));
    }
    // The time table is written twice: first all entries as stored, then one line worked out from
    // each by TimeTableLine. Two loops keep the groups apart.
    if (obj.TimeTabList) {
        const TextList& tt = *obj.TimeTabList;
        for (int i = 0; i < tt.count(); ++i)
            key("*TT=", tt.text(i));
        for (int i = 0; i < tt.count(); ++i)
            line(TimeTableLine(m_, obj, tt.text(i)));
    }
    for (int i = 0; i < obj.Note.count(); ++i)
        key("*Note=", obj.Note.text(i));
}

// Builds one row of the @Visu section: view name, type letter and NoInput flag, then key fields
// that depend on the object kind and the type letter. Values are put in as they are, apart from
// TypInfoB, so ';' is the row's only separator.
QString Writer::visuRow(const TPSObj& obj, const TVisuForm& v) {
    const QChar kind = obj.ObjArt;
    const QChar vt = v.VisuType;
    // strchr also finds the closing zero of the set, so a zero type letter would match every set
    // without the test. The test for 128 keeps out characters that have no ASCII form.
    auto in = [vt](const char* set) { return vt.unicode() < 128 && vt != u'\0' && std::strchr(set, vt.toLatin1()); };
    // One text grown in place: a row is written for every control of every view.
    QString r;
    // The 160 is room for keys and numbers. It only spares reallocations; a longer row still grows
    // as needed.
    r.reserve(v.VisuName.size() + v.TypInfoB.size() + v.FontHead.Name.size() + v.FontVal.Name.size() + 160);
    r += v.VisuName;
    r += u';';
    r += vt;
    r += u';';
    r += flag(v.NoInput);
    r += u';';
    auto add = [&r](const char* k, const QString& value) {
        r += QLatin1String(k);
        r += value;
    };
    auto addNum = [&r](const char* k, long long value) {
        r += QLatin1String(k);
        char digits[24];
        // to_chars writes no closing zero, so the length has to be passed on from its end pointer.
        const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        r += QLatin1String(digits, static_cast<qsizetype>(end - digits));
    };
    // The fixed part already ends in ';', so UF= starts without one. The other branches bring
    // their own, which leaves an empty field in rows of other kinds, as in "name;A;0;;CC=8;RC=2".
    if (kind == u'U') {
        addNum("UF=", v.OutForm);
        addNum(";IN=", v.ScreenInputKind);
        if (vt == u'I') add(";ST=", flag(v.Stretch));
        // ';' separates the fields of the row, so inside TypInfoB it is replaced: "x;y" is written
        // as "x~y".
        if (!v.TypInfoB.isEmpty()) add(";SI=", QString(v.TypInfoB).replace(u';', u'~'));
    }
    if (kind == u'N' && obj.ObjTyp != ProjectFileTexts::shutter() && obj.ObjTyp != ProjectFileTexts::shutterSlats()) {
        addNum(";NF=", v.OutKindNumIdx);
        addNum(";VF=", v.OutValIdx);
    }
    if (kind == u'S') {
        addNum(";CC=", v.PanelChars);
        addNum(";RC=", v.PanelRows);
    }
    if (kind == u'B') add(";ST=", flag(v.Stretch));
    if (vt == u'G') {
        addNum(";GD=", v.GgeDir);
        addNum(";CH=", v.BarColorHigh);
        addNum(";SV=", v.BarColorSwitchVal);
        add(";NV=", flag(v.NoValue));
    }
    if (vt == u'R') {
        addNum(";GD=", v.GgeDir);
        add(";NV=", flag(v.NoValue));
    }
    if (in("DJXY")) add(";NV=", flag(v.NoValue));
    // Decides whether the row gets the frame fields. Either the object kind or the type letter is
    // enough: an object of kind 'U' with a TypInfoB of its own still gets them with type 'G'.
    const bool panel = (kind == u'U' && v.TypInfoB.isEmpty()) || kind == u'S' || kind == u'B' || in("GPQRDJXY");
    if (panel) {
        add(";NH=", flag(v.NoHeadline));
        add(";OS=", flag(v.Panel.Border));
        addNum(";PC=", v.Panel.Color);
        addNum(";BI=", v.Panel.BevelInnerIdx);
        addNum(";BO=", v.Panel.BevelOuterIdx);
        addNum(";BW=", v.Panel.BevelWidth);
        addNum(";OW=", v.Panel.BorderWidth);
        addNum(";CL=", v.BarColor);
        if (in("DJRXY")) add(";ST=", flag(v.Stretch));
    }
    // Fonts reach further than the frame: kind 'U' gets them for all types but 'I', even without
    // the frame fields. A font without a name is left out with its size, colour and style.
    if (panel || (kind == u'U' && vt != u'I')) {
        if (!v.FontHead.Name.isEmpty()) {
            add(";HN=", v.FontHead.Name);
            addNum(";HS=", v.FontHead.Size);
            addNum(";HC=", v.FontHead.Color);
            addNum(";HY=", v.FontHead.StyleByte);
        }
        if (!v.FontVal.Name.isEmpty()) {
            add(";VN=", v.FontVal.Name);
            addNum(";VS=", v.FontVal.Size);
            addNum(";VC=", v.FontVal.Color);
            addNum(";VY=", v.FontVal.StyleByte);
        }
    }
    return r;
}

// Writes the device's data into the object record, and is called only when DeviceP is set. The
// device need not belong to a module; ND= is then 0.
void Writer::hardware(const TPSObj& obj) {
    const TDevice& d = *obj.DeviceP;
    const TPSModul* mod = d.ModulP.get();
    line(QStringLiteral("@HDW"));
    // II= is the position in HdwInterfList, the same number the interface has on its HIF= line. An
    // FHZ interface gets an index derived from its type instead, not its HIF= number. A device
    // without an interface name gets no II= line, even if a listed interface has an empty name.
    if (const int i = m_.HdwInterfList.indexOf(d.HdwInterf); i >= 0 && !d.HdwInterf.isEmpty())
        key("II=", i);
    else if (d.SysID == IfKind::Fhz && !d.HdwInterf.isEmpty())
        if (const THdwInterface* f = m_.FHZInterfList.find(d.HdwInterf)) key("II=", fhzInterfaceIndex(f->IType));
    key("AD=", d.AdrS);
    keyIfNotEmpty("ADO=", d.AdrSOutput);
    if (d.IPPort != 0) key("IPP=", d.IPPort);
    key("AT=", d.AdrTyp);
    key("HD=", d.FormatData);
    key("ND=", mod ? mod->CntDev : 0);
    keyIfNotEmpty("MD=", d.Method);
    key("VK=", d.ValueType);
    key("SY=", d.SysID);
    key("BT=", d.BusTyp);
    key("DI=", static_cast<long long>(d.DevID));
    keyIfNotEmpty("ODLoc=", d.Location);
    // The text goes through upperDe here, while channel() writes the same field unchanged as
    // DZInfo=.
    if (!blank(d.ZInfo)) key("EI=", upperDe(d.ZInfo));
    keyIfNotEmpty("EH=", d.ExtHdwInfo);
    // IDataCount decides how many lines are written, and values that IData lacks become 0. A count
    // of 3 with the values 7 and 8 gives ID1=7, ID2=8 and ID3=0.
    if (d.IDataCount > 0) {
        key("IC=", d.IDataCount);
        for (int i = 0; i < d.IDataCount; ++i)
            line(QStringLiteral("ID") + num(i + 1) + u'=' +
                 num(static_cast<size_t>(i) < d.IData.size() ? d.IData[static_cast<size_t>(i)] : 0));
    }
}

void Writer::modules() {
    if (m_.ModulList.isEmpty()) return;
    line(QStringLiteral("@Module"));
    for (int i = 0; i < m_.ModulList.count(); ++i)
        if (TPSModul* mod = m_.ModulList.object(i)) writeModule(*mod);
    line(QStringLiteral("@C"));
}

void Writer::writeModule(TPSModul& module) {
    TPSModul* mod = &module;
    key("MName=", mod->Name);
    key("MDescr=", mod->Bez);
    key("MTyp=", mod->ModTyp);
    key("MResNam=", mod->ResName);
    key("MCntDev=", mod->CntDev);
    key("MID=", static_cast<long long>(mod->ModID));
    key("EPGM=", mod->EditPgm);
    key("MIDSTR=", mod->ModIDStr);
    key("MMod=", mod->AktModus);
    key("MSysT=", mod->SysID);
    key("MHdwI=", mod->HdwInterf);
    key("MAdrS=", mod->AdrS);
    key("MIPPort=", mod->IPPort);
    key("ZInfo=", mod->ZInfo);
    key("SerNo=", mod->SerNo);
    // The port is written a second time here, next to the address, although MIPPort= above already
    // carries it in every case.
    if (!blank(mod->IPAdr)) {
        key("IPAddr=", mod->IPAdr);
        key("IPPort=", mod->IPPort);
    }
    line(QStringLiteral("@Device"));
    // A channel without an object is left out, and channel() depends on that because it reads ObjP
    // without a test. In a save the user gets a message for each one, but the save goes on.
    for (const PDevice& d : mod->DeviceList) {
        if (!d) continue;
        if (!d->ObjP) {
            if (!plain_) m_.prompts().showMessage(MessageKind::Error, ProjectFileTexts::noObjectFor() + d->DevNam);
            continue;
        }
        channel(*d);
    }
    line(QStringLiteral("@ModNext"));
}

void Writer::channel(TDevice& d) {
    key("DNam=", d.DevNam);
    key("DONam=", d.DevNam);
    key("DAR=", d.HdwTyp);
    key("DON=", d.OrdNo);
    key("DForm=", d.FormatMsg);
    key("DFormD=", d.FormatData);
    key("CrtSrc=", QString(d.CreateSource));
    keyIfNotEmpty("DVTypeCode=", d.TypeCode);
    keyIfNotEmpty("Method=", d.Method);
    keyIfNotEmpty("DValType=", d.ValueType);
    key("DID=", static_cast<long long>(d.DevID));
    key("DCode=", d.DevCode);
    // The device takes over its object's description before it is written, so DBez= follows the
    // object. This changes the model, in plain mode too, and is why the parameter is not const.
    d.DevBez = d.ObjP->ObjDescr;
    key("DBez=", d.DevBez);
    keyIfNotEmpty("DLoc=", d.Location);
    keyIfNotBlank("DZInfo=", d.ZInfo);
    // IDC= is the stored count, IDD= all values in IData, each closed by ';': 7 and 8 give "7;8;".
    if (d.IDataCount > 0) {
        key("IDC=", d.IDataCount);
        QString values;
        for (int v : d.IData)
            values += num(v) + u';';
        key("IDD=", values);
    }
    keyIfNotEmpty("DVTyp=", d.ValueType);
    if (!d.ValueType.isEmpty()) key("DVMuMo=", d.MultiMode);
    keyIfNotEmpty("DVNam=", d.ValueName);
    key("DSY=", d.SysID);
    keyIfNotEmpty("EH=", d.ExtHdwInfo);
    key("BTY=", d.BusTyp);
    key("DAT=", d.AdrTyp);
    key("DAA=", d.Adr.AAdr);
    key("DLT=", d.Adr.LeitgNr);
    // Addresses of 0 are left out, and the number in the key keeps the others in place: 5, 0, 3, 0
    // gives DAdr1=5 and DAdr3=3.
    for (int i = 0; i < 4; ++i)
        if (d.Adr.Adr[static_cast<size_t>(i)] != 0)
            line(QStringLiteral("DAdr") + num(i + 1) + u'=' + num(d.Adr.Adr[static_cast<size_t>(i)]));
    key("DHI=", d.HdwInterf);
    key("DAS=", d.AdrS);
    keyIfNotEmpty("DASO=", d.AdrSOutput);
    keyIfNotEmpty("DIPA=", d.IPAddr);
    if (d.IPPort != 0) key("DIPP=", d.IPPort);
    keyIfNotEmpty("POSS=", d.HdwPoss);
    // A space means that there is no detail.
    if (d.HdwDetail != u' ') key("DET=", QString(d.HdwDetail));
}

// Writes the project-wide lists; a section appears only if its list has entries.
void Writer::tables() {
    if (!m_.UsrBMPList.isEmpty()) {
        line(QStringLiteral("@UsrBMPDefs"));
        for (int i = 0; i < m_.UsrBMPList.count(); ++i)
            key(" PicDef=", m_.UsrBMPList.object(i) ? m_.UsrBMPList.object(i)->s : QString());
    }
    // Stored entries come first as AS= lines, then the rows worked out from them between @PS and
    // @/PS. An entry for which PresenceRow gives nothing has no row, so rows and entries need not
    // match in number.
    if (!m_.AnwSimList.isEmpty()) {
        line(QStringLiteral("@AnwSimStr"));
        for (int i = 0; i < m_.AnwSimList.count(); ++i)
            key("AS=", m_.AnwSimList.text(i));
        line(QStringLiteral("@PS"));
        for (int i = 0; i < m_.AnwSimList.count(); ++i)
            if (const QString row = PresenceRow(m_, m_.AnwSimList.text(i)); !row.isEmpty()) line(row);
        line(QStringLiteral("@/PS"));
    }
    // Same pattern as above, but every entry gets its row here, so the two blocks have equal
    // length.
    if (!m_.MakroTimeList.isEmpty()) {
        line(QStringLiteral("@MakroTimeTable"));
        for (int i = 0; i < m_.MakroTimeList.count(); ++i)
            key("MT=", m_.MakroTimeList.text(i));
        line(QStringLiteral("@MAT"));
        for (int i = 0; i < m_.MakroTimeList.count(); ++i)
            line(MacroTimeRow(m_.MakroTimeList.text(i)));
        line(QStringLiteral("@/MAT"));
    }
    if (!m_.DebugEntries.isEmpty()) {
        line(QStringLiteral("@Debug"));
        for (const QString& entry : m_.DebugEntries)
            key(" Debug=", entry);
    }
    // The groups of the GROUPS= line once more, one to a line. No blank names turn up, because
    // config() has removed them earlier in the same build.
    if (!m_.GroupList.isEmpty()) {
        line(QStringLiteral("@ObjGroups"));
        for (int i = 0; i < m_.GroupList.count(); ++i)
            key("Group=", m_.GroupList.text(i));
    }
}

// Place and sun times come from the program settings, not from the project, so the same project
// saved under other settings gives other lines here.
void Writer::sun() {
    line(QStringLiteral("@SUN"));
    key("LE=", FloatText(s_.GeoLongitude));
    key("WI=", FloatText(s_.GeoLatitude));
    if (s_.SunriseOffset != 0) key("RK=", s_.SunriseOffset);
    if (s_.SunsetOffset != 0) key("SK=", s_.SunsetOffset);
    const std::pair<const char*, const QString*> limits[] = {{"RF=", &s_.SunriseEarliest},
                                                              {"RS=", &s_.SunriseLatest},
                                                              {"SF=", &s_.SunsetEarliest},
                                                              {"SS=", &s_.SunsetLatest}};
    // A limit that is not a valid time is taken as not set and gets no line.
    for (const auto& [k, t] : limits)
        if (isSetTime(*t)) key(k, TimeToSeconds(*t));
}

// Closes the main part with @E and writes the mail account as a block of its own between @CDATB
// and @CDATE. The two markers and the server lines are written even if no account is set up.
void Writer::mail() {
    const TMailData& d = m_.MailData;
    line(QStringLiteral("@E"));
    line(QStringLiteral("@CDATB"));
    line(QStringLiteral("&MD"));
    key("SMS=", d.SMTPServer);
    keyIfNotBlank("US=", d.UserName);
    keyIfNotBlank("PW=", d.Password);
    key("SMP=", d.SMTPServerPort);
    key("SSL=", d.SSLIdx);
    // Only the exception is written: without this line authentication is on.
    if (!d.Authenticate) line(QStringLiteral("SMA=0"));
    keyIfNotBlank("USS=", d.SMTPKonto);
    keyIfNotBlank("PWS=", d.SMTPPassw);
    keyIfNotBlank("MA=", d.MyMailAdress);
    line(QStringLiteral("&END"));
    line(QStringLiteral("@CDATE"));
}

// For the POSIX calls below, which take the name in the file system's encoding rather than as a
// QString.
std::string posixPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Puts ProjectChanged back, which building the bytes has cleared, so that a failed save still
// leaves the project marked as unsaved. It returns false so that callers can leave with "return
// fail(...)".
bool fail(ProjectModel& m, bool changedBefore, const QString& text) {
    m.prompts().showMessage(MessageKind::Error, text);
    m.ProjectChanged = changedBefore;
    return false;
}

// .SPB becomes .SPC, a hard link (or copy) of the old project file spg (named as
// the user chose it, "haus.spg" too) becomes .SPB; the old file stays in place
// until the work file is renamed over it.
bool rotateBackups(const std::string& base, const std::string& spg) {
    // .SPB has to be moved away first, because link() does not replace an existing name. If the
    // move fails, the result is false and the caller leaves the project file alone.
    const std::string spb = base + ".SPB", spc = base + ".SPC";
    if (::access(spb.c_str(), F_OK) == 0 && std::rename(spb.c_str(), spc.c_str()) != 0) return false;
    // Without an old project file, as in the first save under a name, there is nothing to back up.
    if (::access(spg.c_str(), F_OK) != 0) return true;
    // The link gives the old content a second name. When the work file is renamed over the project
    // file, only that name changes hands and .SPB keeps the old content.
    if (::link(spg.c_str(), spb.c_str()) == 0) return true;
    // Reached when the link fails, for example on a file system without hard links. QFile::copy
    // refuses an existing target, so any .SPB is removed before it.
    QFile::remove(QString::fromStdString(spb));
    return QFile::copy(QString::fromStdString(spg), QString::fromStdString(spb)) &&
           QFile::setPermissions(QString::fromStdString(spb), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Over a file read with an error the backups stay as they are, since .SPB may hold
// the last good version; only when there is no .SPB does the damaged file become it.
bool keepDamagedFile(const std::string& base, const std::string& spg) {
    const std::string spb = base + ".SPB";
    // Nothing to do counts as success: either a backup exists and must not be touched, or there is
    // no file to keep.
    if (::access(spb.c_str(), F_OK) == 0 || ::access(spg.c_str(), F_OK) != 0) return true;
    return ::link(spg.c_str(), spb.c_str()) == 0 ||
           (QFile::copy(QString::fromStdString(spg), QString::fromStdString(spb)) &&
            QFile::setPermissions(QString::fromStdString(spb), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

} // namespace

// Adds the byte values of a line to the running sum: "AB" adds 65 + 66 = 131. The cast to unsigned
// char makes bytes from 0x80 up count as 128 to 255 instead of negative, and the unsigned sum
// wraps on overflow, which a signed one may not do in C++.
std::int32_t AddLineChecksum(std::int32_t sum, const std::string& bytes) {
    auto u = static_cast<std::uint32_t>(sum);
    for (char c : bytes)
        u += static_cast<unsigned char>(c);
    return static_cast<std::int32_t>(u);
}


// Changes the model as well: objects are tidied, blank groups removed and ProjectChanged cleared.
// A caller that does not get the bytes stored has to restore the flag itself, as SaveProjectFile
// does.
std::string ProjectFileBytes(ProjectModel& m, const ProgramSettings& s, const QString& baseName) {
    return Writer(m, s).build(baseName);
}

std::string ObjectFileText(ProjectModel& m, TPSObj& obj) {
    // The object lines use no settings; default ones merely fill the writer's reference, and must
    // be declared before it so that they live longer.
    const ProgramSettings s;
    Writer w(m, s);
    w.setPlain();
    w.objectLines(obj);
    return w.take();
}

// Gives the module first and then its objects, the reverse of the project file's order. Objects
// are not tidied, but DevBez of each written channel is refreshed.
std::string ModuleFileText(ProjectModel& m, TPSModul& mod) {
    const ProgramSettings s;
    Writer w(m, s);
    w.setPlain();
    w.writeModule(mod);
    for (const PDevice& d : mod.DeviceList)
        if (d && d->ObjP) w.objectLines(*d->ObjP);
    return w.take();
}

// Gives the plain @Config and @Init lines without those that change by themselves, so that two
// results can be compared to see whether settings have changed. The USRCNT= line stays, so a
// different number of users still shows.
std::string CompiledSettingsText(ProjectModel& m, const ProgramSettings& s) {
    Writer w(m, s);
    w.setPlain();
    w.settingsLines();
    const std::string all = w.take();
    // Lines that differ at every save though nothing changed: the time of the
    // save, and passwords stored with a fresh key or salt (the project's users
    // and password are the project's own: a change to them changes the project).
    static constexpr std::string_view kEverySave[] = {"VER=", "User=", "PRPA="};
    std::string kept;
    for (std::size_t at = 0; at < all.size();) {
        // min() turns "not found" into the end of the text, so a last line without "\n" would be
        // handled too.
        const std::size_t end = std::min(all.find('\n', at), all.size());
        const std::string_view line(all.data() + at, end - at);
        bool drop = false;
        // Compares the start of the line, with case. substr from 0 is fine for lines shorter than
        // the key; they simply do not match.
        for (const std::string_view k : kEverySave)
            drop = drop || line.substr(0, k.size()) == k;
        if (!drop) kept.append(line).append(1, '\n');
        at = end + 1;
    }
    return kept;
}

// Saves in this order: settle the names, ask about a damaged file, build the bytes, write the work
// file, keep the old file as a backup, rename. Up to the final rename the project file itself is
// untouched in normal mode, so a failure before it costs no data.
bool SaveProjectFile(ProjectModel& m, const ProgramSettings& s, const QString& fileName, SaveMode mode) {
    // Must be read before ProjectFileBytes, which clears the flag.
    const bool changedBefore = m.ProjectChanged;
    if (blank(fileName)) return fail(m, changedBefore, ProjectFileTexts::invalidName());
    QString name = QString(fileName).replace(u'\\', u'/');
    // A name without any folder is placed in the data folder.
    if (!name.contains(u'/')) name = s.DataDir + u'/' + name;
    // Modes from 3 up write straight to the given name, with no work file, backup or renaming, and
    // leave the base name in VER= empty.
    const bool direct = static_cast<int>(mode) >= 3;
    const QString dir = QFileInfo(name).path();
    const QString written = direct ? name : dir + u'/' + QLatin1String(kWorkFileName);
    // Cuts four characters, so outside direct mode the name must come with a three-letter
    // extension: "haus.spg" gives "haus".
    const QString base = direct ? QString() : name.left(name.size() - 4);
    // The name as the user chose it ("haus.spg" stays lower case).
    const QString target =
        name.endsWith(QLatin1String(".SPG"), Qt::CaseInsensitive) ? name : base + QStringLiteral(".SPG");
    // DamagedFileName has to be an absolute path for this comparison to match. Saving under
    // another name or as an automatic backup does not count as saving over the damaged file.
    const bool overDamaged = mode == SaveMode::Normal && !m.DamagedFileName.isEmpty() &&
                             QFileInfo(target).absoluteFilePath() == m.DamagedFileName;
    if (overDamaged && !m.DamagedSaveAgreed) {
        if (m.prompts().showMessage(MessageKind::Warning, ProjectFileTexts::saveOverDamaged().arg(target),
                                    MessageButtons::YesNoDefaultNo) != MessageAnswer::Yes) {
            m.ProjectChanged = changedBefore;
            return false;
        }
        // Remembered in the model, so the question is not repeated at the next save.
        m.DamagedSaveAgreed = true;
    }
    // From here on the model is already tidied and marked as unchanged, so every way out on an
    // error has to go through fail().
    const std::string bytes = ProjectFileBytes(m, s, QFileInfo(base).fileName());
    std::string error;
    // Mode 0600 leaves the file to its owner alone. The work file lies in the target's folder, so
    // the later rename stays within one file system and replaces the target in one step.
    if (!RewriteFile(posixPath(written), bytes, 0600, &error)) {
        // an existing folder without the right to write in it is said as such
        if (QFileInfo(dir).isDir() && ::access(posixPath(dir).c_str(), W_OK | X_OK) != 0)
            return fail(m, changedBefore, ProjectFileTexts::noWriteRight().arg(dir));
        return fail(m, changedBefore, ProjectFileTexts::badPath() + QStringLiteral(": \r") + written);
    }
    if (mode == SaveMode::Normal) {
        const std::string b = posixPath(base);
        const bool kept = overDamaged ? keepDamagedFile(b, posixPath(target)) : rotateBackups(b, posixPath(target));
        // The rename is tried only once the backup is in place. If either fails, the new data
        // stays in the work file, which the message names.
        if (!kept || std::rename(posixPath(written).c_str(), posixPath(target).c_str()) != 0)
            return fail(m, changedBefore, ProjectFileTexts::renameFailed().arg(target, written));
    } else if (mode == SaveMode::AutoBackup) {
        // An automatic backup replaces only the .SPA file; the project file, .SPB and .SPC are not
        // touched.
        const QString target = base + QStringLiteral(".SPA");
        if (std::rename(posixPath(written).c_str(), posixPath(target).c_str()) != 0)
            return fail(m, changedBefore, ProjectFileTexts::renameFailed().arg(target, written));
    }
    // Any other mode comes here without a rename, so its data stays in the file that was written.
    return true;
}

} // namespace quintor
