// Object functions (operand kind 105, group 1) and the object-state function
// that hands a text to the desktop (group 9).
#include <cstdint>
#include <cstdio>

#include "engine/core/Tables.h"
#include "engine/core/macro/BuiltinFunctions.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/MacroArgs.h"
#include "engine/core/convert/ValueConvert.h"

using T = TRtValueType;

namespace {

// A wanted type of None leaves the value in its own type.
TRtValue As(TRtValue value, T wanted) {
    if (wanted != T::None && wanted != value.Type) ConvertValue(wanted, value, nullptr);
    return value;
}

// The bit is a mask, not a bit number. A missing object or one without a device counts as false.
bool DeviceStatusBit(const TRtObject* object, int bit) {
    return object && object->Device && (object->Device->StatusBits.load() & bit) != 0;
}

bool FileExists() {
    StepCode();
    ArgListOpen();
    const std::optional<std::string> name = ReadTextArg();
    ArgListClose();
    if (!name) return false;
    // Absolute names are allowed here, so such a file is looked up where it lies; a relative one
    // is looked up in the write folder. The test is opening for reading, so a file that cannot be
    // read counts as absent.
    const std::optional<std::string> path = MacroFilePath(*name, true);
    if (!path) return false;
    std::FILE* file = std::fopen(path->c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

} // namespace

TRtValue EvalObjectFunction(T wanted) {
    bool result = false;
    switch (PeekCode()) {
    case 1:
        // ReadVarIndexRef is called with the counter still on the function code, whereas
        // FileExists steps over that code itself.
        if (const TRtObject* object = ObjectAt(ReadVarIndexRef())) result = object->ValueChanged;
        break;
    case 2:
        if (const TRtObject* object = ObjectAt(ReadVarIndexRef())) result = object->AS != 0;
        break;
    case 5:
        result = FileExists();
        break;
    case 7:
        result = DeviceStatusBit(ObjectAt(ReadVarIndexRef()), 4);
        break;
    case 8:
        result = DeviceStatusBit(ObjectAt(ReadVarIndexRef()), 2);
        break;
    default:
        // An unknown code is stepped over as a single byte and gives false.
        StepCode();
        break;
    }
    return As(TRtValue::MakeBool(result), wanted == T::None ? T::rvBool : wanted);
}

TRtValue EvalObjectStateFunction(T wanted) {
    if (PeekCode() != 1) {
        StepCode();
        return {};
    }
    StepCode();
    ArgListOpen();
    const std::optional<std::string> text = ReadTextArg();
    ArgListClose();
    // A text that could not be read skips the start and gives 0. The closing bracket is already
    // passed by then, so the counter ends in the same place whether or not the start succeeds.
    const bool started = text && OpenExternally(*text);
    return As(TRtValue::MakeInt(started ? 1 : 0), wanted);
}
