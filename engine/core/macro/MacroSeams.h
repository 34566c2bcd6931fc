// Hand-overs of the program runner to services that live elsewhere: the job
// slots with their job thread. Installed by their owner; until then the job
// statement says so in the system log and ends the run.
#pragma once

#include <cstdint>

struct TRtObject;

// The job slots as the job statement sees them.
struct TJobService {
    // Starts the job thread when it is not running.
    void (*StartJobThread)() = nullptr;
    // Takes a free slot among the slots the job statement may use, as one
    // atomic step; -1 when every one is busy.
    int (*TakeFreeSlot)() = nullptr;
    // Fills the taken slot for a job of the kind (17 web request, 32 SMS, 241
    // write and 242 read a central system variable) from the arguments at the
    // program counter (after the kind byte), the running program as its owner,
    // owner written last. 0 on success; a negative code when arguments are
    // missing, after which the slot is free again.
    int (*FillSlot)(int slot, int kind, TRtObject& owner) = nullptr;
};

// Installs the job slots (a copy is kept); a service without all three
// functions uninstalls.
void SetJobService(const TJobService& service);
const TJobService* InstalledJobService();

