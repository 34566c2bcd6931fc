/*
 * Reads the built-in type and state-picture tables from text resources into the model and answers
 * look-ups on them. LoadTypStrRec and LoadStateInfoList fill the record arrays; RebuildTypList
 * then derives the type lists, so it has to run after both. The look-ups return texts of
 * ';'-separated fields with numbered keys, "Z" for state names, "V" for values and "B" for
 * pictures, and StateIndex and StateCount read such texts.
 */
#include "config/model/TypeTables.h"

#include "common/qt/FormatSettings.h"
#include "common/qt/QtCp1252.h"
#include "common/qt/RawResources.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

// The tables live in this static library; register them before the first use
// (outside any namespace: the macro declares the resource's function where it stands).
static void registerModelText() {
    Q_INIT_RESOURCE(modeltext);
}

namespace quintor {

static void initModelResources() {
    // The static initialiser performs the registration on the first call only; later calls cost
    // nothing more.
    static const bool registered = (registerModelText(), true);
    (void)registered;
}

namespace {

const QString textType = u"TEXT"_s;

// Lines of a table; a final line end opens no further line.
QStringList tableLines(const QByteArray& bytes) {
    QString text = fromCp1252(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    // The pairs must go first: replacing a lone '\r' beforehand would turn each "\r\n" into two
    // line ends and add empty lines.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    // Splitting an empty text would give one empty line, so it is answered with an empty list.
    // Empty lines inside the table are kept.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// The base table and the additions that EnabledSystems asks for. flags receives
// which additions were loaded.
QStringList loadTable(ProjectModel& m, const QString& base, bool* hmLoaded, bool* fhzLoaded) {
    initModelResources();
    // Loaded outside the try block, so an error for the base table reaches the caller, while a
    // missing addition only shows a message and the remaining ones still load.
    QStringList lines = tableLines(LoadResourceText(base, textType));
    const struct {
        const char16_t* token;
        const char16_t* suffix;
        bool* loaded;
    } additions[] = {{u"HM;", u"_ADDHM", hmLoaded}, {u"FHZ;", u"_ADDFHZ", fhzLoaded}};
    for (const auto& add : additions) {
        if (!m.EnabledSystems.contains(QString::fromUtf16(add.token)))
            continue;
        const QString name = base + QString::fromUtf16(add.suffix);
        try {
            lines += tableLines(LoadResourceText(name, textType));
            // Set only after the addition's lines have been read. The flag is not reset here, so
            // an earlier true survives a reload without that system.
            if (add.loaded)
                *add.loaded = true;
        } catch (const ResourceError&) {
            m.prompts().showMessage(MessageKind::Error, u"Resource "_s + name + u" not found"_s);
        }
    }
    return lines;
}

int tableNumber(const QString& field, const QString& line) {
    const auto value = ParseIntText(field);
    if (!value)
        throw std::runtime_error("State-picture table: no number in line " + line.toStdString());
    return *value;
}

QString number(int n) {
    return QString::number(n);
}

} // namespace

void LoadTypStrRec(ProjectModel& m) {
    const QStringList lines = loadTable(m, u"TypStrRec"_s, nullptr, nullptr);
    // One record per line, blank lines included: these keep a default record, so a record's index
    // equals its line's index in the joined table.
    m.TypStrRecs.assign(static_cast<size_t>(lines.size()), TTypStrRec{});
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty())
            continue;
        TTypStrRec& rec = m.TypStrRecs[static_cast<size_t>(i)];
        rec.TypeCode = GetCharField(1, line, u'|');
        rec.s = GetCharField(2, line, u'|');
    }
}

void LoadStateInfoList(ProjectModel& m) {
    const QStringList lines = loadTable(m, u"StateInfoList"_s, &m.HMPicturesLoaded, &m.FHZPicturesLoaded);
    m.ZustInfoRecs.assign(static_cast<size_t>(lines.size()), TZustInfoRec{});
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty())
            continue;
        TZustInfoRec& rec = m.ZustInfoRecs[static_cast<size_t>(i)];
        rec.Typ = GetCharField(1, line, u'|');
        rec.AccessKey = GetCharField(2, line, u'|');
        // A field that is not a number throws and ends the load. The array already has its full
        // size by then, and the records from this line on are incomplete or still default.
        rec.ZArt = tableNumber(GetCharField(3, line, u'|'), line);
        rec.TypID = tableNumber(GetCharField(4, line, u'|'), line);
        const auto mask = ParseUIntText(GetCharField(5, line, u'|'));
        if (!mask) throw std::runtime_error("State-picture table: no number in line " + line.toStdString());
        rec.Typmaske = *mask;
        rec.ResName = GetCharField(6, line, u'|');
        rec.BMPBez = GetCharField(7, line, u'|');
    }
}

void RebuildTypList(ProjectModel& m) {
    m.TypList.clear();
    for (const TTypStrRec& rec : m.TypStrRecs)
        m.TypList.add(GetSepField(1, rec.s), new TStrObj(rec.s, ArtBuiltIn));
    // Needs the filled TypList, since the definition texts are derived from its entries.
    BuildTypeLists(m);
    m.ClearProjectLists();
}

