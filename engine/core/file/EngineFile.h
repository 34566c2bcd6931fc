// Loading the engine file: the compiled project with its configuration,
// variables, objects with their byte code and devices, modules and the small
// tables. Readers of single sections are in EngineFileSections.h,
// ObjectSection.h and ConfigSection.h; sections that other modules read are
// handed over through EngineFileReaders.h.
#pragma once

#include <atomic>
#include <string>

// The file's version line (the first line of a plain file, the second of a
// scrambled one).
extern std::string VersionLine;
// The version line's fifth character is '1': IF statements carry absolute
// jump targets.
extern std::atomic<bool> AbsoluteJumpTargets;

// Resets the project state, reads the file and completes the tables.
// 1: loaded; -3: the file did not open (nothing else is reported).
int LoadEngineFile(const std::string& path);
// Whether the last file read held all that its own counts announce:
// variables, objects and modules of @INIT (DEVCNT= is a capacity), the types, value keys,
// presence and macro-time entries of their section headers, each object's
// code bytes, the sun's place (LE= and WI=) and the mail account's closing
// "&END". A file cut at a line end reads as a smaller project; the engine
// refuses it as cut short. ForgetEngineFileCounts: true again (before a load
// that may not read a file).
bool EngineFileHeldItsCounts();
void ForgetEngineFileCounts();
// Writes the system-log lines about the last file read that are not written
// yet: "&DEV" blocks beyond DEVCNT= not created, naming their objects, and in a
// file without the end marker fewer blocks than DEVCNT= announces. A load
// writes them when the log is open; the start writes them once it opens it.
void WriteEngineFileNotes();
// Gives the pages of what a load freed (its lines, indices, the tables it
// replaced) back to the system instead of keeping them resident unused.
void ReturnFreedMemory();

// Reads the file into the engine tables and links them; the tables of a
// previous load are released first. 1 or -3. Holds EngineLock exclusively
// while it builds the tables.
int ReadEngineFile(const std::string& path);
