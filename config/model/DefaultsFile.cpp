/*
 * Converts the model's defaults to lines of the form key=field;field and back. Saving builds the
 * lines, encodes them as CP1252, scrambles them and rewrites the file; loading undoes these steps
 * in reverse and applies one line at a time. The current section lives in a variable of the
 * caller, so lines must be fed in file order. One table of element kinds drives both directions,
 * which keeps the written and the read field positions in step.
 */
#include "config/model/DefaultsFile.h"

#include "common/FileRewrite.h"
#include "common/LineScramble.h"
#include "common/ScrambledFile.h"
#include "common/qt/FormatSettings.h"
#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"

#include <QFile>
#include <QStringList>

#include <optional>

namespace quintor {

namespace {

// Layout of an element kind's lines. Extras: 'H' no headline, 'C' bar colour,
// 'V' no value, 'S' stretch, in the order written.
struct KindKeys {
    // Also the letter under which ElementKindDefaults holds the kind's entry.
    char kind;
    const char* panel;
    const char* head;
    const char* value; // nullptr: the kind has one font
    // Each letter takes one field after the eight common ones: "HCV" puts NoHeadline in field 9,
    // BarColor in 10 and NoValue in 11.
    const char* extras;
};

// Rows are written in this order. Keys must differ between rows, because reading stops at the
// first match.
constexpr KindKeys kKinds[] = {
    {'P', "OUTPP", "OUTPHF", "OUTPVF", "H"},       {'Q', "OBJPP", "OBJPHF", "OBJPVF", "C"},
    {'G', "GAUGEP", "GAUPHF", "GAUPVF", "HCV"},    {'R', "TRAP", "TRAPHF", "TRAPVF", "HCVS"},
    {'D', "DIMP", "DIMPHF", "DIMPVF", "HCVS"},     {'J', "JALOP", "JALOPHF", "JALOPVF", "HCV"},
    {'X', "ROOMCP", "ROOMCHF", "ROOMCVF", "HCVS"}, {'B', "BUTTP", "BUTTF", nullptr, ""},
};

// True is written as -1; boolField takes every nonzero number as true.
QString boolText(bool b) {
    return b ? QStringLiteral("-1") : QStringLiteral("0");
}

QString fontLine(const TFontInfo& f) {
    return f.Name + u';' + QString::number(f.Size) + u';' + QString::number(f.Color) + u';' +
           QString::number(f.StyleByte);
}

QStringList defaultsLines(const ElementKindDefault& d, const KindKeys& k) {
    QStringList lines;
    // This kind has a short line of its own and no value font. The early return also keeps its
    // null value key away from the last line built below.
    if (k.kind == 'B') {
        // The button colour goes out as field 3, so it survives the next start.
        lines << QLatin1String(k.panel) + u'=' + QString::number(d.Width) + u';' + QString::number(d.Height) +
                     u';' + QString::number(d.Panel.Color);
        lines << QLatin1String(k.head) + u'=' + fontLine(d.FontHead);
        return lines;
    }
    QStringList f = {QString::number(d.Panel.Color),
                     QString::number(d.Panel.BevelInnerIdx),
                     QString::number(d.Panel.BevelOuterIdx),
                     QString::number(d.Panel.BevelWidth),
                     QString::number(d.Panel.BorderWidth),
                     boolText(d.Panel.Border),
                     QString::number(d.Width),
                     QString::number(d.Height)};
    // readPanel counts one field per letter, so a letter without a case here would shift all
    // fields after it on reading.
    for (const char* e = k.extras; *e; ++e) {
        switch (*e) {
        case 'H':
            f << boolText(d.NoHeadline);
            break;
        case 'C':
            f << QString::number(d.BarColor);
            break;
        case 'V':
            f << boolText(d.NoValue);
            break;
        case 'S':
            f << boolText(d.Stretch);
            break;
        }
    }
    lines << QLatin1String(k.panel) + u'=' + f.join(u';');
    lines << QLatin1String(k.head) + u'=' + fontLine(d.FontHead);
    lines << QLatin1String(k.value) + u'=' + fontLine(d.FontVal);
    return lines;
}

// Field n (from 1) of a value list, or nothing.
std::optional<QString> field(const QStringList& f, int n) {
    if (n < 1 || n > f.size()) return std::nullopt;
    return f[n - 1];
}

// def covers both an absent field and one that is not a number, so a short line still sets every
// member.
int intField(const QStringList& f, int n, int def) {
    const auto v = field(f, n);
    return v ? ToIntDef(*v, def) : def;
}

// "-1", "1" and "TRUE" read as true; "0", an absent field and any other text read as false.
bool boolField(const QStringList& f, int n) {
    const auto v = field(f, n);
    if (!v) return false;
    const QString t = v->trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0) return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0) return false;
    const auto number = ParseIntegerText(t);
    return number && *number != 0;
}

