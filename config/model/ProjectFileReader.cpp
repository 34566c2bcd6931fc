/*
 * Reads a project file line by line into the model, either as the open project or as an import
 * into it. LoadProjectFile finds the file and takes its bytes, loadData prepares the model and
 * settles the file names by the result, and Reader::run checks the header, descrambles the lines
 * and hands them to handle. A line starting with '@' chooses the section or opens an object; other
 * lines go to the method of the current section, which fills the record opened last. Links between
 * records are made after the last line, when both ends exist.
 */
#include "config/model/ProjectFileReader.h"

#include "common/LineScramble.h"
#include "common/ScrambledFile.h"
#include "common/qt/FormatSettings.h"
#include "common/qt/PasswordScramble.h"
#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "config/model/ModelTexts.h"
#include "config/model/MultiProjectBlock.h"
#include "config/model/PasswordHash.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileTexts.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectMode.h"
#include "config/model/ProjectModeFiles.h"
#include "config/model/SharedHelpers.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace quintor {

namespace {

// Thrown for a value or record that cannot be read. Reader::run catches it, shows the line with
// its number and gives up the load.
struct ParseError {};

// Line 2 of every project file the writer makes.
constexpr std::string_view kEditionWord = "KAMBRELL";

// For values that have to be whole numbers: other text ends the load, unlike optInt and ToIntDef,
// which let it go on.
int toInt(const QString& v) {
    const auto n = ParseIntText(v);
    if (!n) throw ParseError{};
    return *n;
}

// Unsigned 32-bit; old files hold negative values for the upper half.
std::uint32_t toUInt32(const QString& v) {
    const auto n = ParseIntegerText(v);
    if (!n || *n < -2147483648LL || *n > 4294967295LL) throw ParseError{};
    // The cast wraps negative values into the upper half, so -1 and 4294967295 give the same
    // number.
    return static_cast<std::uint32_t>(*n);
}

// Leaves out untouched when the text is no number, so a default set beforehand survives; the
// result tells the caller which case it was.
bool optInt(const QString& v, int& out) {
    const auto n = ParseIntText(v);
    if (n) out = *n;
    return n.has_value();
}

QChar firstChar(const QString& v, QChar def) { return v.isEmpty() ? def : v[0]; }

// A layout flag: a number gives false for 0, the words True and False count;
// anything else leaves the flag.
void rowFlag(const QString& v, bool& out) {
    int n = 0;
    if (optInt(v, n))
        out = n != 0;
    else if (v.compare(u"True"_qs, Qt::CaseInsensitive) == 0)
        out = true;
    else if (v.compare(u"False"_qs, Qt::CaseInsensitive) == 0)
        out = false;
}

// The state of a single load. The record pointers refer to records held by the model and name the
// one that the following lines fill. For views, modules and channels a null pointer makes an
// import skip the lines and a plain load fail; for objects skipRecord_ does the skipping, and a
// null obj_ is an error in both kinds of load.
class Reader {
public:
    Reader(ProjectModel& m, ProgramSettings& s, const LoadOptions& o, QString sourceDir, QString name)
        : m_(m), s_(s), o_(o), import_(o.kind == LoadKind::Import), sourceDir_(std::move(sourceDir)),
          name_(std::move(name)) {}

    LoadResult run(const std::vector<std::string_view>& lines);

private:
    void handle(const QString& line);
    void sectionLine(const QString& line);
    void keyed(QStringView key, const QString& value, const QString& line);
    void config(QStringView key, const QString& value);
    void init(QStringView key, const QString& value);
    void object(QStringView key, const QString& value);
    void plan(const QString& line);
    void visu(const QString& line);
    void module(QStringView key, const QString& value);
    void device(QStringView key, const QString& value);
    void mail(const QString& line);
    void bind();

