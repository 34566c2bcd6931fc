// Readers of engine-file sections and object blocks that other modules own:
// the views (@VIEWS), the presence simulation (@PS), the macro times (@MAT),
// the mail account (@CDATB), the object time tables (&TT) and the device
// lines (&DEV). The loader frames the file, opens the sections and blocks and
// hands their lines to the reader installed here; a section without a reader
// is read past.
//
// Readers are installed before the first load (MakeCoreReaders in
// EngineFileReaders.cpp for the engine core's own modules; modules of other
// libraries install theirs at program start) and stay fixed while files are
// read. Every hook runs on the loading thread while it holds EngineLock
// exclusively: a hook must not take EngineLock itself.
#pragma once

#include <functional>
#include <string_view>

#include "engine/core/Records.h"

// A section whose lines another module reads.
struct TSectionReader {
    // Before the file is read: back to the state of a project without the section.
    std::function<void()> Reset;
    // The section header with its number (0 when it has none). The loader
    // passes the number cut to its allocation allowance.
    std::function<void(int count)> Begin;
    // One line of the section: line feed and carriage return removed,
    // descrambled, at least as long as the section asks.
    std::function<void(std::string_view line)> Line;
    // After the tables are read and linked.
    std::function<void()> Complete;
};

// A block of an @OBJECT section that another module reads.
struct TBlockReader {
    std::function<void()> Reset;
    std::function<void(TRtObject& object, int count)> Begin;
    std::function<void(TRtObject& object, std::string_view line)> Line;
    std::function<void()> Complete;
};

// The device lines of a "&DEV" block: the loader has created the device,
// made it the object's device and appended it to DevTable.
struct TDeviceReader {
    std::function<void()> Reset;
    std::function<void(TRtObject& object, TRtDevice& device, std::string_view line)> Line;
    std::function<void()> Complete;
};

struct TEngineFileReaders {
    TSectionReader Views;        // @VIEWS=n
    TSectionReader Presence;     // @PS=n (lines of at least 4 characters)
    TSectionReader MacroTimes;   // @MAT=n (lines of at least 4 characters)
    TSectionReader MailAccounts; // @CDATB, the lines between "&MD" and "&END"
    TBlockReader TimeTable;      // &TT=n
    TDeviceReader Devices;       // &DEV

    // Runs every Reset hook (before a read) or every Complete hook (after
    // linking) in a fixed order: views, presence, macro times, mail,
    // time tables, devices.
    void ResetAll() const;
    void CompleteAll() const;
};

// The readers of the engine core's own modules (file/CoreFileReaders.cpp). A
// module that reads a section or block of the engine file installs itself there.
TEngineFileReaders MakeCoreReaders();
// The installed readers; the first call builds them with MakeCoreReaders.
TEngineFileReaders& EngineFileReaders();
