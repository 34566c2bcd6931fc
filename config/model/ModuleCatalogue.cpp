/*
 * Loads module lists and device-type files into the project model and fills a channel from its
 * device record. Module lists and device record files need a scramble header; their lines are
 * descrambled as raw bytes when the header yields a key and only then decoded from code page 1252.
 * ReadDeviceFileList hands the files it lists to ReadDeviceTypeHeader, which takes the names from
 * their JSON text. ReadDevDefinition looks its record up with FindDeviceRecord and spreads the
 * fields over the channel and its object, with the type tables supplying state texts. Files that
 * cannot be read are reported through the model's prompts.
 */
#include "config/model/ModuleCatalogue.h"

#include "common/DeviceCodes.h"
#include "common/LineScramble.h"
#include "common/ScrambledFile.h"
#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "config/model/JsonReader.h"
#include "config/model/SharedHelpers.h"
#include "config/model/TypeTables.h"

#include <QFile>
#include <QFileInfo>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quintor {

namespace {

// Backslashes are turned first, so the absolute check and the joining see one form: "C:\App" and
// "Lists\a.txt" give "C:/App/Lists/a.txt". An absolute name ignores programDir.
QString resolve(const QString& programDir, const QString& name) {
    QString path = QString(name).replace(u'\\', u'/');
    if (QFileInfo(path).isAbsolute()) return path;
    return QString(programDir).replace(u'\\', u'/') + u'/' + path;
}

QString notFound(const QString& name) {
    return QStringLiteral("Datei %1 nicht gefunden").arg(name);
}

// The raw lines of a file; nothing when it does not open.
std::optional<std::vector<std::string>> readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    return SplitFileLines(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// The range check comes before the callers' casts to narrower types: 70000 for a 16-bit field
// gives no value, where a bare cast would make it 4464.
std::optional<long long> parseInteger(const QString& text, long long low, long long high) {
    const auto value = ParseIntegerText(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return *value;
}

// Thrown for a broken field 10 and caught per line in ReadModuleListData, so one bad record does
// not end the reading of the file.
struct RecordError {};

// Stores field k (1-based) of a module record. Numeric fields that do not parse are
// reported and keep 0; a broken field 10 drops the record.
void storeModuleField(ProjectModel& m, TModuleRec& rec, int k, const QString& field, const QString& rest,
                      int row) {
    auto number = [&](long long low, long long high) -> long long {
        if (auto v = parseInteger(field, low, high)) return *v;
        m.prompts().showMessage(MessageKind::Error, QStringLiteral("Error in ") + rest +
                                                        QStringLiteral(" Row ") + QString::number(row));
        return 0;
    };
    switch (k) {
    case 1:
        rec.SysID = static_cast<std::uint16_t>(number(0, 0xFFFF));
        break;
    case 2:
        rec.ModID = static_cast<std::uint32_t>(number(0, 0xFFFFFFFFLL));
        break;
    case 3:
        rec.ModulTyp = field;
        break;
    case 4:
        rec.CntDev =
            static_cast<int>(number(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        break;
    case 5:
        rec.ModulName = field;
        break;
    case 6:
        rec.ModulBez = field;
        break;
    case 7:
        rec.SelGroup = field;
        break;
    case 8:
        rec.EditPgm =
            static_cast<int>(number(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        break;
    case 9:
        rec.ResName = field;
        break;
    case 10: {
        // The list stands in brackets and uses commas, because a ';' would end the field.
        // "(3,10,20)" loses its first and last character, becomes "3;10;20", and gives SpezDevCnt
        // 3 and ExtDevInfo "10;20". Only the count has to be a number.
        QString list = field.size() >= 2 ? field.mid(1, field.size() - 2) : QString();
        list.replace(u',', u';');
        const int cut = list.indexOf(u';');
        const auto count = parseInteger(cut < 0 ? list : list.left(cut), std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max());
        if (!count) throw RecordError{};
        rec.SpezDevCnt = static_cast<int>(*count);
        rec.ExtDevInfo = cut < 0 ? QString() : list.mid(cut + 1);
        break;
    }
    default:
        break; // later fields are not read
    }
}

void readModuleFile(ProjectModel& m, const QString& programDir, const QString& fileName, bool optional) {
    const QString path = resolve(programDir, fileName);
    // A missing optional file is passed over silently; one that exists but does not open is still
    // reported below.
    if (optional && !QFileInfo::exists(path)) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m.prompts().showMessage(MessageKind::Error, notFound(fileName));
        return;
    }
    ReadModuleListData(m, file.readAll());
}

} // namespace

// Appends to ModuleTable without clearing it, so several lists read in turn add up.
void ReadModuleListData(ProjectModel& m, const QByteArray& bytes) {
    const std::vector<std::string> lines =
        SplitFileLines(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    // An empty file counts as having an empty header, since front() must not be called on an empty
    // vector.
    const std::string header = lines.empty() ? std::string() : lines.front();
    const auto key = ScrambleKeyFromHeader(header);
    if (!IsScrambleHeader(header)) {
        m.prompts().showMessage(MessageKind::Error,
                                QStringLiteral("Invalid QVX-Module-File, Row 1:") + fromCp1252(header));
        return;
    }
    int row = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string raw = lines[i];
        // Must come before decoding and before the "//" test, as both need the plain line.
        if (key) DescrambleLine(*key, raw);
        const QString line = fromCp1252(raw);
        if (line.startsWith(QLatin1String("//"))) continue;
        // Row numbers in messages start at 0 behind the header and count blank lines, but not "//"
        // lines.
        const int thisRow = row++;
        if (line.trimmed().isEmpty()) continue;
        TModuleRec rec; // every record starts from a cleared entry
        rec.Idx1 = m.moduleCount();
        try {
            int start = 0;
            for (int k = 1;; ++k) {
                const int cut = line.indexOf(u';', start);
                if (cut < 0) break; // a field without its ';' is not taken
                const QString rest = line.mid(cut + 1);
                storeModuleField(m, rec, k, line.mid(start, cut - start), rest, thisRow);
                start = cut + 1;
            }
        } catch (const RecordError&) {
            const int cut = line.indexOf(u';');
            m.prompts().showMessage(MessageKind::Error, QStringLiteral("Error in line ") +
                                                            QString::number(thisRow) + u':' +
                                                            line.mid(cut + 1));
            // Skips the push_back, so nothing of the half-filled record reaches the table.
            continue;
        }
        m.ModuleTable.push_back(rec);
    }
    m.ModuleTable.shrink_to_fit();
}

void ReadModuleList(ProjectModel& m, const QString& programDir, const QString& fileName) {
    readModuleFile(m, programDir, fileName, false);
}

void ReadOptionalModuleList(ProjectModel& m, const QString& programDir, const QString& fileName) {
    readModuleFile(m, programDir, fileName, true);
}

void ReadDeviceFileList(ProjectModel& m, const QString& programDir, const QString& path) {
    const QString full = resolve(programDir, path);
    const auto lines = readLines(full);
    if (!lines) {
        m.prompts().showMessage(MessageKind::Error, notFound(full));
        return;
    }
    for (const std::string& raw : *lines) {
        const QString line = fromCp1252(raw);
        if (line.startsWith(QLatin1String("//"))) continue;
        // A line reads "file;type;description"; the second and third field may be empty, and then
        // the device file's own texts are used.
        const QString file = GetDelimField(1, line, u';').trimmed();
        if (!file.isEmpty())
            ReadDeviceTypeHeader(m, programDir, GetDelimField(2, line, u';'), GetDelimField(3, line, u';'),
                                 file);
    }
}

void ReadDeviceTypeHeader(ProjectModel& m, const QString& programDir, const QString& modType,
                          const QString& descr, const QString& fileName) {
    const QString path = resolve(programDir, QStringLiteral("Devices/") + fileName);
    if (!QFileInfo::exists(path)) {
        m.prompts().showMessage(
            MessageKind::Warning,
            notFound(fileName) + u'\n' +
                QString::fromUtf8("Das in dieser Datei beschriebene Gerät kann nicht verwendet werden."));
        return;
    }
    const auto lines = readLines(path);
    if (!lines) {
        m.prompts().showMessage(MessageKind::Error, notFound(fileName));
        return;
    }
    std::optional<unsigned char> key;
    size_t first = 0;
    // A first line without '@' already belongs to the JSON text, so reading starts at 0 with no
    // key. With '@' the line is a header and must go on with the expected mark, or the file is
    // left out without a message.
    if (!lines->empty() && lines->front().starts_with('@')) {
        if (lines->front().compare(1, 8, "QVX317 -") != 0) return;
        key = ScrambleKeyFromHeader(lines->front());
        first = 1;
    }
    // The lines are trimmed and joined without a break, so the search sees one long text. "//"
    // marks a comment only at the very start of a line; an indented one stays in the text.
    QString json;
    for (size_t i = first; i < lines->size(); ++i) {
        std::string raw = (*lines)[i];
        if (key) DescrambleLine(*key, raw);
        const QString line = fromCp1252(raw);
        if (!line.startsWith(QLatin1String("//"))) json += line.trimmed();
    }
    // GetJSONPathValue leaves the quotes on string values, hence the StripChar. A path that is not
    // found gives an empty text.
    auto value = [&](const char* p) { return StripChar(GetJSONPathValue(json, QLatin1String(p)), u'"'); };
    auto type = std::make_unique<TModulType>();
    type->Filename = fileName;
    type->System = value("hdwmodule;system");
    type->ModType = modType.isEmpty() ? value("hdwmodule;manudescr") : modType;
    type->Descr = descr.isEmpty() ? value("hdwmodule;descr") : descr;
    type->PictName = value("hdwmodule;pict");
    const QString name = type->ModType + QStringLiteral(" - ") + type->Descr;
    // release() ends the unique_ptr's hold on the entry, so from here on only the list refers to
    // it.
    m.ModulTypeList.add(name, type.release());
}

// Reads the file anew on each call and returns the first matching line in full. An empty result
// stands for an unreadable file, a bad header or no match; only the first two show a message.
QString FindDeviceRecord(ProjectModel& m, const QString& programDir, const QString& fileName,
                         const QString& key) {
    const QString path = resolve(programDir, fileName);
    const auto lines = readLines(path);
    if (!lines) {
        m.prompts().showMessage(MessageKind::Error, notFound(path));
        return QString();
    }
    const std::string header = lines->empty() ? std::string() : lines->front();
    if (!IsScrambleHeader(header)) {
        m.prompts().showMessage(MessageKind::Error,
                                QStringLiteral("Invalid QVX-Device-File, Row 1:") + fromCp1252(header));
        return QString();
    }
    const auto lineKey = ScrambleKeyFromHeader(header);
    for (size_t i = 1; i < lines->size(); ++i) {
        std::string raw = (*lines)[i];
        if (lineKey) DescrambleLine(*lineKey, raw);
        const QString line = fromCp1252(raw);
        if (line.startsWith(QLatin1String("//"))) continue;
        // Compares the whole first field, so key "12" does not find a record that starts with
        // "123;".
        if (line.section(u';', 0, 0) == key) return line;
    }
    return QString();
}

namespace {

// Leaves out untouched when the text is no number, so the caller's preset value survives.
bool parseNumber(const QString& text, double& out) {
    const auto v = ParseDecimalText(text, DecimalMark::DotOrComma, true);
    if (v) out = *v;
    return v.has_value();
}

// A missing, unreadable or too large field leaves target as it was.
void setInt(const QString& field, int& target) {
    if (auto v = parseInteger(field, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
        target = static_cast<int>(*v);
}

} // namespace

// The channel needs its object, SysID, DevID and HdwDetail beforehand: SysID picks the file, DevID
// the record and HdwDetail the group inside it. Without an object, a record or a group nothing is
// changed.
void ReadDevDefinition(ProjectModel& m, const QString& programDir, TDevice& d) {
    TPSObj* o = d.ObjP.get();
    if (!o) return;
    const QString record = FindDeviceRecord(
        m, programDir, QStringLiteral("DEV") + QString::number(d.SysID) + QStringLiteral(".QVX"),
        QString::number(d.DevID));
    if (record.isEmpty()) return;
    const QString opening = QStringLiteral("{<") + d.HdwDetail + QStringLiteral(">&");
    const int groupStart = record.indexOf(opening);
    if (groupStart < 0) return;
    const int from = groupStart + opening.size();
    const int groupEnd = record.indexOf(u'}', from);
    // A group without its closing brace runs to the end of the record.
    QString details = record.mid(from, groupEnd < 0 ? -1 : groupEnd - from);
    if (details.trimmed().isEmpty()) return;
    details.replace(u',', u';');
    // Two entries are put in front, so the group's own values start at field 3: details "N,2,1"
    // give field(3) "N", field(4) "2" and field(5) "1". The field numbers below rely on this.
    const QStringList f = (record.section(u';', 0, 0) + QStringLiteral(";x;") + details).split(u';');
    // Counts from 1; a field behind the end is empty, so short groups need no extra check.
    auto field = [&](int k) { return k <= f.size() ? f[k - 1] : QString(); };

    if (!field(3).isEmpty()) o->ObjArt = field(3)[0];
    int hdwTyp = d.HdwTyp;
    setInt(field(4), hdwTyp);
    d.HdwTyp = hdwTyp;
    setInt(field(4), o->HdwTyp);
    setInt(field(5), o->Format);
    setInt(field(7), o->HdwKind);
    setInt(field(8), d.DevCode);
    setInt(field(8), o->DevCode);
    setInt(field(9), o->ValCode);
    setInt(field(10), d.FormatData);
    // Unlike the numeric fields, these two texts are overwritten even when the field is missing.
    d.TypeCode = field(11);
    d.ValueType = field(12);
    setInt(field(13), o->HdwConfirm);
    setInt(field(14), d.BusTyp);
    int flags = 0;
    setInt(field(16), flags);
    // Only the lowest bit is tested; the entry is added behind what SysVars already holds.
    if (flags & 1) {
        o->SysVars += QStringLiteral("Sabotage&-6&0&20&2&");
        d.ZInfo = QStringLiteral("Sabotage");
    }
    // Replaces the object's initial 0x8000. For a sensor (HdwTyp 2), 5 is ExecOnReceipt plus
    // ExecOnInput and 1 is ExecOnReceipt alone. HdwTyp and DevCode must have been read before
    // this.
    o->ExecEvent = 0;
    if (d.HdwTyp == 2) o->ExecEvent = d.DevCode >= DevCode::FirstInputSensor ? 5 : 1;
    // Has to run before field 6 is read, so that a range given there overrides the default one.
    if (o->ValCode >= 100) DefaultValueRange(o->ValCode, o->minVal, o->maxVal);

    const QString range = field(6);
    const QString f15 = field(15);
    // A bracketed range makes the object numeric: "(5/30)" sets minVal 5 and maxVal 30, and an
    // unreadable maximum becomes 100. With an unreadable minimum, minVal becomes 0 and maxVal
    // stays as it was.
    if (range.startsWith(u'(')) {
        const QString inner = range.mid(1, range.size() - 2);
        const int slash = inner.indexOf(u'/');
        if (slash >= 0) {
            double minimum = 0;
            if (parseNumber(inner.left(slash), minimum)) {
                o->minVal = minimum;
                double maximum = 100;
                o->maxVal = parseNumber(inner.mid(slash + 1).left(32), maximum) ? maximum : 100;
            } else {
                o->minVal = 0;
            }
        }
        o->ObjTyp = QStringLiteral("Zahl");
        if (!f15.isEmpty()) {
            // Field 15 can carry a type name behind an '@': "W@Leistung" sets ValueName to "W" and
            // replaces "Zahl" by "Leistung".
            const int at = f15.indexOf(u'@');
            if (at < 0) {
                d.ValueName = f15;
            } else {
                d.ValueName = f15.left(at);
                o->ObjTyp = f15.mid(at + 1);
            }
        }
        // Format gives the number of decimals here: 2 starts with "0.00", 0 with "0".
        o->StartVal = o->Format >= 1 && o->Format <= 8 ? QStringLiteral("0.") + QString(o->Format, u'0')
                      : o->Format > 8                  ? QStringLiteral("0.")
                                                       : QStringLiteral("0");
    } else {
        // No range means a state type. An access key in field 15 goes before the lookup by
        // TypeCode; when neither finds anything, TypInfo and ObjTyp keep their values.
        o->TypInfoB = !f15.isEmpty() ? StateInfoByAccessKey(m, f15)
                                     : TypPictByType(m, GetSepField(1, TypInfoByTypeCode(m, d.TypeCode)));
        if (!o->TypInfoB.isEmpty()) {
            o->TypInfo = TypInfoFromTypList(m, GetSepField(1, o->TypInfoB));
            o->ObjTyp = GetSepField(1, o->TypInfo);
        }
        if (d.ValueType == QLatin1String("PRESS") || d.ValueType == QLatin1String("MOTION") ||
            d.ValueType == QLatin1String("PRESENCE_DETECTION_STATE"))
            o->AllVal = 3;
    }
}

// Both ends are included, so 0 to 2 gives three bytes; a last beyond the buffer is cut to its end,
// and a reversed or negative range is empty.
QByteArray BufToStr(const QByteArray& buffer, int first, int last) {
    if (last < first || first < 0) return QByteArray();
    return buffer.mid(first, last - first + 1);
}

// Returns the position counted from the start of text, not from start, or -1. The search ends at a
// zero byte, so data behind one is not found.
int PosCharFrom(const QByteArray& text, char c, int start) {
    if (start < 0) start = 0;
    for (int i = start; i < text.size() && text[i] != '\0'; ++i)
        if (text[i] == c) return i;
    return -1;
}

} // namespace quintor
