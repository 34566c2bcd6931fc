#include "engine/core/RecordArena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace recordarena {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

struct TArena {
    char* Base = nullptr;
    std::size_t Mapped = 0; // bytes mapped from Base
    std::size_t Used = 0;   // bytes handed out from Base
    std::size_t Live = 0;   // records not yet freed
    bool Open = true;

    bool Holds(const void* p) const {
        const auto* c = static_cast<const char*>(p);
        return c >= Base && c < Base + Mapped;
    }
};

// Bookkeeping only; the mappings are made and removed outside it. Both live
// until the process ends: global tables freed by static destructors in other
// files still return their records here.
std::mutex& ArenaMutex() {
    static auto* const mutex = new std::mutex;
    return *mutex;
}
// At most the open one and those of earlier loads with live records.
std::vector<TArena>& Arenas() {
    static auto* const arenas = new std::vector<TArena>;
    return *arenas;
}

std::size_t PageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

void Unmap(char* base, std::size_t bytes) {
    if (base && bytes > 0) ::munmap(base, bytes);
}

// A mapping of at least bytes whose start is huge-page aligned. From a quarter
// of a huge page on it is whole huge pages, offered to the system as such:
// Close gives back what the records did not fill.
char* MapAligned(std::size_t& bytes) {
    const bool huge = bytes >= kHugePage / 4;
    bytes = RoundUp(bytes, huge ? kHugePage : PageSize());
    const std::size_t reserve = bytes + kHugePage;
    void* p =
        ::mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    char* start = static_cast<char*>(p);
    char* aligned = reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
    Unmap(start, static_cast<std::size_t>(aligned - start));
    Unmap(aligned + bytes, static_cast<std::size_t>(start + reserve - (aligned + bytes)));
    if (huge) ::madvise(aligned, bytes, MADV_HUGEPAGE);
    return aligned;
}

bool AnyOpenLocked() {
    return std::any_of(Arenas().begin(), Arenas().end(), [](const TArena& a) { return a.Open; });
}

bool AnyOpen() {
    std::lock_guard lock(ArenaMutex());
    return AnyOpenLocked();
}

} // namespace

bool Open(std::size_t bytes) {
    if (kSanitized) return false;
    if (AnyOpen()) return true;
    if (bytes == 0) return false;
    std::size_t mapped = bytes;
    char* base = MapAligned(mapped);
    if (!base) return false;
    {
        std::lock_guard lock(ArenaMutex());
        if (!AnyOpenLocked()) {
            Arenas().push_back({.Base = base, .Mapped = mapped});
            return true;
        }
    }
    Unmap(base, mapped); // another thread opened one meanwhile
    return true;
}

void Close() {
    char* tail = nullptr;
    std::size_t tailBytes = 0;
    {
        std::lock_guard lock(ArenaMutex());
        const auto open = std::find_if(Arenas().begin(), Arenas().end(), [](const TArena& a) { return a.Open; });
        if (open == Arenas().end()) return;
        open->Open = false;
        const std::size_t kept = open->Live > 0 ? RoundUp(open->Used, PageSize()) : 0;
        tail = open->Base + kept;
        tailBytes = open->Mapped - kept;
        open->Mapped = kept;
        if (kept == 0) Arenas().erase(open);
    }
    Unmap(tail, tailBytes);
}

void* Allocate(std::size_t bytes, std::size_t align) {
    {
        std::lock_guard lock(ArenaMutex());
        for (TArena& a : Arenas()) {
            if (!a.Open) continue;
            const std::size_t start = RoundUp(a.Used, align);
            if (start > a.Mapped || bytes > a.Mapped - start) break;
            void* p = a.Base + start;
            a.Used = start + bytes;
            ++a.Live;
            return p;
        }
    }
    return ::operator new(bytes);
}

void Free(void* p) noexcept {
    if (!p) return;
    char* gone = nullptr;
    std::size_t goneBytes = 0;
    {
        std::lock_guard lock(ArenaMutex());
        const auto holder =
            std::find_if(Arenas().begin(), Arenas().end(), [p](const TArena& a) { return a.Holds(p); });
        if (holder != Arenas().end()) {
            if (--holder->Live == 0 && !holder->Open) {
                gone = holder->Base;
                goneBytes = holder->Mapped;
                Arenas().erase(holder);
            }
            p = nullptr;
        }
    }
    if (p)
        ::operator delete(p);
    else
        Unmap(gone, goneBytes);
}

std::size_t MappedBytes() {
    std::lock_guard lock(ArenaMutex());
    std::size_t total = 0;
    for (const TArena& a : Arenas())
        total += a.Mapped;
    return total;
}

} // namespace recordarena
