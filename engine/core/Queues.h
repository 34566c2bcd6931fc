// The input and output queues: fixed tables of entries allocated once at
// start and reused, each with a last index and a busy flag.
//
// Input entries carry device reports and set requests into the engine cycle;
// output entries carry device commands to the main thread's output sender.
// Entries 0 to LastIndex are pending. A writer takes the busy flag (one atomic
// test-and-set), raises LastIndex, fills that entry and clears the flag; the
// drain takes the flag, handles the entries and sets LastIndex to -1. Where
// the flags stand in the lock order: Tables.h.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/BusyFlag.h"
#include "engine/core/LazyTable.h"
#include "engine/core/RtValue.h"

// Input entry kinds; kinds 5 and up are set requests whose kind is the change source.
inline constexpr std::uint8_t qkDeviceValue = 2;
inline constexpr std::uint8_t qkDeviceStatus = 3;
inline constexpr std::uint8_t qkSetValue = 5;      // 5 and 6
inline constexpr std::uint8_t qkVisuSetValue = 11; // 11 to 18, client slots 1 to 8

// Output send modes.
inline constexpr std::uint8_t smWrite = 0;
inline constexpr std::uint8_t smReadRequest = 2;
inline constexpr std::uint8_t smMultiPart = 10;

// Device status bits.
inline constexpr int dsCommunicationError = 2;
inline constexpr int dsLowBattery = 4;
inline constexpr int dsSabotage = 8;

// One queue slot. A writer overwrites the fields its kind uses; the others
// keep what the previous use left.
struct TQueueEntry {
    std::int32_t InterfaceIndex = -1; // output: the device's II=
    std::uint8_t EntryKind = 0;       // input: the kind; output: the change source
    std::uint8_t SendMode = 0;        // output: smWrite, smReadRequest, smMultiPart
    char AtChar = 0;                  // output: the device's AT=
    std::string Address;              // device address, at most 31 characters
    std::string Datapoint;            // datapoint name, at most 32 characters
    std::int32_t IpValue = 0;         // output: the device's IP=
    std::int32_t Index = 0;       // -1, status bits or object index (input); object index, -1 or -99 (output)
    std::int32_t OwnerDC = 0;     // output: the owner object's DC=
    std::uint8_t ClientsOnly = 0; // output: offered to the clients only
    TRtValue Value;
    std::int32_t InterfaceKind = 0; // SY= family of the report or device
    std::int32_t Port = 0;          // input: the reporting interface; output: the device's BT=
};

inline constexpr int MaxAddressLength = 31;
inline constexpr int MaxDatapointLength = 32;
inline constexpr int QueueCapacity = 1024;

class TEntryQueue {
public:
    // The entries; empty until allocated. An entry is built when first
    // reached, so the slots a queue never fills cost no resident memory.
    TLazyTable<TQueueEntry> Entries;
    // Index of the last pending entry, -1 when empty.
    std::atomic<int> LastIndex{-1};

    // Takes the busy flag; false when another thread holds it.
    bool TakeBusy() { return busy_.TryTake(); }
    // After a change; wakes the writers that wait for the flag or for room.
    void ReleaseBusy() { busy_.Release(); }
    // Nothing changed (the queue was full): no writer is woken.
    void GiveBackBusy() { busy_.GiveBack(); }
    bool IsBusy() const { return busy_.IsBusy(); }
    // Takes the flag when usable() agrees, checking at most `checks` times;
    // each pause between two checks ends early at a release.
    template <class Usable> bool TakeBusyWithin(int checks, int pauseMs, Usable usable) {
        return busy_.TakeWithin(checks, std::chrono::milliseconds(pauseMs), usable);
    }

    bool Empty() const { return LastIndex.load() < 0; }
    int Capacity() const { return static_cast<int>(Entries.size()); }

private:
    TBusyFlag busy_;
};

// Live from start to quit; they survive restarts.
extern TEntryQueue InputQueue;
extern TEntryQueue OutputQueue;

// n new entries without text, last index -1, busy flag clear.
void AllocInputQueue(int n);
// The same, and every entry's InterfaceIndex -1.
void AllocOutputQueue(int n);
// Releases the entries of both queues. Only after the threads that use them ended.
void FreeQueues();
