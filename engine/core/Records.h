// Records of a loaded project: objects, variables, devices, modules,
// interfaces and the small entries of the type, value-key and timer tables.
//
// Records are plain structures; every field starts at the value a record has
// before the engine file fills it. Records refer to each other by table index
// or by plain pointer; the tables (Tables.h) own them. Objects, variables and
// devices are allocated through the record arena (RecordArena.h). Fields named after an
// engine-file key hold that key's value.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/CodeBytes.h"
#include "engine/core/CompactText.h"
#include "engine/core/RecordArena.h"
#include "engine/core/DecodedSlot.h"
#include "engine/core/RtValue.h"
#include "engine/core/TimeTableRef.h"
#include "engine/core/SparseFields.h"

struct TRtDevice;
struct TRtVariable;
struct TRtDeviceExtra; // device-kind record of an EI= line

// A bool two threads read and write: every access is one atomic load or
// store. Copies take the value (records are copied only while no thread runs).
class TAtomicFlag {
public:
    TAtomicFlag(bool value = false) : value_(value) {}
    TAtomicFlag(const TAtomicFlag& other) : value_(other.load()) {}
    TAtomicFlag& operator=(const TAtomicFlag& other) {
        value_.store(other.load());
        return *this;
    }
    TAtomicFlag& operator=(bool value) {
        value_.store(value);
        return *this;
    }
    operator bool() const { return load(); }
    bool load(std::memory_order order = std::memory_order_seq_cst) const { return value_.load(order); }
    void store(bool value, std::memory_order order = std::memory_order_seq_cst) { value_.store(value, order); }
    bool exchange(bool value) { return value_.exchange(value); }

private:
    std::atomic<bool> value_;
};

// One WC= key of an object's &SI block: the number of values (0..8) and the values.
struct TSiEntry {
    int Kind = 1;
    std::array<int, 9> Values{};
};

// Fields of an object that most objects leave empty: the list items (TI=),
// the set-value variables (SC=, SV=), the &SI set points and the view and
// list fields (SI=, VM=, LO=, TC=, RC=, the &G, &PL and &VI blocks). Set
// only while loading (or before the engine runs), read from any thread.
struct TObjectViewFields {
    TSparseText ListText;                         // TI=: item names and attributes of a list object
    TSparseList<int> SV;                          // SV=: variable indices (SC= entries)
    TSparseList<std::optional<TSiEntry>> SITable; // &SI entries, empty until filled
    TSparseText SI;
    TSparseText VM;
    TSparseText LO;
    TSparseText TC;
    TSparseText RC;                  // begins "R="
    TSparseList<std::string> GTable;  // &G cells
    TSparseList<std::string> PLLines; // &PL lines
    TSparseList<std::string> VILines; // &VI lines
};

// One object ("@OBJECT" section).
struct TRtObject {
    static void* operator new(std::size_t bytes) {
        return recordarena::Allocate(bytes, alignof(TRtObject));
    }
    static void operator delete(void* p) noexcept { recordarena::Free(p); }

    TRtVariable* ValueVar = nullptr;      // IV=: the variable holding the object's value
    TRtVariable* ChangeTimeVar = nullptr; // IC=: time of the last value change
    TRtDevice* Device = nullptr;          // the device of the object's last &DEV block
    int Index = -1;                       // own index in ObjTable
    int ValueVarIndex = -1;               // IV=
    int ModuleIndex = -1;                 // the module whose MOB= lists the object
    int TV = -1;                          // variable whose non-zero value switches the time table on
    // Client flag word: bit 0 marks the object as queued in VisuChangeQueue.
    // Set by the execution thread, taken and cleared by the client push on
    // the main thread, so every access goes through std::atomic_ref
    // (VisuQueues.h); VI= changes at run time go through there as well.
    int ClientFlags = 0;
    std::uint8_t ClimateControlFlag = 0;  // set by EH= of a device
    std::uint8_t LastOrigin = 0;          // origin byte of the last value change

    std::string Name;        // NA=; "Object <index>" when missing
    // Mostly short or alike: eight bytes each (CompactText.h).
    TCompactText Description; // OD=; " " when missing
    TCompactText Unit;        // VU=
    // Rarely set fields (TI=, SV=, &SI, view fields): read through get(),
    // which sees empty fields while none is set; edit() makes the block.
    TSideBlock<TObjectViewFields> ViewFields;

    char Kind = ' ';     // OK=: the object's kind letter
    std::uint8_t IN = 0; // flag bits; bit 0 marks a log-switch object
    std::uint8_t VI = 0; // shown (1) or hidden (0)
    std::uint8_t SA = 0;
    std::uint8_t SQ = 0;
    std::uint8_t VC = 0;
    std::uint8_t BE = 0;
    std::uint8_t HI = 0;
    int Decimals = 0;  // OF=: decimals of a double value
    int ExecBits = 0;  // EX=: program run bits
    int TimerBits = 0; // ET=: timer bits that start the program
    int ON = 0;
    int UI = 0;
    int HC = 0;
    int MinValue = 0;         // MI=
    int MaxValue = 999999999; // MA=: highest value, or the item count of a list object
    int OC = 0;
    int HT = 0;
    int HK = 0;
    int DevCode = 0; // DC=: the device kind
    int BI = 0;
    int CodeLength = 0; // number of byte-code bytes ("&CODE" header)
    double AV = 0.0;    // automatic-reset time or counter divisor

