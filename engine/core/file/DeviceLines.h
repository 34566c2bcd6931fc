// The lines of an object's "&DEV" block: the device's keyed fields, the
// per-kind extra record (EI=), the climate link (EH=) and the blind's run
// record (SY=), with the start values and statistics jobs they bring.
#pragma once

#include <string_view>

struct TRtObject;

// Handles one line of a "&DEV" block for object and its current device (the
// device of the block being read). Unknown keys and lines without a key are
// ignored; an object without a device changes nothing. Variable and object
// indices outside their tables are not taken (logged).
void ReadDeviceLine(std::string_view line, TRtObject& object);
