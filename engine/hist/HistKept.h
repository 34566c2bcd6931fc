#pragma once
// What the service keeps beside history.sqlite while its journal cannot be
// trusted: a copy of the main file read as a plain file (history.sqlite.kept-
// <date>-<time>), taken when the -wal was found emptied or shortened, and the
// rows answered since the last checkpoint (history.sqlite.held), written at an
// end while a repair still waited. A start, or a repair that set the file
// aside, writes their rows into the file and removes them once those rows are
// in its main file.

#include "engine/hist/HistRow.h"
#include "engine/hist/HistSalvage.h"

#include <functional>
#include <string>
#include <vector>

// Beside the database: rows an end could not leave in its file.
inline constexpr const char* HistHeldName = "history.sqlite.held";
// The kept copies' names begin so (HistAsidePath adds the date).
inline constexpr const char* HistKeptWhy = "kept";

// Writes the rows (and the count of those not held, dropped) into a file of
// their own at path (a small database of the same table, replaced whole).
// False with the reason.
bool WriteHeldRows(const std::string& path, const std::vector<THistRow>& rows, long long dropped,
                   std::string& error);

// Reads every row of the database file at path that can be read (read only,
// as a plain file: no journal of it is read or written), in chunks of at most
// chunkRows; chunk may stop the walk by answering false. dropped: the count a
// held file says was not held (0 otherwise).
THistWalk ReadRowsOfFile(const std::string& path, const std::function<bool(std::vector<THistRow>&)>& chunk,
                         long long* dropped = nullptr, std::size_t chunkRows = 5000);

// The kept copies beside the database of the folder (oldest first).
std::vector<std::string> KeptCopiesIn(const std::string& folder);
