// What a bare reader of an engine file takes on this machine, on one thread:
// the file mapped, split into its lines, and each @VAR, @OBJECT and &DEV section made a
// zeroed record of the engine's size (one mapping offered as huge pages, as
// the engine's loader has it) whose few keys (names, description, unit,
// address, a handful of numbers, the program code) are stored, with nothing
// checked, linked or looked up. Each read runs in a fresh process, as the
// engine's start does, and the median and least time over the reads are
// printed: a floor under the engine's load of the same file, which does all
// this and checks, links and looks up besides.
//
// usage: EngineReadFloor [--reads N] [--once] FILE
// (--once prints "<ms> ms: <n> variables, <n> objects, <n> devices")
#include "common/CommandLine.h"
#include "engine/core/Records.h"
#include "loadbench/engine/LoadRun.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Records of the engine's sizes holding what the read stores.
struct TVar {
    std::string Name;
    int Owner = 0, Flags = 0, Type = 0, Start = 0;
};
struct TObj {
    std::string Name, Description, Unit;
    int Value = 0, Kind = 0, Timer = 0, Active = 0, CodeLength = 0;
    std::uint8_t* Code = nullptr;
    void* Device = nullptr;
};
struct TDev {
    std::string Address, Datapoint;
    int Interface = 0, System = 0, Bus = 0;
};
template <typename Mine, typename Engines> struct alignas(alignof(Engines)) TSized : Mine {
    char Rest[sizeof(Engines) > sizeof(Mine) ? sizeof(Engines) - sizeof(Mine) : 1];
};
using TVarRecord = TSized<TVar, TRtVariable>;
using TObjRecord = TSized<TObj, TRtObject>;
using TDevRecord = TSized<TDev, TRtDevice>;

int Number(const char* p, const char* end) {
    bool negative = p < end && *p == '-';
    if (negative) ++p;
    int n = 0;
    while (p < end && *p >= '0' && *p <= '9')
        n = n * 10 + (*p++ - '0');
    return negative ? -n : n;
}

constexpr int Key(char a, char b) {
    return static_cast<unsigned char>(a) << 8 | static_cast<unsigned char>(b);
}

struct TRead {
    double Ms = -1; // -1: the file cannot be read
    std::size_t Variables = 0, Objects = 0, Devices = 0;
};

