// The system-log line for a statement or function this engine cannot run.
#pragma once

#include <cstdint>

struct TRtObject;

// "IPN - Anweisung nicht verfügbar bei " with the detail " <program> -><counter>-><code> ".
void LogUnavailable(const TRtObject& program, std::uint8_t code);