    ProjectModel& m_;
    ProgramSettings& s_;
    // Held by reference like the model and the settings, so the options have to outlive the
    // reader.
    const LoadOptions& o_;
    bool import_;
    QString sourceDir_;
    QString name_; // the file as named in messages
    ProjectSection section_ = ProjectSection::None;
    TViewInfo* view_ = nullptr;
    // Stays set when the section changes, because the channels of a later device section are
    // attached to it.
    TPSModul* module_ = nullptr;
    TDevice* device_ = nullptr;
    TPSObj* obj_ = nullptr;
    bool skipRecord_ = false; // import: a record whose name exists
    // Set by config when the file is refused as too new; run stops right after that line.
    bool newerStop_ = false;
    bool sawSection_ = false; // a section or object line was read
    DefaultsSection global_ = DefaultsSection::None;
    bool mailBlock_ = false; // between "&MD" and "&END"
};

// Handles the lines that start with '@'. Besides switching the section they may open an object or
// carry a password entry. An unknown word is skipped and leaves the current section in force.
void Reader::sectionLine(const QString& line) {
    // The checksum line is evaluated in run. It must not switch the section or count as a sign of
    // a real project file.
    if (line.startsWith(u"@CS=")) return;
    if (line.startsWith(u"@Object") || line.startsWith(u"@ContObj")) {
        section_ = ProjectSection::Object;
        sawSection_ = true;
        QString value = line;
        // A "@ContObj" line ends here: it only switches back to the object section, and the open
        // object and its skip flag stay as they were.
        if (!GetKeyValue(QStringLiteral("@Object"), value)) return;
        // The name ends at the first ';', so "Lampe;UNU=1" opens the object "Lampe" and clears its
        // Used flag.
        const int semi = value.indexOf(u';');
        const QString name = semi < 0 ? value : value.left(semi);
        const QString rest = semi < 0 ? QString() : value.mid(semi + 1, 1024);
        obj_ = nullptr;
        skipRecord_ = false;
        // An import does not change an object that is already in the project. The flag makes the
        // keys, plan lines and visu lines of the record pass without effect until another object
        // or an end word clears it.
        if (import_ && m_.ObjList.contains(name)) {
            skipRecord_ = true;
            return;
        }
        PPSObj cell = CreateObj(m_, name, false, true);
        obj_ = cell.get();
        // With no object created obj_ stays null, and the next line that needs it ends the load.
        if (!obj_) return;
        if (GetKeyField(QStringLiteral("UNU="), rest) == u"1"_qs) obj_->Used = false;
        if (name == ProjectFileTexts::displaySU()) m_.ProjectData.AnzSU = true;
        if (name == ProjectFileTexts::displaySA()) m_.ProjectData.AnzSA = true;
        return;
    }
    // Password entries have the form "@XT", a kind 'P' or 'C', a letter A to D for the place, then
    // '='. So "@XTPB=" fills PW[1]. Lines of another shape are ignored without an error, but a
    // code behind 'C' has to be a number.
    if (line.mid(1, 2) == u"XT"_qs) {
        const QChar kind = line.size() > 3 ? line[3] : QChar();
        const int letter = line.size() > 4 ? line[4].unicode() - u'A' : -1;
        if (letter < 0 || letter > 3 || line.size() < 6 || line[5] != u'=') return;
        const QString value = line.mid(6);
        // A hash has to stay whole to be of use, so the length limit applies to clear passwords
        // only. Those are turned into hashes at the end of run.
        if (kind == u'P')
            m_.EinstData.PW[static_cast<size_t>(letter)] =
                IsHashedPassword(value) ? value : value.left(SecurityPasswordMaxLength);
        else if (kind == u'C')
            m_.EinstData.PWCode[static_cast<size_t>(letter)] = toInt(value);
        return;
    }
    // The whole line has to equal one of these words, so a section line with anything behind the
    // word is not recognised. Two of the words, "@C" and "@CDATE", map to None and close what was
    // open.
    static const std::unordered_map<std::u16string, ProjectSection> sections = {
        {u"@C", ProjectSection::None},
        {u"@Init", ProjectSection::Init},
        {u"@Config", ProjectSection::Config},
        {u"@Module", ProjectSection::Module},
        {u"@ModNext", ProjectSection::Module},
        {u"@Device", ProjectSection::Device},
        {u"@UsrBMPDefs", ProjectSection::UsrBMPDefs},
        {u"@AnwSimStr", ProjectSection::AnwSimStr},
        {u"@MakroTimeTable", ProjectSection::MakroTimeTable},
        {u"@Debug", ProjectSection::Debug},
        {u"@ObjGroups", ProjectSection::ObjGroups},
        {u"@Plan", ProjectSection::Plan},
        {u"@Visu", ProjectSection::Visu},
        {u"@MULTIPROJECTDATA", ProjectSection::MultiProject},
        {u"@GLOBALPROJECTDATA", ProjectSection::GlobalProject},
        {u"@CDATB", ProjectSection::Mail},
        {u"@CDATE", ProjectSection::None},
        {u"@HDW", ProjectSection::Hdw}};
    const auto it = sections.find(line.toStdU16String());
    if (it == sections.end()) return;
    section_ = it->second;
    sawSection_ = true;
    // Dropping the object here keeps a later plan or visu section from adding to a record that has
    // ended. The pointers to view, module and channel are kept.
    if (section_ == ProjectSection::None) {
        obj_ = nullptr;
        skipRecord_ = false;
    }
}

// Routes one line of clear text. Sections with a line form of their own get the whole line; the
// others expect "key=value" and go on to keyed.
void Reader::handle(const QString& line) {
    if (line.startsWith(u'@')) {
        sectionLine(line);
        return;
    }
    switch (section_) {
    case ProjectSection::None:
    case ProjectSection::Hdw:
        return;
    case ProjectSection::Plan:
        if (!skipRecord_) plan(line);
        return;
    case ProjectSection::Visu:
        if (!skipRecord_) visu(line);
        return;
    case ProjectSection::MultiProject:
        // A carried setting that cannot be read counts as a broken line and ends the load.
        if (!ReadCarriedSetting(m_, s_, line, sourceDir_)) throw ParseError{};
        return;
    case ProjectSection::GlobalProject:
        ReadCarriedDefaults(m_, global_, line);
        return;
    case ProjectSection::Mail:
        // Whether the file's mail account takes effect is decided from the model and the kind of
        // load; otherwise its lines are dropped and the present account stays.
        if (ProjectAccountReplacesProgramOne(m_, import_)) mail(line);
        return;
    default:
        break;
    }
    const int eq = line.indexOf(u'=');
    // Lines without '=' are ignored in the keyed sections, blank ones among them.
    if (eq < 0) return;
    QStringView key = QStringView(line).left(eq);
    // Keys may be indented: leading blanks and control characters are cut off before the key is
    // compared.
    while (!key.isEmpty() && key[0] <= u' ')
        key = key.mid(1);
    QString value = line;
    if (!GetKeyValue(key, value)) return;
    keyed(key, value, line);
}

// Passes the key to the method of the current section. The simple list sections are filled here,
// one entry for each line with their key, and other keys in them are ignored.
void Reader::keyed(QStringView key, const QString& value, const QString&) {
    switch (section_) {
    case ProjectSection::Config:
        config(key, value);
        break;
    case ProjectSection::Init:
        init(key, value);
        break;
    case ProjectSection::Object:
        if (!skipRecord_) object(key, value);
        break;
    case ProjectSection::Module:
        module(key, value);
        break;
    case ProjectSection::Device:
        device(key, value);
        break;
    case ProjectSection::UsrBMPDefs:
        // The picture is listed under the second field of its definition, while the object beside
        // it keeps the whole text.
        if (key == u"PicDef"_qs) m_.UsrBMPList.add(GetSepField(2, value), new TStrObj(value, 0));
        break;
    case ProjectSection::AnwSimStr:
        if (key == u"AS"_qs) m_.AnwSimList.add(value);
        break;
    case ProjectSection::MakroTimeTable:
        if (key == u"MT"_qs) m_.MakroTimeList.add(value);
        break;
    case ProjectSection::Debug:
        if (key == u"Debug"_qs) m_.DebugEntries.append(value);
        break;
    case ProjectSection::ObjGroups:
        if (key == u"Group"_qs) m_.GroupList.add(value);
        break;
    default:
        break;
    }
}

// The block leaves out blank texts and a set login flag: "&MD" starts from them.
void Reader::mail(const QString& line) {
    TMailData& d = m_.MailData;
    if (line == u"&MD"_qs) {
        mailBlock_ = true;
        d.SMTPServer.clear();
        d.UserName.clear();
        d.Password.clear();
        d.SMTPKonto.clear();
        d.SMTPPassw.clear();
        d.MyMailAdress.clear();
        d.Authenticate = true;
        return;
    }
    if (line == u"&END"_qs) {
        mailBlock_ = false;
        return;
    }
    const int eq = line.indexOf(u'=');
    // Only lines inside the block count, so a text cannot reach the account before "&MD" has
    // emptied the old ones.
    if (!mailBlock_ || eq < 0) return;
    const QString key = line.left(eq);
    // Only the first '=' separates key and value, so a password may contain further ones.
    const QString value = line.mid(eq + 1);
    const std::pair<const char16_t*, QString*> texts[] = {{u"SMS", &d.SMTPServer}, {u"US", &d.UserName},
                                                          {u"PW", &d.Password},    {u"USS", &d.SMTPKonto},
                                                          {u"PWS", &d.SMTPPassw},  {u"MA", &d.MyMailAdress}};
    for (const auto& [k, field] : texts)
        if (key == QStringView(k)) *field = value;
    // "&MD" does not reset the port and the SSL index, so a missing or unreadable number leaves
    // the earlier value in place.
    if (key == u"SMP"_qs) optInt(value, d.SMTPServerPort);
    if (key == u"SSL"_qs) optInt(value, d.SSLIdx);
    // Login is switched off by "0" alone; another value switches it on.
    if (key == u"SMA"_qs) d.Authenticate = value != u"0"_qs;
}

void Reader::config(QStringView key, const QString& value) {
    TEinstData& e = m_.EinstData;
    if (key == u"VER"_qs) {
        const int fields = static_cast<int>(value.count(u'/')) + 1;
        // The build is the part behind the last '/', cut to six characters: "4.1 / 180628" gives
        // "180628".
        const QString build = GetCharField(fields, value, u'/').trimmed().left(6);
        m_.ProjectFileBuild = build;
        // The builds are compared as plain numbers. A file may be up to 320 ahead of the program:
        // for a program build of 180628, 180948 still loads and 180949 counts as too new. A build
        // that is no number ends the load.
        if (toInt(build) - toInt(QLatin1String(kProgramBuild)) <= 320) return;
        // Refuses the file while the model's counter is below three; once it has reached three,
        // the file is read after a mere warning.
        if (m_.NewerFileRefusals < 3) {
            m_.prompts().showMessage(MessageKind::Error, ProjectFileTexts::newerRefused());
            ++m_.NewerFileRefusals;
            newerStop_ = true;
            return;
        }
        m_.prompts().showMessage(MessageKind::Warning, ProjectFileTexts::newerWarning());
    } else if (key == u"PFHIST"_qs) {
        e.CentPathHistory = value;
    } else if (key == u"PFWRITE"_qs) {
        e.CentPathWritefile = value;
    } else if (key == u"PUBHOLIS"_qs) {
        e.Feiertage = value;
    } else if (key == u"FREEDAYS"_qs) {
        e.FreieTage = value;
    } else if (key == u"User"_qs) {
        // Plain fields: a stored password may hold '"'.
        const QStringList f = value.split(u';');
        const QString name = f.value(0);
        // An import keeps the user that is already there, with its password and views.
        if (import_ && m_.UserList.contains(name)) return;
        auto user = std::make_unique<TUserData>();
        user->Username = name;
        const QString pw = f.value(1);
        // Builds before 180628 store the password as it is, later ones scrambled. The comparison
        // is one of texts, which follows the number order as long as both have six digits, and it
        // needs the "VER" line to have been read before the users.
        if (!pw.trimmed().isEmpty()) user->Passw = m_.ProjectFileBuild < u"180628"_qs ? pw : DescramblePassw(pw);
        user->Views = f.value(2);
        // The list takes the record over only here, so an error further up would still free it.
        m_.UserList.add(name, user.release());
    } else if (key == u"ShowPassw"_qs) {
        e.ShowPassw = true;
    } else if (key == u"ALARMMAILADDR"_qs) {
        e.AlarmMailAddr = value;
    } else if (key == u"ALARMOBJ"_qs) {
        e.AlarmObj = value;
    }
}

// Fills the views and the general settings. A "View" line opens a view, and the keys beginning
// with '-' that follow it describe the list view inside it.
void Reader::init(QStringView key, const QString& value) {
    TProjectData& p = m_.ProjectData;
    TEinstData& e = m_.EinstData;
    if (key == u"View"_qs) {
        const QString name = GetSepField(1, value);
        // A view that exists is not built again. On an import view_ is cleared as well, so the '-'
        // lines of the skipped view cannot land in the one read before it.
        if (m_.ViewList.contains(name)) {
            if (import_) view_ = nullptr;
            return;
        }
        auto v = std::make_unique<TViewInfo>();
        v->Name = name;
        v->BKColor = 0xFFFFFF;
        // Defaults and targets stand in the order of fields 2 to 5. Each field falls back by
        // itself: "40;;700;x" gives top 40, left 30, width 700 and height 450.
        const int defaults[] = {30, 30, 610, 450};
        int* fields[] = {&v->Top, &v->Left, &v->Width, &v->Height};
        for (int i = 0; i < 4; ++i)
            if (!optInt(GetSepField(i + 2, value), *fields[i])) *fields[i] = defaults[i];
        if (const QString bmp = GetSepField(6, value); !bmp.isEmpty()) {
            v->BitmapNam = bmp;
            // A picture name without a folder is marked as standing in the standard folder. Both
            // kinds of slash are tested, since a path in the file may be written in the Windows
            // way.
            if (!bmp.contains(u'/') && !bmp.contains(u'\\')) v->StdDir = 1;
        }
        // A missing colour leaves the white set above, but one that is present and unreadable ends
        // the load, unlike the sizes.
        if (const QString color = GetSepField(7, value); !color.isEmpty()) v->BKColor = toInt(color);
        // The plain pointer is taken before the list takes over the view, and from here on it is
        // the target of the '-' lines.
        view_ = v.get();
        m_.ViewList.add(name, v.release());
        return;
    }
    if (key.startsWith(u'-')) {
        if (!view_) {
            if (import_) return;
            throw ParseError{};
        }
        if (key == u"-Vals"_qs) {
            // Starts a new list view, so "-Vals" has to come before the column, heading and object
            // lines. Reading stops at the first of the ten numbers that cannot be read: those
            // before it are kept, and font name and height are not looked at.
            view_->ListInfoViewP = std::make_unique<TListViewInfo>();
            TListViewInfo& l = *view_->ListInfoViewP;
            int* ints[] = {&l.Top, &l.Left, &l.Width, &l.ColCount, &l.RowCount, &l.RowHeight, &l.FontSize,
                           &l.FontColor, &l.FontStyle, &l.BgColor};
            for (int i = 0; i < 10; ++i)
                if (!optInt(GetSepField(i + 1, value), *ints[i])) return;
            l.FontName = GetSepField(11, value);
            // A line that ends before the twelfth field gets a height of 160.
            if (!optInt(GetSepField(12, value), l.Height)) l.Height = 160;
            return;
        }
        TListViewInfo* l = view_->ListInfoViewP.get();
        // These lines write into the list view and need one. "-ObjCnt" is let through without it
        // because its count is not used: the object list grows with each "-Obj" line.
        if (key != u"-ObjCnt"_qs && !l) throw ParseError{};
        if (key == u"-ColsW"_qs)
            l->ColsWidth = value;
        else if (key == u"-Head"_qs)
            l->Headlines = value;
        else if (key == u"-Obj"_qs)
            l->ObjectList.add(value);
        return;
    }
    // These texts are taken over as they stand; a key found here is finished and does not reach
    // the switches below.
    const std::pair<const char16_t*, QString*> texts[] = {
        {u"SM", &p.SabotageMacro},      {u"LM", &p.LowBatMacro},     {u"CM", &p.ComErrMacro},
        {u"GE", &p.GeneralErrMacro},    {u"HS", &p.HistoryLevelObj}, {u"SL", &p.SysLogSwitch},
        {u"SH", &p.MainSwitchHeating},  {u"SC", &p.MainSwitchCooling}, {u"PRPA", &e.ProjPassw},
        {u"SMSCode", &e.SMSCode},       {u"VPNTOKEN", &e.VPNToken},  {u"VPNSUBDOMAIN", &e.VPNSubdomain},
        {u"VPNSERVER", &e.VPNServer},   {u"APPUP1", &e.AppUserPassw}, {u"SQLADDR", &p.SQLiteIPAddr}};
    for (const auto& [k, f] : texts)
        if (key == QStringView(k)) {
            *f = value;
            return;
        }
    // "Hist" and "Debug" can only switch on here, and another value leaves the setting alone,
    // whereas "SQLHIST" sets its switch both ways.
    if (key == u"Hist"_qs && value == u"1"_qs) p.HistoryLevel = 1;
    if (key == u"SQLHIST"_qs) p.UseSQLiteHist = value == u"1"_qs;
    if (key == u"Debug"_qs && value == u"1"_qs) p.DebugOn = true;
}

// Fills the open object. The tables sort the plain keys by the kind of their field, and a key
// found in one is finished there. Keys that need a conversion or go into a list follow below them,
// and unknown keys are ignored.
void Reader::object(QStringView key, const QString& value) {
    if (!obj_) throw ParseError{};
    TPSObj& o = *obj_;
    const std::pair<const char16_t*, QString*> texts[] = {
        {u"OD", &o.ObjDescr}, {u"VU", &o.VUnit},   {u"TC", &o.TypeCode},        {u"LO", &o.Location},
        {u"RC", &o.RoomCode}, {u"OTI", &o.TypInfo}, {u"OSI", &o.TypInfoB},      {u"OT", &o.ObjTyp},
        {u"SVS", &o.StartVal}, {u"VOC", &o.VoiceComand}, {u"OMO", &o.MainObjStr}, {u"OSV", &o.SysVars},
        {u"EXI", &o.ExtInfo}};
    for (const auto& [k, f] : texts)
        if (key == QStringView(k)) {
            *f = value;
            return;
        }
    const std::pair<const char16_t*, int*> ints[] = {
        {u"OF", &o.Format},      {u"OEdtPg", &o.EditPgm}, {u"OUI", &o.ObjUserID}, {u"HWC", &o.HdwConfirm},
        {u"OVC", &o.ValCode},    {u"ODC", &o.DevCode},    {u"BI", &o.BitInfos},   {u"HWT", &o.HdwTyp},
        {u"HWK", &o.HdwKind}};
    for (const auto& [k, f] : ints)
        if (key == QStringView(k)) {
            *f = toInt(value);
            return;
        }
    const std::pair<const char16_t*, bool*> flags[] = {
        {u"STQ", &o.StatusCheck}, {u"SNA", &o.SendAssign}, {u"VCO", &o.VoiceControl}, {u"ONA", &o.NotActive},
        {u"BEE", &o.DoBeep},      {u"HIS", &o.History},    {u"EDC", &o.EditChanged}};
    for (const auto& [k, f] : flags)
        if (key == QStringView(k)) {
            // Only "1" has an effect; with another value the flag keeps what the new object was
            // created with.
            if (value == u"1"_qs) *f = true;
            return;
        }
    if (key == u"VIS"_qs) {
        // The file states visibility and the field the opposite, so "0" sets the flag.
        if (value == u"0"_qs) o.Unvisible = true;
    } else if (key == u"OK"_qs) {
        o.ObjArt = firstChar(value, u' ');
    } else if (key == u"EXE"_qs) {
        o.ExecEvent = static_cast<std::uint16_t>(toInt(value));
    } else if (key == u"ETI"_qs) {
        o.ExecTime = static_cast<std::uint16_t>(toInt(value));
    } else if (key == u"INO"_qs) {
        o.InternObj = static_cast<std::uint8_t>(toInt(value));
    } else if (key == u"ON"_qs) {
        o.OrdNo = toInt(value);
    } else if (key == u"ALLV"_qs) {
        // Written as the program writes doubles ("1e+06" included); no "inf" or "nan".
        if (const auto d = ParseDecimalText(value, DecimalMark::DotOrComma, true)) o.AllVal = *d;
    } else if (key == u"MIV"_qs) {
        o.minVal = toInt(value);
    } else if (key == u"MAV"_qs) {
        o.maxVal = toInt(value);
    } else if (key == u"*P"_qs) {
        // The entries of this list carry a leading '-' that the file leaves out.
        o.AnwList.add(u'-' + value);
    } else if (key == u"*V"_qs) {
        // Keeps the entry up to and including the third ';' and drops the computed code behind it:
        // "x;T;5;-1" becomes "x;T;5;", the form that VariableLine takes. An entry with fewer
        // separators is kept whole.
        int semis = 0, cut = -1;
        for (int i = 0; i < value.size(); ++i)
            if (value[i] == u';' && ++semis == 3) {
                cut = i + 1;
                break;
            }
        o.VarList.add(cut < 0 ? value : value.left(cut));
    } else if (key == u"*G"_qs) {
        o.Groups.add(value);
    } else if (key == u"*TT"_qs) {
        o.timeTable().add(value);
    } else if (key == u"*Note"_qs) {
        o.Note.add(value);
    }
}

// One line is one placement of the open object: name, visu name, left, top, width and height.
// Several lines give several placements in the order of the file.
void Reader::plan(const QString& line) {
    if (!obj_) throw ParseError{};
    TPlan p;
    p.Name = GetSepField(1, line);
    p.VisuName = GetSepField(2, line);
    optInt(GetSepField(3, line), p.Left);
    optInt(GetSepField(4, line), p.Top);
    // A width below 3 is replaced by 40 and a height below 3 by 20. A field that is missing or
    // unreadable leaves the default of TPlan instead.
    if (optInt(GetSepField(5, line), p.Width) && p.Width < 3) p.Width = 40;
    if (optInt(GetSepField(6, line), p.Height) && p.Height < 3) p.Height = 20;
    obj_->Plan.push_back(p);
}

// Reads one display form of the open object. Name, type and input flag stand first in fixed
// places, and the other values are found by their keys.
void Reader::visu(const QString& line) {
    if (!obj_) throw ParseError{};
    TVisuForm v;
    v.VisuName = GetSepField(1, line);
    v.VisuType = firstChar(GetSepField(2, line), u' ');
    rowFlag(GetSepField(3, line), v.NoInput);
    // Steps over the three fixed fields, so that a name holding something like a key is not
    // searched. A line that ends early leaves nothing to search.
    QStringView rest = line;
    for (int i = 0; i < 3; ++i) {
        const qsizetype semi = rest.indexOf(u';');
        rest = semi < 0 ? QStringView() : rest.mid(semi + 1);
    }
    auto field = [&rest](const char16_t* k) { return GetKeyField(QStringView(k), rest); };
    // A number that is missing or unreadable becomes 0, whereas a flag in the same state keeps the
    // default of TVisuForm.
    auto num = [&field](const char16_t* k, int& out) { out = ToIntDef(field(k), 0); };
    auto flagOf = [&field](const char16_t* k, bool& out) { rowFlag(field(k), out); };
    const QChar vt = v.VisuType;
    // Which keys are looked for depends on the object's ObjArt and then on the visu type, so the
    // object's "OK" line has to come before its visu lines.
    if (obj_->ObjArt == u'U') {
        num(u"UF=", v.OutForm);
        num(u"IN=", v.ScreenInputKind);
        // A ';' would end the field, so the file holds '~' in its place: "SI=a~b" gives "a;b".
        v.TypInfoB = field(u"SI=").replace(u'~', u';');
        if (vt == u'I') flagOf(u"ST=", v.Stretch);
    } else {
        num(u"NF=", v.OutKindNumIdx);
        num(u"VF=", v.OutValIdx);
        if (obj_->ObjArt == u'B') flagOf(u"ST=", v.Stretch);
    }
    if (vt == u'G') {
        num(u"GD=", v.GgeDir);
        num(u"CH=", v.BarColorHigh);
        num(u"SV=", v.BarColorSwitchVal);
    } else if (vt == u'R' || vt == u'D' || vt == u'J' || vt == u'X' || vt == u'Y') {
        num(u"GD=", v.GgeDir);
        flagOf(u"ST=", v.Stretch);
    } else if (vt == u'P') {
        num(u"CC=", v.PanelChars);
        num(u"RC=", v.PanelRows);
    }
    flagOf(u"NH=", v.NoHeadline);
    flagOf(u"OS=", v.Panel.Border);
    flagOf(u"NV=", v.NoValue);
    num(u"CL=", v.BarColor);
    num(u"PC=", v.Panel.Color);
    num(u"BI=", v.Panel.BevelInnerIdx);
    num(u"BO=", v.Panel.BevelOuterIdx);
    num(u"BW=", v.Panel.BevelWidth);
    num(u"OW=", v.Panel.BorderWidth);
    v.FontHead.Name = field(u"HN=");
    v.FontVal.Name = field(u"VN=");
    num(u"HS=", v.FontHead.Size);
    num(u"VS=", v.FontVal.Size);
    num(u"HC=", v.FontHead.Color);
    num(u"VC=", v.FontVal.Color);
    v.FontHead.StyleByte = static_cast<std::uint8_t>(ToIntDef(field(u"HY="), 0));
    v.FontVal.StyleByte = static_cast<std::uint8_t>(ToIntDef(field(u"VY="), 0));
    obj_->VisuForm.push_back(v);
}

// Fills the modules. "MName" opens one and the other keys go to the module opened last.
void Reader::module(QStringView key, const QString& value) {
    if (key == u"MName"_qs) {
        // A known module is not created again. On an import module_ is cleared too, which makes
        // both the keys of the skipped module and the channels that follow it pass without effect.
        if (m_.ModulList.contains(value)) {
            if (import_) module_ = nullptr;
            return;
        }
        module_ = CreateModule(m_, value).get();
        return;
    }
    if (!module_) {
        if (import_) return;
        throw ParseError{};
    }
    TPSModul& mod = *module_;
    // Numbers are strict here and end the load when they cannot be read. The exception is
    // "IPPort", which gives 0, while "MIPPort" fills the same field strictly.
    if (key == u"MDescr"_qs) mod.Bez = value;
    else if (key == u"MTyp"_qs) mod.ModTyp = value;
    else if (key == u"MResNam"_qs) mod.ResName = value;
    else if (key == u"MCntDev"_qs) mod.CntDev = static_cast<std::uint16_t>(toInt(value));
    else if (key == u"MID"_qs) mod.ModID = toUInt32(value);
    else if (key == u"EPGM"_qs) mod.EditPgm = value.trimmed();
    else if (key == u"MIDSTR"_qs) mod.ModIDStr = value;
    else if (key == u"MMod"_qs) mod.AktModus = static_cast<std::uint16_t>(toInt(value));
    else if (key == u"MSysT"_qs) mod.SysID = static_cast<std::uint16_t>(toInt(value));
    else if (key == u"MHdwI"_qs) mod.HdwInterf = value;
    else if (key == u"MAdrS"_qs) mod.AdrS = value;
    else if (key == u"MIPPort"_qs) mod.IPPort = static_cast<std::uint16_t>(toInt(value));
    else if (key == u"ZInfo"_qs) mod.ZInfo = toInt(value);
    else if (key == u"SerNo"_qs) mod.SerNo = value;
    else if (key == u"IPAddr"_qs) mod.IPAdr = value;
    else if (key == u"IPPort"_qs) mod.IPPort = static_cast<std::uint16_t>(ToIntDef(value, 0));
}

// Fills the channels. "DNam" opens one under the current module, and the other keys go to the
// channel opened last.
void Reader::device(QStringView key, const QString& value) {
    if (key == u"DNam"_qs) {
        if (!module_) {
            // A channel belongs to a module; without one the record is broken.
            if (import_) {
                // Cleared so that the keys of the skipped channel do not change the one read
                // before it.
                device_ = nullptr;
                return;
            }
            throw ParseError{};
        }
        // A name already in the list opens no second channel, and on an import the lines of that
        // channel are skipped.
        if (m_.DevList.contains(value)) {
            if (import_) device_ = nullptr;
            return;
        }
        // The channel is attached to the module opened last, so a module has to stand before its
        // channels in the file.
        device_ = AddDevice(m_, module_->ModulP, value).get();
        return;
    }
    if (!device_) {
        if (import_) return;
        throw ParseError{};
    }
    TDevice& d = *device_;
    // Some fields can be filled by either of two keys: "DValType" and "DVTyp", "DCode" and "DTyp".
    // "DAdr1" to "DAdr4" fill Adr[0] to Adr[3]. An empty "CrtSrc" or "DET" keeps the letter that
    // was there.
    if (key == u"DONam"_qs) d.DevNam = value;
    else if (key == u"DAR"_qs) d.HdwTyp = toInt(value);
    else if (key == u"DON"_qs) d.OrdNo = toInt(value);
    else if (key == u"DForm"_qs) d.FormatMsg = toInt(value);
    else if (key == u"DFormD"_qs) d.FormatData = toInt(value);
    else if (key == u"CrtSrc"_qs) d.CreateSource = firstChar(value, d.CreateSource);
    else if (key == u"DVTypeCode"_qs) d.TypeCode = value;
    else if (key == u"Method"_qs) d.Method = value;
    else if (key == u"DValType"_qs || key == u"DVTyp"_qs) d.ValueType = value;
    else if (key == u"DID"_qs) d.DevID = toUInt32(value);
    else if (key == u"DCode"_qs || key == u"DTyp"_qs) d.DevCode = toInt(value);
    else if (key == u"DBez"_qs) d.DevBez = value;
    else if (key == u"DLoc"_qs) d.Location = value;
    else if (key == u"DZInfo"_qs) d.ZInfo = value;
    else if (key == u"IDC"_qs) d.IDataCount = toInt(value);
    else if (key == u"IDD"_qs) {
        // The count from "IDC" sizes the array, so that line has to come first; without a positive
        // count the data is ignored.
        if (d.IDataCount <= 0) return;
        // The count is taken from the file, so it is capped before memory is reserved for it.
        // IDataCount then follows the cap and stays equal to the length of IData.
        const int count = std::min(d.IDataCount, 65536);
        d.IDataCount = count;
        d.IData.assign(static_cast<size_t>(count), 0);
        // Places without a readable number become 0: a count of 4 with "7;8" gives 7, 8, 0, 0.
        for (int i = 0; i < count; ++i)
            d.IData[static_cast<size_t>(i)] = ToIntDef(GetSepField(i + 1, value), 0);
    } else if (key == u"DVMuMo"_qs) d.MultiMode = value;
    else if (key == u"DVNam"_qs) d.ValueName = value;
    else if (key == u"DSY"_qs) d.SysID = toInt(value);
    else if (key == u"EH"_qs) d.ExtHdwInfo = value;
    else if (key == u"BTY"_qs) d.BusTyp = toInt(value);
    else if (key == u"DAT"_qs) d.AdrTyp = toInt(value);
    else if (key == u"DAA"_qs) d.Adr.AAdr = toInt(value);
    else if (key == u"DLT"_qs) d.Adr.LeitgNr = toInt(value);
    else if (key.size() == 5 && key.startsWith(u"DAdr") && key[4] >= u'1' && key[4] <= u'4')
        d.Adr.Adr[static_cast<size_t>(key[4].unicode() - u'1')] = static_cast<std::uint8_t>(toInt(value));
    else if (key == u"DHI"_qs) d.HdwInterf = value;
    else if (key == u"DAS"_qs) {
        d.AdrS = value;
        // A module whose address equals its type has no address of its own yet and takes it from
        // its channel, up to the ':'. With type and address "X1", a channel address "A7:3" turns
        // the module's address into "A7". Afterwards the two differ, so further channels leave it
        // alone, unless the new address happens to equal the type.
        if (TPSModul* mod = d.ModulP.get(); mod && mod->AdrS == mod->ModTyp) {
            const int colon = value.indexOf(u':');
            const QString adr = colon < 0 ? value : value.left(colon);
            if (adr != mod->AdrS) {
                mod->AdrS = adr;
                // A name starting with '_' is formed from the address and has to follow it: "_X1"
                // becomes "_A7". Other names are kept.
                if (mod->Name.startsWith(u'_')) {
                    // The list holds the name a second time as its own text, so that text is
                    // changed along with the record.
                    const int i = m_.ModulList.indexOfObject(mod);
                    mod->Name = u'_' + adr;
                    if (i >= 0) m_.ModulList.setText(i, mod->Name);
                }
            }
        }
    } else if (key == u"DASO"_qs) d.AdrSOutput = value;
    else if (key == u"DIPA"_qs) d.IPAddr = value;
    else if (key == u"DIPP"_qs) d.IPPort = static_cast<std::uint16_t>(toInt(value));
    else if (key == u"POSS"_qs) d.HdwPoss = value;
    else if (key == u"DET"_qs) d.HdwDetail = firstChar(value, d.HdwDetail);
}

// One channel per object and one object per channel, in list order.
void Reader::bind() {
    // Free objects are indexed by order number, which spares a search through the whole list for
    // each channel. Several objects may share a number, hence the multimap.
    std::unordered_multimap<int, TPSObj*> byOrdNo;
    for (int i = m_.ObjList.count() - 1; i >= 0; --i)
        if (TPSObj* o = m_.ObjList.object(i); o && !o->DeviceP) byOrdNo.emplace(static_cast<int>(o->OrdNo), o);
    for (int i = 0; i < m_.DevList.count(); ++i) {
        TDevice* d = m_.DevList.object(i);
        // Pairs tied earlier are left as they are, which matters when an import adds to a loaded
        // project.
        if (!d || d->ObjP) continue;
        auto [first, last] = byOrdNo.equal_range(d->OrdNo);
        TPSObj* chosen = nullptr;
        auto chosenIt = last;
        // The map keeps no dependable order among equal numbers, so the object standing first in
        // ObjList is picked by its index.
        for (auto it = first; it != last; ++it)
            if (!chosen || m_.ObjList.indexOfObject(it->second) < m_.ObjList.indexOfObject(chosen))
                chosen = it->second, chosenIt = it;
        if (!chosen || chosen->OwnP.isNil() || d->OwnP.isNil()) continue;
        // The link is set on both sides, through the handle each record holds to itself; that is
        // why a pair with an empty handle is passed over above.
        chosen->DeviceP = d->OwnP;
        d->ObjP = chosen->OwnP;
        // The object's value replaces what the channel read from its own "DAR" line.
        d->HdwTyp = chosen->HdwTyp;
        // Takes the object out of the choice. If two objects and two channels have number 5, the
        // second channel gets the second object; a third would stay without one.
        byOrdNo.erase(chosenIt);
    }
}

// Works in a fixed order: header, lines, checks, then links. Most failures return before the links
// are made. A wrong checksum is only reported, and the project is still linked and kept.
LoadResult Reader::run(const std::vector<std::string_view>& lines) {
    // Also true when there are no lines at all, so that lines.front() below has a line to refer
    // to.
    const bool empty = std::all_of(lines.begin(), lines.end(), [](std::string_view l) {
        return std::all_of(l.begin(), l.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
    });
    if (empty) {
        // Never an empty project under the file's name: a save would rotate the file away.
        m_.ProjectChanged = false;
        m_.prompts().showMessage(MessageKind::Error, ProjectFileTexts::emptyFile().arg(name_));
        return LoadResult::NotAProject;
    }
    const std::string_view header = lines.front();
    // A first line without '@' means clear text, which takes the same way through the loop without
    // descrambling or summing.
    const bool scrambled = !header.empty() && header[0] == '@';
    unsigned char key = 0;
    if (scrambled) {
        if (header.compare(1, 8, "QVX317 -") != 0 || header.size() < 2) {
            m_.prompts().showMessage(MessageKind::Error, ProjectFileTexts::wrongVersion());
            return LoadResult::WrongVersion;
        }
        // The key is the last but one character of the header less a fixed offset. The outer cast
        // wraps the difference into one byte, so -10 becomes 246.
        key = static_cast<unsigned char>(static_cast<unsigned char>(header[header.size() - 2]) - kScrambleKeyOffset);
    }
    std::int32_t sum = 0, sumBefore = 0, expected = 0;
    bool armed = false, editionWord = false;
    std::string raw; // one buffer for every line
    QString line;    // and one for its text
    for (size_t i = 1; i < lines.size(); ++i) {
        // Counted from 1 with the header included, as an editor counts, because this number is
        // shown in the error message.
        const int number = static_cast<int>(i) + 1;
        raw.assign(lines[i]);
        if (scrambled) {
            DescrambleLine(key, raw);
            // After the loop sumBefore covers everything but the last line. The "@CS=" line has to
            // be that last one, as the sum it names cannot contain itself.
            sumBefore = sum;
            sum = AddLineChecksum(sum, raw);
        }
        if (number == 2) editionWord = raw == kEditionWord;
        // The file's bytes are Windows-1252 and have to become Unicode before names and texts are
        // compared.
        assignCp1252(line, raw);
        if (number >= 3) {
            if ((number == 3 || number == 4) && line == u"#CS#"_qs) armed = true;
            if (line.startsWith(u"@CS=")) expected = ToIntDef(line.mid(4), 0);
            try {
                handle(line);
            } catch (const ParseError&) {
                m_.ProjectChanged = false;
                m_.prompts().showMessage(MessageKind::Error, ProjectFileTexts::parseError() + QString::number(number) +
                                                                 QStringLiteral(": ") + line);
                return LoadResult::ParseError;
            }
            if (newerStop_) return LoadResult::NewerRefused;
        }
        // The observer sees a line after it has taken effect, together with the section and object
        // it left open. It does not see the header or the line that ended the load.
        if (o_.observer) o_.observer(ProjectLine{number, line, section_, obj_});
    }
    // One of the two signs is enough: a file without the edition word is accepted as long as a
    // known section or an object line was read.
    if (!editionWord && !sawSection_) {
        // Noise, or lines scrambled with another key than the header names.
        m_.ProjectChanged = false;
        m_.prompts().showMessage(MessageKind::Error, ProjectFileTexts::notAProject().arg(name_));
        return LoadResult::NotAProject;
    }
    LoadResult result = LoadResult::Loaded;
    if (armed && expected != sumBefore) {
        m_.prompts().showMessage(MessageKind::Error, ProjectFileTexts::badChecksum());
        result = LoadResult::ChecksumError;
    }
    m_.ProjectChanged = false;
    // Passwords of older files stand in clear: from now on they are held hashed,
    // and the project counts as changed so the next save writes the hash.
    if (HashClearPasswords(m_.EinstData)) m_.ProjectChanged = true;
    // Without a presence object in the project the link is left as it is.
    if (TPSObj* sim = m_.ObjList.find(ModelTexts::presenceName())) m_.AnwSimObj = sim->OwnP;
    // Main objects are linked only now because one may stand further down in the file than the
    // object naming it. A name that is not found leaves the link empty.
    for (int i = 0; i < m_.ObjList.count(); ++i)
        if (TPSObj* o = m_.ObjList.object(i); o && !o->MainObjStr.isEmpty() && !o->MainP)
            if (TPSObj* main = m_.ObjList.find(o->MainObjStr)) o->MainP = main->OwnP;
    bind();
    CountFHZInterfaces(m_);
    return result;
}

// Prepares the model, runs one reader and then settles the project's names by the result. An
// import does not touch the damage note and leaves with the open project's file name restored,
// whatever the outcome.
LoadResult loadData(ProjectModel& m, ProgramSettings& s, const QByteArray& data, const QString& fileName,
                    const QString& sourceDir, const LoadOptions& options) {
    const bool import = options.kind == LoadKind::Import;
    const QString before = m.ProjectFileName;
    m.EinstData.CentPathHistory.clear();
    m.EinstData.CentPathWritefile.clear();
    BeginReadingProjectFile(m, import);
    m.EinstData.HardwareDisabled = false;
    if (!import) {
        m.ProjectFileName = fileName;
        // The damage note and the user's consent belong to the file loaded before; the note is set
        // again below only after a checksum error.
        m.DamagedFileName.clear();
        m.DamagedSaveAgreed = false;
    }
    // The lines are views into data and not copies, so data has to live until the run is over.
    const std::vector<std::string_view> lines =
        SplitFileLineViews(std::string_view(data.constData(), static_cast<size_t>(data.size())));
    Reader reader(m, s, options, sourceDir, fileName);
    const LoadResult result = reader.run(lines);
    if (import) {
        m.ProjectFileName = before;
        return result;
    }
    switch (result) {
    case LoadResult::ChecksumError:
        // Built from the folder the file was found in, because the given name may be bare or
        // relative. The project stays loaded under its name.
        m.DamagedFileName = QFileInfo(QDir(sourceDir), QFileInfo(fileName).fileName()).absoluteFilePath();
        break;
    case LoadResult::WrongVersion:
    case LoadResult::NotAProject:
        // Without a name a later save cannot take the rejected file as its target.
        m.ProjectFileName.clear();
        break;
    case LoadResult::NewerRefused:
        m.ProjectName.clear();
        m.ProjectFileName.clear();
        break;
    case LoadResult::ParseError:
        // Whatever the answer, nothing of the broken file stays and the name no
        // longer points at a file that did not load.
        m.ClearProject();
        m.ProjectName.clear();
        m.ProjectFileName.clear();
        m.NewProject();
        break;
    default:
        break;
    }
    return result;
}

} // namespace

// For content that is already in memory: the file name only supplies the project's name and the
// folder, and the file is not opened here.
LoadResult LoadProjectData(ProjectModel& m, ProgramSettings& s, const QByteArray& data, const QString& fileName,
                           const LoadOptions& options) {
    return loadData(m, s, data, fileName, QFileInfo(fileName).path(), options);
}

// Looks for the name as it was given and then in the data folder, reads the whole file and leaves
// the rest to loadData.
LoadResult LoadProjectFile(ProjectModel& m, ProgramSettings& s, const QString& fileName, const LoadOptions& options) {
    // loadData clears these two as well, but it is not reached when the name is empty or the file
    // cannot be opened.
    m.EinstData.CentPathHistory.clear();
    m.EinstData.CentPathWritefile.clear();
    QString name = fileName;
    while (name.endsWith(u' '))
        name.chop(1);
    // Catches a name made only of blanks too, since the loop above has removed them.
    if (name.isEmpty()) return LoadResult::NoName;
    QString path = name;
    if (!QFileInfo::exists(path)) path = s.DataDir + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Looks again to tell a missing file from one that exists but cannot be opened. The
        // message and the result both depend on it.
        const bool exists = QFileInfo::exists(path);
        m.prompts().showMessage(MessageKind::Error,
                                (exists ? ProjectFileTexts::unreadable() : ProjectFileTexts::notFound()).arg(name));
        CountFHZInterfaces(m);
        return exists ? LoadResult::Unreadable : LoadResult::NotFound;
    }
    const QByteArray data = file.readAll();
    file.close();
    // The model keeps the name as given, without trailing blanks, while the folder actually found
    // goes along separately. A bare "haus.SPG" found in the data folder therefore stays bare as
    // the project's file name.
    return loadData(m, s, data, name, QFileInfo(path).absolutePath(), options);
}

} // namespace quintor
