#pragma once
// What the macro compiler knows about a project: its objects by upper-case name, each with its
// variables and their types, and the constants table that all programs of a project share.
//
// A front end fills a SymbolTable (objects in index order, each object's value variable first)
// and then compiles every object's statements against it; constants come into being while the
// programs are compiled and take the indices after the last variable.

#include "common/EngineFileBuilder.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace compiler {

using enginefile::ValueType;

struct VariableSymbol {
    std::string name; // upper case, without the object: the object's own name for its value, "#ZEIT", ...
    int index = -1;   // in the variable table
    ValueType type = ValueType::Int;
    std::vector<std::string> states; // list items in order (item 1 has index 0)
    int decimals = 0;
};

struct ObjectSymbol {
    std::string name; // upper case
    int index = -1;   // in the object table
    char kind = 0;    // 'U' list, 'N' number, 'S' text, 'M' macro, 'B' button ...
    int valCode = 0;
    int devCode = 0;
    int hdwKind = 0;
    std::optional<double> min, max;
    std::string description;
    std::vector<VariableSymbol> variables; // the value variable first when the object has one
    bool hasValue = true;                  // variables[0] is the object's value

    const VariableSymbol* value() const { return hasValue && !variables.empty() ? &variables[0] : nullptr; }
    // Variable by upper-case name (the value variable also under the object's name).
    const VariableSymbol* variable(std::string_view upperName) const;
};

struct Constant {
    int index = -1;
    ValueType type = ValueType::Text; // Text or Double
    std::string value;                // as the file stores it ('.' as decimal mark)
    int decimals = 0;
};

// Constants by type and value; equal ones share one index.
class ConstantPool {
public:
    explicit ConstantPool(int firstIndex = 0) : firstIndex_(firstIndex) {}
    // Only while the pool is empty.
    void setFirstIndex(int firstIndex);
    int firstIndex() const { return firstIndex_; }

    int text(std::string_view value);
    // value with '.' as decimal mark; decimals at least 1.
    int decimal(std::string_view value, int decimals);

    const std::vector<Constant>& all() const { return constants_; }
    const Constant* byIndex(int index) const;

private:
    int intern(ValueType type, std::string_view value, int decimals);
    int firstIndex_;
    std::vector<Constant> constants_;
};

class SymbolTable {
public:
    // Objects are looked up by their upper-case name; the first of two equal names wins. Adding
    // an object may move the others: add all objects before compiling.
    ObjectSymbol& addObject(ObjectSymbol object);
    const ObjectSymbol* object(std::string_view name) const; // any case
    const std::vector<ObjectSymbol>& objects() const { return objects_; }
    // One past the highest variable index (where the constants begin).
    int variableCount() const { return variableCount_; }
    // The constants table of the project; its first index follows the variables when still empty.
    ConstantPool& constants();
    const ConstantPool& constants() const { return constants_; }

private:
    std::vector<ObjectSymbol> objects_;
    std::unordered_map<std::string, size_t> byName_;
    int variableCount_ = 0;
    ConstantPool constants_;
};

// State names of a list text ("L;1Z:aus;2Z:an;MAX=2" -> aus, an).
std::vector<std::string> statesOfListText(std::string_view listText);

// Symbols of an engine-file project: objects with their variables (by OI=), list states from
// the variable's @TYPES row or the object's TI=, value kinds from OK=, OC=, DC=, HK=, MI=, MA=.
SymbolTable symbolsFromProject(const enginefile::Project& project);

// The constants as @VAR records ("#<index>", no owner) appended to the project's variables.
void appendConstants(enginefile::Project& project, const ConstantPool& constants);

} // namespace compiler
