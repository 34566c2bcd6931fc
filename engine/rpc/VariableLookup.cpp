/*
 * Finds variables by name and splits semicolon lists and KEY=value fields. The lookups walk
 * VarTable from the front and take no lock themselves.
 */
#include "engine/rpc/VariableLookup.h"

#include "engine/core/Tables.h"

#include <algorithm>

int FindVariableIndex(std::string_view name) {
    std::string key(name);
    // A dot in first place does not count: LAMP becomes LAMP.LAMP, A.B stays as it is.
    if (name.find('.', 1) == std::string_view::npos) {
        key += '.';
        key.append(name);
    }
    for (int i = 0; i < VarCount(); ++i)
        if (VarTable[i] && VarTable[i]->Name == key) return i;
    return -1;
}

TRtVariable* FindVariableByName(std::string_view name) {
    return VariableAt(FindVariableIndex(name));
}

std::vector<std::string> ListFields(std::string_view list) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        // An empty field ends the list: A;B;;C gives A and B.
        if (end == start) break;
        fields.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

bool IsOwnerValue(const TRtVariable& var) {
    return var.IsObjectValue != 0 && var.Owner != nullptr;
}

std::string ClientListText(const TRtVariable& var) {
    if (IsOwnerValue(var)) return var.Owner->ListText;
    const TTypeEntry* type = TypeAt(var.TypeIndex);
    if (!type) return {};
    return type->Name + ";" + type->Attributes;
}

TKeyValueField SplitAssignment(std::string_view field) {
    TKeyValueField result;
    // The search starts at 1, so a key has at least one character: =5 is all key, A= has an empty
    // value, A=B=C splits into A and B=C.
    const auto at = field.empty() ? std::string_view::npos : field.find('=', 1);
    if (at == std::string_view::npos) {
        result.Key = std::string(field);
        return result;
    }
    result.Key = std::string(field.substr(0, at));
    result.Value = std::string(field.substr(at + 1));
    result.HasValue = true;
    return result;
}
