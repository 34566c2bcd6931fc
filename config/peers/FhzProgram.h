// The two FHZ interface programs, as the interface programs and their
// configuration-mode runs name them.
#pragma once

namespace quintor {

enum class TFhzProgram { Fhz2000, Fhz1xxx }; // "Ambrel2" on 12000, "Ambrel1" on 12001

} // namespace quintor