void BuildTypeLists(ProjectModel& m) {
    m.TypDefList.clear();
    m.TypPictList.clear();
    for (const TTypStrRec& rec : m.TypStrRecs) {
        const QString name = GetSepField(1, rec.s);
        if (name.isEmpty())
            continue;
        // Both texts are looked up by name, so when two records share a name, both entries get the
        // text of the first match.
        m.TypDefList.add(name, new TStrObj(TypInfoFromTypList(m, name), ArtBuiltIn));
        m.TypPictList.add(name, new TStrObj(StateInfoByTyp(m, name), ArtBuiltIn));
    }
}

QString TypInfoFromTypList(const ProjectModel& m, const QString& typeName) {
    if (const TStrObj* entry = m.TypList.find(typeName)) {
        const QString& s = entry->s;
        const int k = SepFieldCount(s);
        QString result = typeName + u';';
        // Two of the k fields are not states, so four fields mean states 1 and 2. An entry
        // "1:aus>0" becomes "1Z:aus;1V:0"; without '>' the value stays empty.
        for (int n = 1; n <= k - 2; ++n) {
            const QString e = GetKeyField(number(n) + u':', s);
            const qsizetype gt = e.indexOf(u'>');
            const QString name = gt < 0 ? e : e.left(gt);
            const QString value = gt < 0 ? QString() : e.mid(gt + 1);
            result += number(n) + u"Z:"_s + name + u';' + number(n) + u"V:"_s + value + u';';
        }
        // Drops the last ';', which is the one after the name when there are no states.
        result.chop(1);
        return result;
    }
    // Reached for types that TypList does not hold; their text in TypDefList is returned as it
    // stands.
    if (const TStrObj* entry = m.TypDefList.find(typeName))
        return entry->s;
    return {};
}

// Returns the record's raw text, not the "Z"/"V" form that TypInfoByType gives.
QString TypInfoByTypeCode(const ProjectModel& m, const QString& typeCode) {
    for (const TTypStrRec& rec : m.TypStrRecs)
        if (rec.TypeCode == typeCode)
            return rec.s;
    return {};
}

QString TypInfoByType(const ProjectModel& m, const QString& typeName) {
    const TStrObj* entry = m.TypDefList.find(typeName);
    return entry ? entry->s : QString();
}

QString TypPictByType(const ProjectModel& m, const QString& typeName) {
    const TStrObj* entry = m.TypPictList.find(typeName);
    return entry ? entry->s : QString();
}

QString PictureText(const TZustInfoRec& rec) {
    const QString& res = rec.ResName;
    QString pictures;
    // A name ending in '#' stands for two pictures: "Lamp#" gives "1B:RLampa;2B:RLampe".
    if (res.endsWith(u'#')) {
        const QString base = res.left(res.size() - 1);
        pictures = u"1B:R"_s + base + u"a;2B:R"_s + base + u'e';
    } else if (res.endsWith(u'+')) {
        const qsizetype hash = res.lastIndexOf(u'#');
        // The number between '#' and the final '+' is the picture count: "Dim#3+" gives
        // "1B:RDim1;2B:RDim2;3B:RDim3". If it cannot be read, the picture part stays empty.
        const auto count = hash < 0 ? std::nullopt : ParseIntText(res.mid(hash + 1, res.size() - hash - 2));
        if (count) {
            const QString base = res.left(hash);
            QStringList entries;
            for (int i = 1; i <= *count; ++i)
                entries.append(number(i) + u"B:R"_s + base + number(i));
            pictures = entries.join(u';');
        }
    }
    return rec.Typ + u';' + pictures + u";OZ:"_s + number(rec.ZArt);
}

QString StateInfoText(const ProjectModel& m, int i) {
    if (i < 0 || i >= m.zustInfoRecCount())
        return {};
    return PictureText(m.ZustInfoRecs[static_cast<size_t>(i)]);
}

// Compares the type exactly, letter case included, and takes the first matching record; an unknown
// type gives an empty text.
QString StateInfoByTyp(const ProjectModel& m, const QString& typeName) {
    for (const TZustInfoRec& rec : m.ZustInfoRecs)
        if (rec.Typ == typeName)
            return PictureText(rec);
    return {};
}

QString StateInfoByAccessKey(const ProjectModel& m, const QString& accessKey) {
    for (const TZustInfoRec& rec : m.ZustInfoRecs)
        if (rec.AccessKey == accessKey)
            return PictureText(rec);
    return {};
}

// Here n counts from 1, while StateIndex returns positions from 0, so add one when passing its
// result on.
QString TypStateName(const ProjectModel& m, const QString& typeName, int n) {
    const TStrObj* entry = m.TypDefList.find(typeName);
    return entry ? GetKeyField(number(n) + u"Z:"_s, entry->s) : QString();
}

int StateIndex(const QString& stateText, const QString& name) {
    for (int n = 1;; ++n) {
        const QString value = GetKeyField(number(n) + u"Z:"_s, stateText);
        // The first missing or empty state ends the search. By then n - 1 is the number of states
        // passed, which is the answer for "*max": 3 after three states. An unknown name gives -1.
        if (value.isEmpty())
            return name == u"*max"_s ? n - 1 : -1;
        if (value == name)
            return n - 1;
    }
}

int StateCount(const QString& stateText) {
    int count = 0;
    // Tests only that the key occurs, so a state with an empty name counts too: "1Z:aus;2Z:;3Z:an"
    // gives 3, whereas StateIndex stops at the second state and returns 1 for "*max".
    while (stateText.contains(number(count + 1) + u"Z:"_s))
        ++count;
    return count;
}

} // namespace quintor