TFontInfo readFont(const QStringList& f) {
    TFontInfo font;
    font.Name = field(f, 1).value_or(QString());
    font.Size = intField(f, 2, 8);
    font.Color = intField(f, 3, 0);
    font.StyleByte = static_cast<std::uint8_t>(intField(f, 4, 0));
    return font;
}

void readPanel(ElementKindDefault& d, const KindKeys& k, const QStringList& f) {
    if (k.kind == 'B') {
        // Two fallbacks apply: an absent or unreadable width becomes 250, a readable one below 10
        // becomes 120. "BUTTP=5;30" thus gives width 120, height 30 and the colour clBtnFace.
        d.Width = intField(f, 1, 250);
        if (d.Width < 10) d.Width = 120;
        d.Height = intField(f, 2, 60);
        if (d.Height < 10) d.Height = 40;
        d.Panel.Color = intField(f, 3, clBtnFace);
        return;
    }
    d.Panel.Color = intField(f, 1, clBtnFace);
    d.Panel.BevelInnerIdx = intField(f, 2, 1);
    d.Panel.BevelOuterIdx = intField(f, 3, 0);
    d.Panel.BevelWidth = intField(f, 4, 0);
    d.Panel.BorderWidth = intField(f, 5, 0);
    d.Panel.Border = boolField(f, 6);
    d.Width = intField(f, 7, 250);
    d.Height = intField(f, 8, 60);
    int n = 9;
    // n advances with the letter, mirroring the order in defaultsLines. For "HCVS" the fields are
    // 9 to 12; a line that ends at field 8 resets the flags to false and the bar colour to
    // clBtnFace.
    for (const char* e = k.extras; *e; ++e, ++n) {
        switch (*e) {
        case 'H':
            d.NoHeadline = boolField(f, n);
            break;
        case 'C':
            d.BarColor = intField(f, n, clBtnFace);
            break;
        case 'V':
            d.NoValue = boolField(f, n);
            break;
        case 'S':
            d.Stretch = boolField(f, n);
            break;
        }
    }
}

// Finds the kind whose panel, head or value key equals key and overwrites that part of its
// defaults. Returns false when no row matches.
bool readElementLine(ProjectModel& m, QStringView key, const QStringList& f) {
    for (const KindKeys& k : kKinds) {
        ElementKindDefault* d = m.ElementKindDefaults.of(QLatin1Char(k.kind));
        // A kind without an entry in the model is passed over, so its lines have no effect.
        if (!d) continue;
        if (key == QLatin1String(k.panel))
            readPanel(*d, k, f);
        else if (key == QLatin1String(k.head))
            d->FontHead = readFont(f);
        else if (k.value && key == QLatin1String(k.value))
            d->FontVal = readFont(f);
        else
            continue;
        return true;
    }
    return false;
}

// The two interface lists share this layout and differ in the type assumed when field 2 is missing
// or unreadable, and in the serial number as an eighth field.
std::unique_ptr<THdwInterface> readInterface(const QStringList& f, int defaultIType, bool withSerNo) {
    auto i = std::make_unique<THdwInterface>();
    i->Name = field(f, 1).value_or(QString());
    i->IType = intField(f, 2, defaultIType);
    i->Descr = field(f, 3).value_or(QString());
    i->IPAdr = field(f, 4).value_or(QString());
    // The cast keeps the low 16 bits: 70000 would become 4464.
    i->IPPort = static_cast<std::uint16_t>(intField(f, 5, 2110));
    i->SysID = intField(f, 6, 6000);
    i->HdwAddr = field(f, 7).value_or(QString());
    if (withSerNo) i->SerNo = field(f, 8).value_or(QString());
    return i;
}

