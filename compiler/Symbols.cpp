/*
 * Holds the names a macro can refer to and the constants it needs. symbolsFromProject() fills the
 * table from a project, macros then add texts and decimals to the constant pool while compiling,
 * and appendConstants() finally writes the pool back as variables. Constants share the number
 * range of variables and are placed behind the last one, so the project's variable list must not
 * grow between the first and last of these steps.
 */
#include "compiler/Symbols.h"

#include "common/Cp1252.h"
#include "common/TextUtils.h"

#include <stdexcept>

namespace compiler {

// Compares exactly, so the caller passes the name in upper case, as addObject() stores it. The
// object's own name stands for its value.
const VariableSymbol* ObjectSymbol::variable(std::string_view upperName) const {
    for (const VariableSymbol& v : variables)
        if (v.name == upperName) return &v;
    if (upperName == name) return value();
    return nullptr;
}

// Refused once a constant exists, because the index already handed out for it would no longer
// match its position.
void ConstantPool::setFirstIndex(int firstIndex) {
    if (!constants_.empty()) throw std::logic_error("constants: first index set after the first constant");
    firstIndex_ = firstIndex;
}

int ConstantPool::text(std::string_view value) {
    return intern(ValueType::Text, value, 0);
}

int ConstantPool::decimal(std::string_view value, int decimals) {
    return intern(ValueType::Double, value, decimals < 1 ? 1 : decimals);
}

// Returns the index of an equal constant or adds a new one. Type and text must both match, so the
// text "21.5" and the number 21.5 stay separate. decimals is not compared, so numbers should
// arrive in canonical form.
int ConstantPool::intern(ValueType type, std::string_view value, int decimals) {
    for (const Constant& c : constants_)
        if (c.type == type && c.value == value) return c.index;
    Constant c;
    c.index = firstIndex_ + int(constants_.size());
    c.type = type;
    c.value = std::string(value);
    c.decimals = decimals;
    constants_.push_back(std::move(c));
    return constants_.back().index;
}

const Constant* ConstantPool::byIndex(int index) const {
    int k = index - firstIndex_;
    return k >= 0 && k < int(constants_.size()) ? &constants_[size_t(k)] : nullptr;
}

ObjectSymbol& SymbolTable::addObject(ObjectSymbol object) {
    object.name = Cp1252Upper(object.name);
    for (VariableSymbol& v : object.variables) {
        v.name = Cp1252Upper(v.name);
        // Keeps the highest variable index plus one, which constants() uses as the lowest free
        // index.
        if (v.index + 1 > variableCount_) variableCount_ = v.index + 1;
    }
    // Must come before push_back: size() is still the position the object will get, and the name
    // has not been moved away yet.
    byName_.emplace(object.name, objects_.size());
    objects_.push_back(std::move(object));
    return objects_.back();
}

const ObjectSymbol* SymbolTable::object(std::string_view name) const {
    const auto it = byName_.find(Cp1252Upper(name));
    return it == byName_.end() ? nullptr : &objects_[it->second];
}

// While the pool is empty, its first index is lifted past the variables known so far. After the
// first constant it stays put, so objects belong in the table before that.
ConstantPool& SymbolTable::constants() {
    if (constants_.all().empty() && constants_.firstIndex() < variableCount_)
        constants_.setFirstIndex(variableCount_);
    return constants_;
}

std::vector<std::string> statesOfListText(std::string_view listText) {
    std::vector<std::string> states;
    const std::string names = ListItemNames(listText);
    size_t start = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        // Each name ends with ';', so "Aus;Ein;" gives two states. Empty names are kept, as
        // dropping one would shift the indexes of those behind it.
        if (names[i] != ';') continue;
        states.push_back(names.substr(start, i - start));
        start = i + 1;
    }
    return states;
}

// Builds the symbols in passes: objects first, then their value variables, then the remaining
// variables of each owner. Object and variable indexes are their positions in the project.
SymbolTable symbolsFromProject(const enginefile::Project& project) {
    SymbolTable table;
    std::vector<ObjectSymbol> objects(project.objects.size());
    for (size_t i = 0; i < project.objects.size(); ++i) {
        const enginefile::Object& o = project.objects[i];
        ObjectSymbol& s = objects[i];
        s.name = o.name;
        s.index = int(i);
        s.kind = o.kind;
        s.valCode = o.oc.value_or(0);
        s.devCode = o.deviceCode.value_or(0);
        s.hdwKind = o.hk.value_or(0);
        if (o.min) s.min = *o.min;
        if (o.max) s.max = *o.max;
        s.description = o.description;
        s.hasValue = o.valueVar >= 0 && size_t(o.valueVar) < project.variables.size();
    }
    auto symbolOf = [&](size_t index, const enginefile::Object* owner) {
        const enginefile::Variable& v = project.variables[index];
        VariableSymbol s;
        const size_t dot = v.name.find('.');
        // Only the part behind the first dot is kept, since variables are looked up within their
        // object.
        s.name = dot == std::string::npos ? v.name : v.name.substr(dot + 1);
        s.index = int(index);
        s.type = v.type;
        s.decimals = v.decimals;
        if (v.type == ValueType::ListItem) {
            // The variable's type entry takes precedence; the list text of the owner is used only
            // when the type index is out of range.
            if (v.typeIndex >= 0 && size_t(v.typeIndex) < project.types.size())
                s.states = statesOfListText(project.types[size_t(v.typeIndex)].attributes);
            else if (owner && !owner->listText.empty())
                s.states = statesOfListText(owner->listText);
        }
        return s;
    };
    for (size_t i = 0; i < project.objects.size(); ++i)
        if (objects[i].hasValue) {
            VariableSymbol value = symbolOf(size_t(project.objects[i].valueVar), &project.objects[i]);
            // The value variable goes by the object's name, whatever it is called in the project.
            value.name = objects[i].name;
            objects[i].variables.push_back(std::move(value));
        }
    for (size_t v = 0; v < project.variables.size(); ++v) {
        const int owner = project.variables[v].owner;
        if (owner < 0 || size_t(owner) >= objects.size()) continue;
        // Value variables were added in the pass above and would otherwise appear twice.
        if (project.objects[size_t(owner)].valueVar == int(v)) continue;
        objects[size_t(owner)].variables.push_back(symbolOf(v, &project.objects[size_t(owner)]));
    }
    for (ObjectSymbol& o : objects)
        table.addObject(std::move(o));
    // Counts all project variables, including those skipped above for want of a valid owner, which
    // the table itself does not know about.
    table.constants().setFirstIndex(int(project.variables.size()));
    return table;
}

void appendConstants(enginefile::Project& project, const ConstantPool& constants) {
    // Byte code refers to constants by index, so each must land at exactly that position: with 40
    // variables the first constant has to be number 40 and is named "#40". A second call with the
    // same constants throws, because the list has grown.
    if (!constants.all().empty() && size_t(constants.firstIndex()) != project.variables.size())
        throw std::logic_error("constants: the first constant index is not the next variable index");
    for (const Constant& c : constants.all()) {
        enginefile::Variable v;
        v.name = "#" + std::to_string(c.index);
        v.type = c.type;
        v.decimals = c.type == ValueType::Double ? c.decimals : 0;
        v.startValue = c.value;
        project.variables.push_back(std::move(v));
    }
}

} // namespace compiler
