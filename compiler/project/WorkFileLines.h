#pragma once
// The lines of a work file that only the compiler reads, gathered while the model's reader
// runs: settings as written, type rows, per object its compiler-only keys, placement and
// layout rows and hardware lines, the module groups, the compiled presence and macro-time
// rows, the sun settings and the mail block. Texts stay Windows-1252 bytes.

#include <string>
#include <utility>
#include <vector>

namespace quintor {
class TPSObj;
struct ProjectLine;
} // namespace quintor

namespace projectcompiler {

using KeyValue = std::pair<std::string, std::string>;

struct ObjectRecord {
    quintor::TPSObj* object = nullptr;
    std::vector<KeyValue> keys; // every keyed line of the record (first section), in order
    std::vector<std::string> places, visuals;
    std::vector<KeyValue> hardware;
    bool inGroup = false;
    int group = -1; // index into WorkFileLines::groups

    // The first value of the key, nullptr when not written.
    const std::string* find(const std::string& key) const;
    std::vector<std::string> all(const std::string& key) const;
};

struct ModuleGroup {
    std::string name; // MDONAM=
    std::vector<int> objects; // indices into WorkFileLines::objects
};

struct WorkFileLines {
    std::vector<KeyValue> config, init, sun, multiProject;
    std::vector<std::string> typeRows, presenceRows, macroTimeRows, mailLines;
    std::vector<ObjectRecord> objects;
    std::vector<ModuleGroup> groups;

    const std::string* configValue(const std::string& key) const;
    const std::string* initValue(const std::string& key) const;
};

// Splits "KEY=value" the way the reader matches keyed lines: leading blanks of the key
// dropped, trailing blanks of the value dropped, a value of just ";" is empty. False when
// the line holds no '='.
bool splitKeyed(const std::string& line, KeyValue& out);

// Feeds one observed line into the collection.
class WorkFileCollector {
public:
    explicit WorkFileCollector(WorkFileLines& lines) : lines_(lines) {}
    void operator()(const quintor::ProjectLine& line);

private:
    enum class Where { None, Config, Init, TypeDef, Object, Plan, Visu, Hdw, Presence, MacroTimes, Sun, Mail,
                       MailBlock, Multi, Other };
    void sectionLine(const std::string& text, const quintor::ProjectLine& line);
    WorkFileLines& lines_;
    Where where_ = Where::None;
    int group_ = -1;
    bool groupNamed_ = false;
};

} // namespace projectcompiler