// The name comes separately because the HIF lines take it from the object and the FHZ lines from
// the list's own text.
QString interfaceLine(const QString& name, const THdwInterface& i, bool withSerNo) {
    QStringList f = {name,     QString::number(i.IType),  i.Descr,
                     i.IPAdr,  QString::number(i.IPPort), QString::number(i.SysID),
                     i.HdwAddr};
    if (withSerNo) f << i.SerNo;
    return f.join(u';');
}

// The first field is the list key, while the object keeps the whole value. The first entry of a
// name wins. ArtUserDefined marks the entry as one that GlobalDefaultsLines writes out again.
void addTypeLine(StringList<TStrObj, true>& list, const QString& value) {
    const QString name = value.section(u';', 0, 0);
    if (!list.contains(name)) list.add(name, new TStrObj(value, ArtUserDefined));
}


} // namespace

void ReadDefaultsLine(ProjectModel& m, DefaultsSection& section, const QString& line, QChar mark, bool readTypes) {
    // Headings are compared by prefix, and an unknown one leaves the section unchanged. With
    // readTypes off, the type heading selects None, so the type lines after it are dropped.
    if (line.startsWith(mark)) {
        if (line.mid(1, 7) == QLatin1String("TypDefs"))
            section = readTypes ? DefaultsSection::TypDefs : DefaultsSection::None;
        else if (line.mid(1, 8) == QLatin1String("Defaults"))
            section = DefaultsSection::Defaults;
        else if (line.mid(1, 7) == QLatin1String("HIFList"))
            section = DefaultsSection::HIFList;
        else if (line.mid(1, 7) == QLatin1String("FHZ2000"))
            section = DefaultsSection::FHZ2000;
        return;
    }
    const int eq = line.indexOf(u'=');
    // Lines before the first known heading and lines without '=' are ignored.
    if (eq < 0 || section == DefaultsSection::None) return;
    // Views of the line: the value is split only where its fields are read.
    QStringView name = QStringView(line).left(eq);
    while (!name.isEmpty() && name[0] <= u' ')
        name = name.mid(1);
    // Starts as the whole line and serves as the field text once GetKeyValue succeeds; a line it
    // refuses is skipped.
    QString value = line;
    if (!GetKeyValue(name, value)) return;
    switch (section) {
    case DefaultsSection::TypDefs:
        if (name == QLatin1String("TypDef"))
            addTypeLine(m.TypDefList, value);
        else if (name == QLatin1String("TypDefB"))
            addTypeLine(m.TypPictList, value);
        break;
    case DefaultsSection::Defaults:
        readElementLine(m, name, value.split(u';'));
        break;
    case DefaultsSection::HIFList:
        if (name == QLatin1String("HIF")) {
            const QStringList f = value.split(u';');
            auto hif = readInterface(f, 10, false);
            // Modules name their gateway: a name already listed is that gateway.
            const QString key = hif->Name;
            if (!m.HdwInterfList.contains(key)) m.HdwInterfList.add(key, hif.release());
        }
        break;
    case DefaultsSection::FHZ2000:
        if (name == QLatin1String("FHZ")) {
            const QStringList f = value.split(u';');
            auto fhz = readInterface(f, 0, true);
            // Copied before the call below, because the order in which arguments are evaluated is
            // not fixed and release() could empty fhz before its name is read. A duplicate is not
            // released and is freed at the end of the block.
            const QString key = fhz->Name;
            if (!m.FHZInterfList.contains(key)) m.FHZInterfList.add(key, fhz.release());
        }
        break;
    case DefaultsSection::None:
        break;
    }
}

// Backslashes become slashes: "C:\Data" and the base "X" give "C:/Data/X.GLD".
QString DefaultsFilePath(const ProjectModel& m, const QString& dataDir) {
    return QString(dataDir).replace(u'\\', u'/') + u'/' + m.ProductFileBase + QStringLiteral(".GLD");
}

