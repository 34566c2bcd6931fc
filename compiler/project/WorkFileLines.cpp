/*
 * Sorts the lines of a work file, handed over one at a time, into the lists of WorkFileLines. A
 * line beginning with '@' changes the state: which section is open and which module group, if any.
 * Other lines are stored by that state, so they must arrive in file order. Rows that belong to an
 * object go to the record opened last. The collector holds only a reference, so the WorkFileLines
 * it fills must outlive it.
 */
#include "compiler/project/WorkFileLines.h"

#include "common/qt/QtCp1252.h"
#include "config/model/ProjectFileReader.h"

using namespace quintor;

namespace projectcompiler {

namespace {

std::string trimmedRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

} // namespace

// The pointer leads into keys and is valid only until that vector changes. With a key written
// twice the earlier line wins; all() returns both.
const std::string* ObjectRecord::find(const std::string& key) const {
    for (const KeyValue& kv : keys)
        if (kv.first == key) return &kv.second;
    return nullptr;
}

std::vector<std::string> ObjectRecord::all(const std::string& key) const {
    std::vector<std::string> out;
    for (const KeyValue& kv : keys)
        if (kv.first == key) out.push_back(kv.second);
    return out;
}

static const std::string* findIn(const std::vector<KeyValue>& list, const std::string& key) {
    for (const KeyValue& kv : list)
        if (kv.first == key) return &kv.second;
    return nullptr;
}

const std::string* WorkFileLines::configValue(const std::string& key) const { return findIn(config, key); }
const std::string* WorkFileLines::initValue(const std::string& key) const { return findIn(init, key); }

// Cuts at the first '=', so "A=b=c" gives "A" and "b=c". On false, out is left untouched.
bool splitKeyed(const std::string& line, KeyValue& out) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    size_t start = 0;
    // The cast keeps Windows-1252 letters above 0x7F from turning negative where char is signed,
    // which would drop them as blanks.
    while (start < eq && static_cast<unsigned char>(line[start]) <= ' ')
        ++start;
    out.first = line.substr(start, eq - start);
    out.second = trimmedRight(line.substr(eq + 1));
    // Compared after trimming, so "HDWIP=; " also ends up with an empty value.
    if (out.second == ";") out.second.clear();
    return true;
}

// Object, group and checksum lines carry more text after the marker and are matched by prefix. The
// rest must match whole, so "@C" cannot catch "@Config" or "@CDATB".
void WorkFileCollector::sectionLine(const std::string& text, const ProjectLine& line) {
    if (startsWith(text, "@Object") || startsWith(text, "@ContObj")) {
        where_ = Where::Object;
        ObjectRecord record;
        record.object = line.object;
        record.inGroup = group_ >= 0;
        record.group = group_;
        // Taken before the push, the size is the index the new record will get: with three objects
        // stored, the fourth is noted as 3.
        if (group_ >= 0) lines_.groups[size_t(group_)].objects.push_back(int(lines_.objects.size()));
        lines_.objects.push_back(std::move(record));
        return;
    }
    if (startsWith(text, "@SMDO=")) {
        lines_.groups.push_back({});
        // Kept as an index, since a pointer into groups would dangle once the vector grows. Groups
        // do not nest: a second "@SMDO=" replaces the open one, and "@EMDO" closes without
        // returning to the first.
        group_ = int(lines_.groups.size()) - 1;
        groupNamed_ = false;
        where_ = Where::None;
        return;
    }
    if (text == "@EMDO") {
        group_ = -1;
        where_ = Where::None;
        return;
    }
    if (startsWith(text, "@CS=")) {
        where_ = Where::None;
        return;
    }
    static const std::pair<const char*, Where> sections[] = {
        {"@Config", Where::Config},     {"@Init", Where::Init},         {"@TYPEDEF", Where::TypeDef},
        {"@Plan", Where::Plan},         {"@Visu", Where::Visu},         {"@HDW", Where::Hdw},
        {"@PS", Where::Presence},       {"@MAT", Where::MacroTimes},    {"@SUN", Where::Sun},
        {"@CDATB", Where::Mail},        {"@MULTIPROJECTDATA", Where::Multi}, {"@C", Where::None},
        {"@/PS", Where::None},          {"@/MAT", Where::None},         {"@E", Where::None},
        {"@CDATE", Where::None}};
    for (const auto& [name, where] : sections)
        if (text == name) {
            // Placement, layout and hardware rows belong to the object record they follow.
            if ((where == Where::Plan || where == Where::Visu || where == Where::Hdw) && lines_.objects.empty())
                where_ = Where::Other;
            else
                where_ = where;
            return;
        }
    // Any other section (modules, channels, lists the reader keeps) carries nothing for us;
    // the security-level lines ("@XT..") leave the section as it is.
    if (text.size() >= 3 && text.compare(1, 2, "XT") == 0) return;
    // Nothing is stored in this state, so the lines of such a section are dropped until the next
    // known marker.
    where_ = Where::Other;
}

void WorkFileCollector::operator()(const ProjectLine& line) {
    const std::string text = toCp1252(line.text);
    if (!text.empty() && text[0] == '@') {
        sectionLine(text, line);
        return;
    }
    // Tested ahead of the switch because the state after "@SMDO=" stores nothing. Only the first
    // such line names the group; a later one is treated like any line of the open section.
    if (group_ >= 0 && !groupNamed_ && startsWith(text, "MDONAM=")) {
        lines_.groups[size_t(group_)].name = trimmedRight(text.substr(7));
        groupNamed_ = true;
        return;
    }
    KeyValue kv;
    switch (where_) {
    case Where::Config:
        if (splitKeyed(text, kv)) lines_.config.push_back(std::move(kv));
        break;
    case Where::Init:
        if (splitKeyed(text, kv)) lines_.init.push_back(std::move(kv));
        break;
    case Where::TypeDef:
        if (!text.empty()) lines_.typeRows.push_back(text);
        break;
    // back() is valid here and in the three row cases below: this state is set only along with a
    // new record, and the others only when a record exists.
    case Where::Object:
        if (splitKeyed(text, kv)) lines_.objects.back().keys.push_back(std::move(kv));
        break;
    case Where::Plan:
        if (!text.empty()) lines_.objects.back().places.push_back(text);
        break;
    case Where::Visu:
        if (!text.empty()) lines_.objects.back().visuals.push_back(text);
        break;
    case Where::Hdw:
        if (splitKeyed(text, kv)) lines_.objects.back().hardware.push_back(std::move(kv));
        break;
    case Where::Presence:
        if (!text.empty()) lines_.presenceRows.push_back(text);
        break;
    case Where::MacroTimes:
        if (!text.empty()) lines_.macroTimeRows.push_back(text);
        break;
    case Where::Sun:
        if (splitKeyed(text, kv)) lines_.sun.push_back(std::move(kv));
        break;
    case Where::Mail:
        // Within the mail section only lines between "&MD" and "&END" are kept. A second "&MD"
        // inside the block is stored as text.
        if (text == "&MD") where_ = Where::MailBlock;
        break;
    case Where::MailBlock:
        if (text == "&END")
            where_ = Where::Mail;
        else if (!text.empty())
            lines_.mailLines.push_back(text);
        break;
    case Where::Multi:
        if (splitKeyed(text, kv)) lines_.multiProject.push_back(std::move(kv));
        break;
    default:
        break;
    }
}

} // namespace projectcompiler
