// State of one engine-file read that the section readers share: the current
// records, the capacities the headers announced and the allocation allowance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Records.h"

// Counts in the file that allocate ahead of their lines (table slots, code
// bytes, list entries) draw from one allowance per read, so a broken count
// cannot exhaust memory. A file fills at most what its bytes describe; the
// allowance is a generous multiple of the file size, and a count beyond it is
// cut to what is left.
class TLoadBudget {
public:
    explicit TLoadBudget(std::uintmax_t fileBytes = 0);
    // n cut to the entries of entryBytes each that the allowance still holds
    // (0 for n <= 0); the granted entries are taken from the allowance.
    int Take(long long n, std::size_t entryBytes);

private:
    std::uintmax_t left_;
};

// Block states of an @OBJECT section (and the &MD flag of @CDATB, which shares it).
enum class ObjectBlock : int {
    None = 0,
    Keys = 1,      // object keys
    Code = 2,      // &CODE
    TimeTable = 3, // &TT
    Places = 4,    // &PL
    Visuals = 5,   // &VI
    Device = 6,    // &DEV
    SetPoints = 9, // &SI
    Groups = 12,   // &G
};

struct TEngineFileContext {
    explicit TEngineFileContext(std::uintmax_t fileBytes = 0) : Budget(fileBytes) {}

    TLoadBudget Budget;
    // Announced sizes of the tables that are filled in order.
    int TypeCapacity = 0;     // @TYPES=
    int ValueKeyCapacity = 0; // @VALKEYS=
    int ModuleCapacity = 0;   // MODCNT=
    int EventCapacity = 0;    // OBJTIC=
    int UserCapacity = 0;     // USRCNT=
    int DeviceLines = 0;      // "&DEV" lines read so far
    std::vector<int> DevicesNotCreated; // owner indices of the "&DEV" blocks beyond DEVCNT=
    int LinkCount = 0;        // DYNCONC= of the last object (add-on links)
    bool EndAnnounced = false; // ENDSEC=1: the file ends with "@END"
    bool ObjectsAnnounced = false; // an OBJCNT= line was read

    TRtVariable* CurrentVar = nullptr;
    TRtObject* CurrentObject = nullptr;
    TModule* CurrentModule = nullptr;

    // The current object's blocks.
    ObjectBlock Block = ObjectBlock::None;
    int PlacesCapacity = 0;  // &PL=
    int VisualsCapacity = 0; // &VI=
    int SetPointFill = 0;    // next &SI entry

    // IC= keys read before their @VAR section; resolved when linking.
    std::vector<std::pair<TRtObject*, int>> PendingChangeTimeVars;
};
