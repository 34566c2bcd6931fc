// The lines of the engine file's @CONFIG section: one key per line, its value
// up to the next ']' (NOHDWREQ= and LIMSTART= up to ';'); the first key of the
// fixed order that the line holds with a non-empty value is taken.
#pragma once

#include <string_view>

#include "engine/core/file/EngineFileContext.h"

enum class ConfigSource {
    EngineFile,
    // An add-on file leaves SMSCode=, SQLHIST=, SQLADDR=, PUBHOLIS=, FREEDAYS=,
    // ALARMMAILADDR= and ALARMOBJ= alone and sets no HIF= extra text.
    AddOnFile,
};

void ReadConfigLine(TEngineFileContext& ctx, std::string_view line,
                    ConfigSource source = ConfigSource::EngineFile);