    // Run-time flags. The value setter writes the first three under ValueLock
    // on any thread; Resume and Queued are also written by the thread that
    // queues the program (under ExecQueue's busy flag) while the execution
    // thread runs it, so they are atomic.
    bool InList = false;
    bool OutputPending = false;
    bool ValueChanged = false;
    TAtomicFlag Resume;
    TAtomicFlag Queued;
    bool ResetTimer = false;

    std::uint8_t AS = 1;
    TSparseOptional<TRtValue> ResetValue; // value restored when the reset timer is due
    std::int64_t ResetDue = 0;          // local seconds
    std::int64_t LastLowBatteryMessage = 0; // local seconds
    int ProgramCounter = 0;             // next byte-code byte; while loading, the bytes stored
    int ChangeFlags = 0;
    int BlindState = 0;
    // Program waits: bit 0 for WakeUpTime, the value 2 for a job's result.
    // The job thread clears it when the job is done, so every access goes
    // through std::atomic_ref.
    int WaitState = 0;
    std::int64_t WakeUpTime = 0; // local seconds

    TCodeBytes Code;                              // CodeLength + 1 bytes
    TDecodedSlot Decoded;                         // the runner's decoded form of Code
    TTimeTableRef TimeTable;                      // &TT entries (TimeTables.h)
};

// History dead band of an rvInt or rvDouble variable.
struct THistoryDeadBand {
    double LastValue = -9999.0;
    double Band = 0.0;
};

// One variable ("@VAR" section).
struct TRtVariable {
    static void* operator new(std::size_t bytes) {
        return recordarena::Allocate(bytes, alignof(TRtVariable));
    }
    static void operator delete(void* p) noexcept { recordarena::Free(p); }

    std::string Name;    // NA=
    int TypeIndex = -1;  // YI=: index into TypeTable
    int OwnerIndex = -1; // OI=
    TRtObject* Owner = nullptr;
    TSparseOptional<std::string> Datapoint; // VY=: the device datapoint it mirrors
    TSparseOptional<THistoryDeadBand> HistoryDeadBand;
    // The byte fields below sit in the value's tail padding.
    [[no_unique_address]] TRtValue Value;
    std::uint8_t Decimals = 0;      // NK=: decimals of a double value in texts
    std::uint8_t IsObjectValue = 0; // VS= bit 0: the owner's value variable
    std::uint8_t VS = 0;            // flag bits
};

// Climate link of a device (EH=).
struct TRtClimateLink {
    int HeatObject = 0;
    int HeatProfile = 0;
    int CoolObject = 0;
    int CoolProfile = 0;
};

// One device channel ("&DEV" block).
struct TRtDevice {
    static void* operator new(std::size_t bytes) {
        return recordarena::Allocate(bytes, alignof(TRtDevice));
    }
    static void operator delete(void* p) noexcept { recordarena::Free(p); }

    int InterfaceIndex = -1;        // II=: index into IfTable; on an FHZ (SY= 2000) fhzInterfaceIndex
    int IP = 0;
    std::string Address;            // AD=; " " when missing
    std::string Datapoint;          // VK=; " " when missing
    TSparseText OutputAddress;      // ADO=
    TSparseText DatapointQualifier; // from VK=
    TSparseText MD;
    // Written by the input side, read and cleared by the output sender.
    std::atomic<std::uint8_t> StatusBits{0};
    std::atomic<std::uint8_t> StatusChanged{0};
    char AT = 0;
    std::uint8_t HD = 0;
    std::uint8_t ND = 2;
    int DeviceType = 0;    // DI=
    int InterfaceKind = 0; // SY=
    int BT = 0;
    TSparseOptional<TRtClimateLink> ClimateLink;
    TRtObject* Owner = nullptr; // the object whose block created it
    // Shared by the devices of one object that use the same record.
    std::shared_ptr<TRtDeviceExtra> Extra;
};

// One module ("@MOD" section).
struct TModule {
    std::string Name;
    std::string MKN;
    std::string Address; // IPA=
    std::string Port;    // IPP=
    int MSY = 0;
    int ModuleId = 0;            // MOI=; 1001 receives "controlinfo"
    std::vector<int> ObjectList; // MOB=: MDC= object indices, -1 until filled
};

// One interface or gateway (HIF= line).
struct TRtInterface {
    std::string Name;
    int Type = 0;        // 10 = device central; below 50 registered with "init"
    std::string Address; // at most 31 characters
    std::string ExtraText;
    int Port = 0;
    int Kind = 0; // 14000 = EnOcean gateway
    // 0 to register, 1 marked at start, 2 being registered, 3 registered.
    std::atomic<int> RegistrationState{0};
    // Accepted "init" on the ports 2000, 2001, 2010.
    std::array<std::atomic<std::uint8_t>, 3> RegisteredOn{};
};

// One @TYPES line: the name and the attribute text (list items and "MAX=").
struct TTypeEntry {
    std::string Name;
    std::string Attributes;
};

// One @VALKEYS line.
struct TValueKey {
    char Kind = 0; // 'B' boolean, 'F' double, 'I' integer, 'S' text
    std::string Key;
    std::string Alias;
};

// One ET= key: the object and its timer bits.
struct TEventBits {
    TRtObject* Object = nullptr;
    int Bits = 0;
};
