/*
 * Turns a value change into either a line of the history file or a record for the history service.
 * WriteHistory picks the way by HistoryToService; both ways first require a path and a recordable
 * variable, and both share the dead band kept in the variable itself. One mutex guards the path,
 * the open file and the bands, so the helpers that touch these run with it held.
 */
#include "engine/core/logs/History.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "common/NumberText.h"
#include "engine/core/DateTime.h"
#include "engine/core/Tables.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/logs/AppendFile.h"
#include "engine/core/logs/HistorySender.h"

std::atomic<int> HistoryLevel{0};
std::atomic<bool> HistoryToService{false};

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Guards the path, the open file and the dead bands of the variables.
std::mutex historyMutex;
std::optional<std::string> historyPath;
std::unique_ptr<std::FILE, FileCloser> historyFile;
// Keeps a lasting failure to one message on standard error; a successful open arms it again.
bool openFailureReported = false;

bool OpenFileLocked() {
    // As the system log: a file deleted (or its folder) is created anew.
    if (historyFile && AppendFileGone(historyFile.get(), *historyPath)) historyFile.reset();
    if (historyFile) return true;
    historyFile.reset(OpenLogForAppend(*historyPath));
    if (!historyFile) {
        if (!openFailureReported)
            std::fprintf(stderr, "Dravix: cannot write the history %s: %s\n", historyPath->c_str(),
                         std::strerror(errno));
        openFailureReported = true;
        return false;
    }
    openFailureReported = false;
    return true;
}

// Buttons and macros have no history; nor has a variable without an owner.
bool Recordable(const TRtVariable& var) {
    return var.Owner && var.Owner->Kind != 'B' && var.Owner->Kind != 'M';
}

// Reads Owner without a check, so Recordable must have accepted the variable before.
bool IsUserObjectValue(const TRtVariable& var) {
    return var.IsObjectValue && var.Owner->Kind == 'U';
}

// True when the change is to be recorded; moves the band to the new value.
bool PassDeadBand(TRtVariable& var) {
    // The band is measured from the last recorded value, so slow drift adds up until it passes.
    // With a band of 2.0 and 20 recorded, 21 is held back and 22 is recorded, since a difference
    // equal to the band passes.
    double value;
    double band;
    switch (var.Value.Type) {
    case TRtValueType::rvInt:
        value = var.Value.Int();
        band = var.IsObjectValue ? 1.0 : 2.0;
        break;
    case TRtValueType::rvDouble:
        value = var.Value.Double();
        band = 0.2;
        break;
    default:
        // Values of other types have no band, so each of their changes passes.
        return true;
    }
    // The starting value lies far from ordinary readings, so a first value such as 20 (10019 away)
    // passes.
    if (!var.HistoryDeadBand) var.HistoryDeadBand = THistoryDeadBand{-9999.0, band};
    if (std::fabs(value - var.HistoryDeadBand->LastValue) < var.HistoryDeadBand->Band) return false;
    var.HistoryDeadBand->LastValue = value;
    return true;
}

// Every line break (CR LF, CR or LF) becomes one space.
std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            // Skips the LF of a CR LF pair, so "a\r\nb" becomes "a b", while "a\n\nb" gets two
            // spaces.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string TextForm(const TRtVariable& var) {
    return GetVarValueAs(var, TRtValueType::rvText).Text.value_or(std::string());
}

// The history line, or nothing when the dead band holds the change back.
std::optional<std::string> BuildLine(TRtVariable& var, std::uint8_t source, const std::string& stamp) {
    std::string line = stamp + ';';
    // A user object's value skips the dead band and carries its list number:
    // "<stamp>;Mode;Home;(2);[1]".
    if (IsUserObjectValue(var)) {
        int item = GetVarValueAs(var, TRtValueType::rvListItem).Int();
        line += OneLine(var.Owner->Name) + ';' + OneLine(TextForm(var)) + ";(" + IntToCStr(item) + ");";
    } else {
        if (!PassDeadBand(var)) return std::nullopt;
        const std::string& name = var.IsObjectValue ? var.Owner->Name : var.Name;
        line += OneLine(name) + ';' + OneLine(TextForm(var)) + ';';
    }
    line += '[' + IntToCStr(source) + "]\n";
    return line;
}

// Needs a variable with an owner; both callers check that first.
THistoryRecord BuildRecord(const TRtVariable& var, std::uint8_t source) {
    THistoryRecord record;
    // One reading of the precise clock, in the moment of the change.
    record.Utc = UtcNowExact();
    // Derived from the same reading, so local time and UTC describe the same moment.
    record.Time = LocalSecondsFromUtc(record.Utc);
    record.Name = var.Owner->Name;
    if (!var.IsObjectValue) record.Variable = var.Name;
    // The owner's kind letter for an object's own value, else the number of the value type.
    if (var.IsObjectValue)
        record.Kind = std::string(1, var.Owner->Kind);
    else
        record.Kind = IntToCStr(static_cast<int>(var.Value.Type));
    if (var.Value.Type == TRtValueType::rvDouble)
        record.Value = DoubleToCStr(var.Value.Double(), var.Decimals);
    else
        record.Value = IntToCStr(GetVarValueAs(var, TRtValueType::rvInt).Int());
    record.Numeric = var.Value.Type != TRtValueType::rvText && var.Value.Type != TRtValueType::None;
    record.Text = TextForm(var);
    record.Source = IntToCStr(source);
    return record;
}

} // namespace

std::optional<std::string> HistoryPath() {
    std::lock_guard lock(historyMutex);
    return historyPath;
}

void SetHistoryPath(std::optional<std::string> path) {
    std::lock_guard lock(historyMutex);
    // Closed before the path changes, so the next change opens the file at the new path.
    historyFile.reset();
    historyPath = std::move(path);
}

void CloseHistoryFile() {
    std::lock_guard lock(historyMutex);
    historyFile.reset();
}

void WriteHistory(TRtVariable& var, std::uint8_t source) {
    if (HistoryToService.load()) {
        {
            // Held only for the path and the dead band; building and queueing the record happen
            // after its release, so they do not hold up other threads here.
            std::lock_guard lock(historyMutex);
            if (!historyPath || !Recordable(var)) return;
            if (!IsUserObjectValue(var) && !PassDeadBand(var)) return;
        }
        if (var.Owner) QueueHistoryRecord(BuildRecord(var, source));
        return;
    }

    std::lock_guard lock(historyMutex);
    if (!historyPath || !OpenFileLocked()) return;
    if (!Recordable(var)) return;
    const std::string stamp = FormatLocalDateTime(NowLocal(), '/');
    std::string line;
    // A failure while building the line leaves an error line in the history instead of an
    // exception that reaches the code setting the value.
    try {
        std::optional<std::string> built = BuildLine(var, source, stamp);
        if (!built) return;
        line = std::move(*built);
    } catch (...) {
        line = "Error writing history data " + stamp + ';' + OneLine(var.Name) + ";[" + IntToCStr(source) +
               "]\n";
    }
    std::fwrite(line.data(), 1, line.size(), historyFile.get());
    // Hands each line to the system at once, so it does not wait in the stream's buffer until the
    // file is closed.
    std::fflush(historyFile.get());
}

// Checks only the owner: path, object kind and dead band do not hold a record back here.
bool SendHistoryRecord(const TRtVariable& var, std::uint8_t source) {
    if (!var.Owner) return false;
    return SendHistoryRecord(BuildRecord(var, source));
}