// The keys and headings must match those ReadDefaultsLine looks for. The first two headings are
// written even with nothing below them, the interface headings just for a list with entries.
QStringList GlobalDefaultsLines(const ProjectModel& m, QChar mark) {
    QStringList lines;
    lines << mark + QStringLiteral("TypDefs");
    // Types with another Art are left out, so they do not come back from the file as user-defined
    // ones.
    for (int i = 0; i < m.TypDefList.count(); ++i)
        if (const TStrObj* t = m.TypDefList.object(i); t && t->Art == ArtUserDefined)
            lines << QStringLiteral("TypDef=") + t->s;
    for (int i = 0; i < m.TypPictList.count(); ++i)
        if (const TStrObj* t = m.TypPictList.object(i); t && t->Art == ArtUserDefined)
            lines << QStringLiteral("TypDefB=") + t->s;
    lines << mark + QStringLiteral("Defaults");
    for (const KindKeys& k : kKinds)
        if (const ElementKindDefault* d = m.ElementKindDefaults.of(QLatin1Char(k.kind)))
            lines << defaultsLines(*d, k);
    if (!m.HdwInterfList.isEmpty()) {
        lines << mark + QStringLiteral("HIFList");
        for (int i = 0; i < m.HdwInterfList.count(); ++i)
            lines << QStringLiteral("HIF=") +
                         interfaceLine(m.HdwInterfList.object(i)->Name, *m.HdwInterfList.object(i), false);
    }
    if (!m.FHZInterfList.isEmpty()) {
        lines << mark + QStringLiteral("FHZ2000");
        for (int i = 0; i < m.FHZInterfList.count(); ++i)
            lines << QStringLiteral("FHZ=") +
                         interfaceLine(m.FHZInterfList.text(i), *m.FHZInterfList.object(i), true);
    }
    return lines;
}

bool SaveDefaultsFile(ProjectModel& m, const QString& dataDir) {
    const QStringList lines = GlobalDefaultsLines(m, u'@');
    std::vector<std::string> raw;
    raw.reserve(static_cast<size_t>(lines.size()));
    for (const QString& line : lines)
        raw.push_back(toCp1252(line));
    const QString path = DefaultsFilePath(m, dataDir);
    // The path is converted to the system's file name encoding; the octal 0600 is the mode for
    // reading and writing by the owner alone.
    if (!RewriteFile(QFile::encodeName(path).toStdString(), ScrambleFileText(raw), 0600)) {
        m.prompts().showMessage(
            MessageKind::Error,
            QString::fromUtf8("Fehler beim Schreiben der Datei %1. Bitte prüfen Sie die "
                              "Verzeichnisangaben unter \"Konfigurieren->Einstellungen->Verzeichnisse\"")
                .arg(path));
        return false;
    }
    return true;
}

void LoadDefaultsFile(ProjectModel& m, const QString& dataDir) {
    QFile file(DefaultsFilePath(m, dataDir));
    // A file that cannot be opened is passed over silently and leaves the model untouched,
    // including the width set at the end.
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    const std::vector<std::string> lines =
        SplitFileLines(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    // Stays empty when there is no header line, and the lines are then read as plain text. That
    // differs from key 0, which still goes through DescrambleLine.
    std::optional<unsigned char> key;
    size_t first = 0;
    // The key sits in the header's second-to-last character, shifted by kScrambleKeyOffset; the
    // cast wraps the difference into one byte. A header of a single character gives key 0. The
    // header itself is not passed on as a section line.
    if (!lines.empty() && lines.front().starts_with('@')) {
        const std::string& header = lines.front();
        key = header.size() >= 2
                  ? static_cast<unsigned char>(static_cast<unsigned char>(header[header.size() - 2]) -
                                               kScrambleKeyOffset)
                  : 0;
        first = 1;
    }
    DefaultsSection section = DefaultsSection::None;
    for (size_t i = first; i < lines.size(); ++i) {
        std::string raw = lines[i];
        // Works on the raw bytes, so it must come before the CP1252 decoding; saving encodes first
        // and scrambles afterwards.
        if (key) DescrambleLine(*key, raw);
        ReadDefaultsLine(m, section, fromCp1252(raw), u'@', true);
    }
    // Set after all lines, so an OUTPP width of 300 in the file still ends as 220.
    if (ElementKindDefault* out = m.ElementKindDefaults.of(u'P')) out->Width = 220;
}

} // namespace quintor
