/*
 * Turns the machine's settings, mail data and global defaults into keyed text lines for a project
 * file and applies such lines back to the model and the program settings. The writer builds both
 * sections in one pass; the reader takes one line at a time and looks its key up in tables of
 * field pointers. Each key is therefore spelled in two places, and a new setting needs an entry in
 * both. Line order matters in places, because some lines reset or overwrite what an earlier line
 * has set.
 */
#include "config/model/MultiProjectBlock.h"

#include "common/qt/FormatSettings.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileFormat.h"

#include <QFileInfo>


namespace quintor {

namespace {

// Takes the key without its '=', unlike the kv and ki helpers below, whose keys carry it. "SYSLOG"
// with true gives "SYSLOG=TRUE".
QString boolLine(const char* key, bool v) { return QLatin1String(key) + (v ? u"=TRUE"_qs : u"=FALSE"_qs); }

} // namespace

// Works on const inputs and returns only text, so nothing is stored here. A setting left out of
// the output keeps, on reading, whatever value the reader's model already holds, except for the
// mail port, which the "SMTP=" line resets.
MultiProjectLines WriteMultiProjectData(const ProjectModel& m, const ProgramSettings& s) {
    const TEinstData& e = m.EinstData;
    const TMailData& d = m.MailData;
    QStringList l;
    auto kv = [&l](const char* key, const QString& v) { l << QLatin1String(key) + v; };
    auto ki = [&l](const char* key, long long v) { l << QLatin1String(key) + QString::number(v); };
    l << QStringLiteral("@MULTIPROJECTDATA");
    kv("OWNIP=", e.IPAdrOwn);
    ki("OWNPORT=", e.PortOwn);
    kv("SAVECENTIP=", e.SaveCentrIP);
    kv("IPCENTR=", e.IPCentr);
    l << boolLine("SYSLOG", m.ProjectData.SysLog);
    kv("CENTTYPENAME=", e.CentTypeName);
    ki("IWTOP=", e.InfoWinTop);
    ki("IWLEFT=", e.InfoWinLeft);
    ki("IWHEIGHT=", e.InfoWinHeight);
    ki("IWWIDTH=", e.InfoWinWidth);
    ki("EDTOP=", e.EditWinTop);
    ki("EDLEFT=", e.EditWinLeft);
    ki("EDHEIGHT=", e.EditWinHeight);
    ki("EDWIDTH=", e.EditWinWidth);
    ki("OBTOP=", e.ObjWinTop);
    ki("OBLEFT=", e.ObjWinLeft);
    ki("OBHEIGHT=", e.ObjWinHeight);
    ki("OBWIDTH=", e.ObjWinWidth);
    ki("MWTOP=", e.MainWinTop);
    ki("MWLEFT=", e.MainWinLeft);
    ki("VSCRX=", e.VisuScreenX);
    ki("VSCRY=", e.VisuScreenY);
    l << boolLine("IOLOG", e.IOLog);
    // The two temperatures go through FloatText and come back through ToFloatDef; the pair must
    // agree on the decimal mark.
    kv("CCMAXTEMP=", FloatText(e.OrvdMaxTemp));
    kv("CCMINTEMP=", FloatText(e.OrvdMinTemp));
    ki("CCMANTDUR=", e.OrvdmaxManTempDuration);
    const QString file = QFileInfo(m.ProjectFileName).fileName();
    // Only the name goes out, without its folder, since the reader refuses a name with a slash and
    // adds its own folder: "/proj/HAUS.SPG" becomes "LOADFILE=HAUS.SPG". An empty name, "-" and
    // exactly "NEU.SPG" give no line.
    if (!m.ProjectFileName.isEmpty() && m.ProjectFileName != u"-"_qs && file != u"NEU.SPG"_qs) kv("LOADFILE=", file);
    if (!e.HeatProfs.isEmpty()) kv("HEATPROFS=", e.HeatProfs);
    kv("PLZ=", s.GeoPlace);
    kv("GEOLANG=", FloatText(s.GeoLongitude));
    kv("GEOBREIT=", FloatText(s.GeoLatitude));
    ki("SUNRISEK=", s.SunriseOffset);
    ki("SUNSETK=", s.SunsetOffset);
    const std::pair<const char*, const QString*> times[] = {{"SUNRISEZ1=", &s.SunriseEarliest},
                                                             {"SUNRISEZ2=", &s.SunriseLatest},
                                                             {"SUNSETZ1=", &s.SunsetEarliest},
                                                             {"SUNSETZ2=", &s.SunsetLatest}};
    // A time still holding the blank entry mask, or only spaces, is not written. Otherwise eight
    // characters are kept, the length of "06:30:00"; the reader cuts to the same length.
    for (const auto& [key, t] : times)
        if (*t != u"  :  :  "_qs && !t->trimmed().isEmpty()) kv(key, t->left(8));
    kv("MailUser=", d.UserName);
    kv("MailPassw=", d.Password);
    kv("SMTP=", d.SMTPServer);
    // Has to stay below "SMTP=": the reader sets the port to 25 on that line, so a 587 written
    // earlier would be lost.
    if (d.SMTPServerPort != 25) ki("SMTPPort=", d.SMTPServerPort);
    ki("SMTPSSL=", d.SSLIdx);
    l << boolLine("SMTPAuth", d.Authenticate);
    kv("SMTPAcc=", d.SMTPKonto);
    kv("SMTPPassw=", d.SMTPPassw);
    kv("MailAdr=", d.MyMailAdress);
    kv("SndAdr=", d.CheckSendAdr);
    // The same field as "IPCENTR=" above. The reader maps both keys to IPCentr, so the later line
    // decides; writing one value under both keeps them equal.
    kv("CENTIP=", e.IPCentr);
    kv("EXECIP=", e.IPDravx);
    ki("EXECP=", e.PortDravx);
    ki("CENTTYPE=", e.CentTypeIdx);
    l << boolLine("DELOBJTTPC", e.DelObjTTPC) << boolLine("DELMACTTPC", e.DelMacTTPC)
      << boolLine("DELPSITTPC", e.DelPSiTTPC) << boolLine("DISABLEHDW", e.HardwareDisabled)
      << boolLine("OEXEC", e.OtherExecIP);
    if (!e.ComPort.isEmpty()) kv("COMPORT=", e.ComPort);
    l << boolLine("SAVEEXEVALS", e.SaveExeFile) << boolLine("SAVESPGCENT", e.SaveSPGOnCent);
    l << QStringLiteral("@GLOBALPROJECTDATA");
    // The '#' must be the same mark that ReadGlobalProjectData passes on, or the defaults would
    // not be recognised when read back.
    l << GlobalDefaultsLines(m, u'#');
    return l;
}

// A line without '=', or one GetKeyValue turns down, counts as handled and returns true. The other
// lines run through all the tables; as no key stands in two of them, at most one field is set
// there.
bool ReadMultiProjectSetting(ProjectModel& m, ProgramSettings& s, const QString& line, const QString& sourceDir) {
    TEinstData& e = m.EinstData;
    TMailData& d = m.MailData;
    const int eq = line.indexOf(u'=');
    if (eq < 0) return true;
    QString key = line.left(eq).trimmed();
    // Goes in as the whole line; after GetKeyValue it is used as the text belonging to the key.
    QString value = line;
    if (!GetKeyValue(key, value)) return true;
    bool ok = true;
    // On text that is no integer the field keeps its old value and only ok changes, so the caller
    // can report the line and go on with the next.
    auto toInt = [&ok, &value](int& out) {
        if (const auto v = ParseIntText(value))
            out = *v;
        else
            ok = false;
    };
    // Exact and case-sensitive: "true" or "1" reads as false.
    const bool flag = value == u"TRUE"_qs;
    const std::pair<const char*, QString*> texts[] = {
        {"OWNIP", &e.IPAdrOwn},     {"SAVECENTIP", &e.SaveCentrIP}, {"IPCENTR", &e.IPCentr},
        {"CENTTYPENAME", &e.CentTypeName}, {"HEATPROFS", &e.HeatProfs}, {"PLZ", &s.GeoPlace},
        {"MailUser", &d.UserName},  {"MailPassw", &d.Password},     {"SMTP", &d.SMTPServer},
        {"SMTPAcc", &d.SMTPKonto},  {"SMTPPassw", &d.SMTPPassw},    {"MailAdr", &d.MyMailAdress},
        {"SndAdr", &d.CheckSendAdr}, {"CENTIP", &e.IPCentr},        {"EXECIP", &e.IPDravx},
        {"COMPORT", &e.ComPort}};
    // "CENTTYPE" and "CENTTYPEIDX" fill the same field. The writer uses only the first; the second
    // is accepted on reading.
    const std::pair<const char*, int*> ints[] = {
        {"OWNPORT", &e.PortOwn},        {"IWTOP", &e.InfoWinTop},       {"IWLEFT", &e.InfoWinLeft},
        {"IWHEIGHT", &e.InfoWinHeight}, {"IWWIDTH", &e.InfoWinWidth},   {"EDTOP", &e.EditWinTop},
        {"EDLEFT", &e.EditWinLeft},     {"EDHEIGHT", &e.EditWinHeight}, {"EDWIDTH", &e.EditWinWidth},
        {"OBTOP", &e.ObjWinTop},        {"OBLEFT", &e.ObjWinLeft},      {"OBHEIGHT", &e.ObjWinHeight},
        {"OBWIDTH", &e.ObjWinWidth},    {"MWTOP", &e.MainWinTop},       {"MWLEFT", &e.MainWinLeft},
        {"VSCRX", &e.VisuScreenX},      {"VSCRY", &e.VisuScreenY},      {"CCMANTDUR", &e.OrvdmaxManTempDuration},
        {"SUNRISEK", &s.SunriseOffset}, {"SUNSETK", &s.SunsetOffset},   {"SMTPPort", &d.SMTPServerPort},
        {"SMTPSSL", &d.SSLIdx},         {"EXECP", &e.PortDravx},        {"CENTTYPE", &e.CentTypeIdx},
        {"CENTTYPEIDX", &e.CentTypeIdx}};
    const std::pair<const char*, bool*> flags[] = {
        {"SYSLOG", &m.ProjectData.SysLog}, {"IOLOG", &e.IOLog},           {"SMTPAuth", &d.Authenticate},
        {"DELOBJTTPC", &e.DelObjTTPC},     {"DELMACTTPC", &e.DelMacTTPC}, {"DELPSITTPC", &e.DelPSiTTPC},
        {"DISABLEHDW", &e.HardwareDisabled}, {"OEXEC", &e.OtherExecIP},   {"SAVEEXEVALS", &e.SaveExeFile},
        {"SAVESPGCENT", &e.SaveSPGOnCent}};
    const std::pair<const char*, double*> floats[] = {{"CCMAXTEMP", &e.OrvdMaxTemp},
                                                       {"CCMINTEMP", &e.OrvdMinTemp},
                                                       {"GEOLANG", &s.GeoLongitude},
                                                       {"GEOBREIT", &s.GeoLatitude}};
    const std::pair<const char*, QString*> times[] = {{"SUNRISEZ1", &s.SunriseEarliest},
                                                       {"SUNRISEZ2", &s.SunriseLatest},
                                                       {"SUNSETZ1", &s.SunsetEarliest},
                                                       {"SUNSETZ2", &s.SunsetLatest}};
    for (const auto& [k, f] : texts)
        if (key == QLatin1String(k)) *f = value;
    for (const auto& [k, f] : ints)
        if (key == QLatin1String(k)) toInt(*f);
    for (const auto& [k, f] : flags)
        if (key == QLatin1String(k)) *f = flag;
    // A float that does not parse does not make the result false; only the integer table can do
    // that.
    for (const auto& [k, f] : floats)
        if (key == QLatin1String(k)) *f = ToFloatDef(value);
    for (const auto& [k, f] : times)
        if (key == QLatin1String(k)) *f = value.left(8);
    // The block leaves out port 25 and always holds "SMTP=" before the port: a block
    // without a port line means 25, whatever the settings held.
    if (key == u"SMTP"_qs) d.SMTPServerPort = 25;
    // Runs apart from the tables because the value is checked before use. With sourceDir "/proj",
    // "HAUS.SPG" gives "/proj/HAUS.SPG", while "sub/HAUS.SPG" is ignored: ProjectFileName stays as
    // it was and the line is no error.
    if (key == u"LOADFILE"_qs) {
        const QString name = value.trimmed();
        if (!name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != u".."_qs &&
            name.endsWith(u".SPG"_qs, Qt::CaseInsensitive))
            m.ProjectFileName = sourceDir.isEmpty() ? name : sourceDir + u'/' + name;
    }
    return ok;
}

// Lines must arrive in file order with the same section object, since a line's meaning depends on
// the sub-block that earlier lines opened.
void ReadGlobalProjectData(ProjectModel& m, DefaultsSection& section, const QString& line) {
    ReadDefaultsLine(m, section, line, u'#', true);
}

void ClearInterfaceLists(ProjectModel& m) {
    m.HdwInterfList.clear();
    m.FHZInterfList.clear();
}

} // namespace quintor
