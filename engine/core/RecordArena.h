// Storage for the object, variable and device records of one engine-file
// load. The loader opens an arena sized by the file's counts; records created
// while it is open are carved from one mapping in order (huge pages where the
// system offers them), so a large project costs a few page faults instead of
// one per 4 KiB and no allocation header per record. Closing returns the
// unused rest; the mapping goes with its last record. A record freed earlier
// leaves its bytes unused until then. Records beyond the arena, and every
// record while none is open, come from the ordinary heap.
//
// Any thread may create or free records; the bookkeeping takes a mutex for a
// few instructions and never a system call.
#pragma once

#include <cstddef>

namespace recordarena {

// Opens an arena of at least bytes unless one is open; true when one is open
// after the call. Under AddressSanitizer records always come from the heap.
bool Open(std::size_t bytes);
// Ends the open arena's allocations and gives back what it did not use.
void Close();

// bytes aligned to align (at most alignof(std::max_align_t)).
void* Allocate(std::size_t bytes, std::size_t align);
void Free(void* p) noexcept;

// Bytes of the arenas still mapped (open or holding live records).
std::size_t MappedBytes();

// Closes the arena when a load ends, whichever way it ends.
class TScope {
public:
    TScope() = default;
    ~TScope() { Close(); }
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;
};

} // namespace recordarena
