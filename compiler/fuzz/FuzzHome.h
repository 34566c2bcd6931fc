/*
 * Builds in memory a fixed engine-file project that the fuzz targets use as the world their input
 * is compiled against. A table of specs is turned into objects, each with a value variable and a
 * #ZEIT variable, and one local variable follows at the end. Indices are computed from positions,
 * so the order of the specs matters.
 */
#pragma once
// The project the compiler's fuzz targets compile against.
#include "common/EngineFileBuilder.h"

namespace fuzzhome {

// A small fixed project: objects of every kind, two list types.
inline enginefile::Project Home() {
    using enginefile::ValueType;
    enginefile::Project p;
    // The second text is split after \xF6 because the f that follows is a hex digit and would be
    // taken into the escape.
    p.types = {{"Licht", "1Z:aus;2Z:an;MAX=2"},
               {"Rollo", "1Z:offen;2Z:halb;3Z:T\xFCr ge\xF6"
                         "ffnet;4Z:zu;MAX=4"}};
    struct Spec {
        const char* name;
        char kind;
        ValueType type;
        // typeRow is a row of p.types, or -1 for no list; a code of 0 leaves the object's optional
        // field unset.
        int typeRow, valCode, devCode;
    };
    const Spec specs[] = {
        {"UHR", 'S', ValueType::Text, -1, 0, 0},        {"LICHT", 'U', ValueType::ListItem, 0, 0, 0},
        {"TASTER", 'U', ValueType::ListItem, 0, 0, 0},  {"TEMP", 'N', ValueType::Double, -1, 0, 0},
        {"MELDUNG", 'S', ValueType::Text, -1, 0, 0},    {"ROLLO", 'U', ValueType::ListItem, 1, 6, 1300},
        {"TUER", 'U', ValueType::ListItem, 0, 5, 1190}, {"DIMMER", 'N', ValueType::Int, -1, 32, 0},
        {"X", 'N', ValueType::Double, -1, 0, 0},        {"ALLES_AN", 'M', ValueType::Int, -1, 0, 0},
        {"KNOPF", 'B', ValueType::Int, -1, 0, 0},       {"FLAG", 'I', ValueType::Bool, -1, 0, 0},
    };
    for (const Spec& s : specs) {
        const int index = int(p.objects.size());
        enginefile::Variable v;
        v.name = std::string(s.name) + "." + s.name;
        v.owner = index;
        v.objectValue = true;
        v.type = s.type;
        v.typeIndex = s.typeRow;
        p.variables.push_back(v);
        enginefile::Variable t;
        t.name = std::string(s.name) + ".#ZEIT";
        t.owner = index;
        t.type = ValueType::DateTime;
        p.variables.push_back(t);
        enginefile::Object o;
        o.name = s.name;
        o.kind = s.kind;
        // Two variables are added per object, so ROLLO at index 5 has its value at 10 and #ZEIT at
        // 11.
        o.valueVar = 2 * index;
        if (s.valCode) o.oc = s.valCode;
        if (s.devCode) o.deviceCode = s.devCode;
        p.objects.push_back(o);
    }
    enginefile::Variable local;
    local.name = "ALLES_AN.ZAEHLER";
    // The position of ALLES_AN in specs; a spec inserted before it must raise this number.
    local.owner = 9;
    p.variables.push_back(local);
    return p;
}

} // namespace fuzzhome