// One read of the file.
TRead ReadOnce(const std::string& path) {
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size <= 0) return {};
    const auto size = static_cast<std::size_t>(info.st_size);
    // A page beyond the file's end, so its last line ends in a feed.
    const std::size_t pages = (size / 4096 + 1) * 4096;
    auto* text = static_cast<char*>(::mmap(nullptr, pages, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
    ::close(fd);
    if (text == MAP_FAILED) return {};
    if (size % 4096 == 0)
        ::mmap(text + size, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    text[size] = '\n';

    // Room as the counts of a dense project ask: at most a record per 60 bytes.
    const std::size_t room = (size / 60 + 1) * sizeof(TRtObject);
    const std::size_t huge = std::size_t{2} << 20;
    const std::size_t mapped = (room / huge + 1) * huge;
    auto* arena = static_cast<char*>(
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    if (arena == MAP_FAILED) return {};
    ::madvise(arena, mapped, MADV_HUGEPAGE);
    std::size_t used = 0;
    const auto make = [&]<typename Record>(Record*) -> Record* {
        used = (used + alignof(Record) - 1) / alignof(Record) * alignof(Record);
        if (used + sizeof(Record) > mapped) return nullptr;
        auto* record = new (arena + used) Record();
        used += sizeof(Record);
        return record;
    };

    std::vector<TVarRecord*> vars;
    std::vector<TObjRecord*> objects;
    std::vector<TDevRecord*> devices;
    TVarRecord* var = nullptr;
    TObjRecord* obj = nullptr;
    TDevRecord* dev = nullptr;
    int section = 0; // 1 @VAR, 2 @OBJECT, 0 any other
    int codeAt = 0;
    const char* p = text;
    const char* const end = text + size;
    while (p < end) {
        const auto* feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p) + 1));
        const char* lineEnd = feed > p && feed[-1] == '\r' ? feed - 1 : feed;
        if (lineEnd - p >= 2) {
            const char* value = p + 3;
            if (*p == '@') {
                section = 0;
                if (std::strncmp(p, "@VAR=", 5) == 0 && (var = make(static_cast<TVarRecord*>(nullptr)))) {
                    section = 1;
                    vars.push_back(var);
                } else if (std::strncmp(p, "@OBJECT=", 8) == 0 && (obj = make(static_cast<TObjRecord*>(nullptr)))) {
                    section = 2;
                    dev = nullptr;
                    objects.push_back(obj);
                }
            } else if (section == 1) {
                switch (Key(p[0], p[1])) {
                case Key('N', 'A'): var->Name.assign(value, lineEnd); break;
                case Key('O', 'I'): var->Owner = Number(value, lineEnd); break;
                case Key('V', 'S'): var->Flags = Number(value, lineEnd); break;
                case Key('V', 'T'): var->Type = Number(value, lineEnd); break;
                case Key('S', 'V'): var->Start = Number(value, lineEnd); break;
                default: break;
                }
            } else if (section == 2 && *p == '&') {
                dev = nullptr;
                if (std::strncmp(p, "&DEV", 4) == 0 && (dev = make(static_cast<TDevRecord*>(nullptr)))) {
                    devices.push_back(dev);
                    obj->Device = dev;
                } else if (std::strncmp(p, "&CODE=", 6) == 0) {
                    obj->CodeLength = Number(p + 6, lineEnd);
                    obj->Code = new std::uint8_t[static_cast<std::size_t>(std::max(obj->CodeLength, 0)) + 1]();
                    codeAt = 0;
                }
            } else if (section == 2 && dev) {
                switch (Key(p[0], p[1])) {
                case Key('A', 'D'): dev->Address.assign(value, lineEnd); break;
                case Key('V', 'K'): dev->Datapoint.assign(value, lineEnd); break;
                case Key('I', 'I'): dev->Interface = Number(value, lineEnd); break;
                case Key('S', 'Y'): dev->System = Number(value, lineEnd); break;
                case Key('B', 'T'): dev->Bus = Number(value, lineEnd); break;
                default: break;
                }
            } else if (section == 2 && p[2] == '=') {
                switch (Key(p[0], p[1])) {
                case Key('N', 'A'): obj->Name.assign(value, lineEnd); break;
                case Key('O', 'D'): obj->Description.assign(value, lineEnd); break;
                case Key('V', 'U'): obj->Unit.assign(value, lineEnd); break;
                case Key('I', 'V'): obj->Value = Number(value, lineEnd); break;
                case Key('O', 'K'): obj->Kind = *value; break;
                case Key('E', 'T'): obj->Timer = Number(value, lineEnd); break;
                case Key('A', 'S'): obj->Active = Number(value, lineEnd); break;
                default: break;
                }
            } else if (section == 2 && obj->Code) {
                const auto digit = [](char c) { return static_cast<unsigned>(c <= '9' ? c - '0' : c - 55); };
                for (const char* c = p; c + 1 < lineEnd && codeAt < obj->CodeLength; c += 2)
                    obj->Code[codeAt++] = static_cast<std::uint8_t>(digit(c[0]) << 4 | digit(c[1]));
            }
        }
        p = feed + 1;
    }
    return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(), vars.size(), objects.size(),
            devices.size()};
}

} // namespace

int main(int argc, char** argv) {
    TCommandLine line("EngineReadFloor", "[OPTION]... FILE",
                      "What a bare reader of an engine file takes: its lines split into bare records.",
                      {{"reads", "N", "reads, each in a fresh process (15)", TCommandOption::WholeNumber},
                       {"once", "", "read once in this process and print the milliseconds"}});
    if (const auto parse = line.Parse(argc, argv); parse != TCommandLine::TParse::Run)
        return TCommandLine::ExitStatus(parse);
    const long long reads = line.Number("reads", 15);
    if (line.Words().size() != 1 || reads < 1) return line.UsageFault();
    const std::string& path = line.Words().front();
    if (line.Has("once")) {
        const TRead read = ReadOnce(path);
        if (read.Ms < 0) {
            std::fprintf(stderr, "EngineReadFloor: %s cannot be read\n", path.c_str());
            return 1;
        }
        std::printf("%.3f ms: %zu variables, %zu objects, %zu devices\n", read.Ms, read.Variables, read.Objects,
                    read.Devices);
        return 0;
    }
    std::vector<double> times;
    for (long long i = 0; i < reads; ++i) {
        const double ms = loadrun::BareReadMs("/proc/self/exe", path);
        if (ms < 0) {
            std::fprintf(stderr, "EngineReadFloor: %s cannot be read\n", path.c_str());
            return 1;
        }
        times.push_back(ms);
    }
    std::printf("bare read of %s: median %.2f ms, least %.2f ms over %lld fresh processes\n", path.c_str(),
                loadrun::Percentile(times, 0.5), loadrun::Percentile(times, 0.0), reads);
    return 0;
}
