/*
 * Builds each status text in memory, from ProjectVersion and the clock or from the caller's
 * message, and hands it whole to RewriteFile, whose result tells the caller whether it was
 * written.
 */
#include "engine/core/logs/InfoFiles.h"

#include "engine/core/DateTime.h"
#include "engine/core/EngineConfig.h"
#include "common/FileRewrite.h"
#include "common/TextUtils.h"

bool WriteInfoFile() {
    const std::string version = ProjectVersion;
    // Two splits: the fifth ';' field first, then its part before '-', so "3.1-7" gives "3.1".
    const std::string program = StrField(StrField(version, 5, ';'), 1, '-');
    std::string text;
    text += "Projekt: " + StrField(version, 2, ';') + '\n';
    text += "erstellt am: " + StrField(version, 3, ';') + '\n';
    text += "aktiv seit: " + FormatLocalDateTime(NowLocal(), '/') + '\n';
    text += std::string("Version Dravix: ") + EngineVersion + '\n';
    text += "Version PC-Programm: " + program + '\n';
    return RewriteFile("UlmoInfo.txt", text);
}

bool WriteMessageFile(std::string_view text, int withTime) {
    std::string line;
    if (withTime == 1) line = FormatLocalDateTime(NowLocal(), '/') + ": ";
    line += text;
    line += '\n';
    return RewriteFile("UlmoMsg.txt", line);
}
