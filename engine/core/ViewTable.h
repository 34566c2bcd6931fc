// The project's views (@VIEWS section): each view line as the client gets it,
// with the list view that "-" lines attach to it.
//
// Built by the engine-file reader under EngineLock (exclusive) and read by the
// RPC side under EngineLock (shared); released with the other engine tables.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One "-Obj=" line: a list-view row.
struct TRtViewRow {
    int ObjectIndex = 0;
    int ItemCount = 0;
    std::vector<int> Items; // ItemCount entries; fields the line lacks are 0
};

// One view line and its list view.
struct TRtView {
    std::string Line;              // the whole line; its first ';'-field is the view's name
    std::string Vals, ColsW, Head; // "-Vals=", "-ColsW=", "-Head="; empty when absent
    bool HasRows = false;          // an "-ObjCnt=" line was read
    int RowCount = 0;              // "-ObjCnt="
    // The rows read so far, in file order; never more than RowCount.
    std::vector<TRtViewRow> Rows;
};

// ViewCapacity slots; a slot stays null when fewer views were read.
extern std::vector<std::unique_ptr<TRtView>> ViewTable;

inline int ViewCapacity() {
    return static_cast<int>(ViewTable.size());
}

// The view at index; null for an empty slot or an index outside the table.
const TRtView* ViewAt(int index);
// The view's name: the first ';'-field of its line.
std::string ViewName(const TRtView& view);

// "@VIEWS=n": n empty slots, no view read yet.
void BeginViewTable(int capacity);
// One line of the section: a view line, or a "-" line of the current view.
void ReadViewLine(std::string_view line);

// Every view with its texts and rows, then the table.
void FreeViewTable();

struct TEngineFileReaders;
// Hooks the reader above into the engine-file loader's @VIEWS section.
void InstallViewReader(TEngineFileReaders& readers);
