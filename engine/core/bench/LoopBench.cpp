// One integer loop in the engine's byte code, in Lua 5.4 and in Python 3:
//     sum = sum + i * 3 % 7; i = i + 1; back while i < N
// Each row reports ns_per_iteration, the CPU time of one pass of the loop.
// The engine's loop yields at every backward jump, as it does in the engine's
// cycle, so a pass includes resuming the program. Lua and Python run as child
// processes that time their own loop; a language whose interpreter is not
// installed is left out with a note on stderr.
//
// BM_LoopEngineVsLua runs the engine's loop and Lua's by turns and reports
// the least time per pass of each and their ratio: on a machine shared with
// other work the least time is the one least disturbed.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/ByteCodeAssembler.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/Tables.h"
#include "engine/core/values/ValueSetter.h"
#include "testsupport/engine/EngineTestSupport.h"

extern char** environ;

namespace {

constexpr int kEngineLoop = 200000;
constexpr long kLuaLoop = 5000000;
constexpr long kPythonLoop = 1000000;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long long ExpectedSum(long n) {
    long long sum = 0;
    for (long i = 0; i < n; ++i)
        sum += i * 3 % 7;
    return sum;
}

// The engine's loop as a program of the tables (freed by the caller).
TRtObject* LoopProject() {
    // As on the engine's execution thread.
    ValueLock.ClaimBias();
    FreeEngineTables();
    TRtObject* program = AddObject("LOOP", 'M', TRtValue::MakeBool(true)); // v0
    AddVariable("SUM", nullptr, TRtValue::MakeInt(0));                    // v1
    AddVariable("I", nullptr, TRtValue::MakeInt(0));                      // v2
    AddVariable("N", nullptr, TRtValue::MakeInt(kEngineLoop));            // v3
    program->Code = bytecode::assemble("      set v1 = 0\n"
                                       "      set v2 = 0\n"
                                       "loop: set v1 = [v1 + v2 * 3 % 7]\n"
                                       "      set v2 = [v2 + 1]\n"
                                       "      if v2 < v3 then loop else done\n"
                                       "done:");
    program->CodeLength = static_cast<int>(program->Code.size());
    AllocExecQueue(ObjCount());
    AllocChangedList(ObjCount());
    return program;
}

// Runs the loop to its end; the CPU seconds it took, or a negative time for a
// wrong sum.
double RunEngineLoop(TRtObject& program) {
    const double start = ThreadCpuSeconds();
    while (RunObjectProgram(program) == RunResult::Yield) {
    }
    const double seconds = ThreadCpuSeconds() - start;
    return VariableAt(1)->Value.Int() == ExpectedSum(kEngineLoop) ? seconds : -1.0;
}

void BM_LoopEngine(benchmark::State& state) {
    TRtObject* program = LoopProject();
    double cpu = 0.0;
    for (auto _ : state) {
        const double seconds = RunEngineLoop(*program);
        if (seconds < 0.0) {
            state.SkipWithError("the loop gave a wrong sum");
            break;
        }
        cpu += seconds;
    }
    state.counters["ns_per_iteration"] = cpu * 1e9 / (static_cast<double>(state.iterations()) * kEngineLoop);
    FreeEngineTables();
}
BENCHMARK(BM_LoopEngine)->Unit(benchmark::kMillisecond);

// The parts of a pass. A run of a program that only jumps back: resuming the
// program, its decoded form, the hold on ValueLock and one jump record; the
// rest of BM_LoopEngine's pass is its three records.
void BM_LoopEngineResumeOnly(benchmark::State& state) {
    ValueLock.ClaimBias();
    FreeEngineTables();
    TRtObject* program = AddObject("LOOP", 'M', TRtValue::MakeBool(true));
    program->Code = bytecode::assemble("loop: jump loop\n");
    program->CodeLength = static_cast<int>(program->Code.size());
    AllocExecQueue(ObjCount());
    AllocChangedList(ObjCount());
    for (auto _ : state)
        benchmark::DoNotOptimize(RunObjectProgram(*program));
    FreeEngineTables();
}
BENCHMARK(BM_LoopEngineResumeOnly);

// ValueLock taken and released by the thread that owns its bias, with no
// other thread wanting it, as a run takes it once per pass. The C library
// takes a shortcut without atomics while a process has only one thread, so a
// thread is started and ended first.
void BM_ValueLockUncontended(benchmark::State& state) {
    std::thread([] {}).join();
    ValueLock.ClaimBias();
    long counter = 0;
    for (auto _ : state) {
        ValueLock.lock();
        ++counter;
        benchmark::DoNotOptimize(counter);
        ValueLock.unlock();
    }
    ValueLock.ReleaseBias();
}
BENCHMARK(BM_ValueLockUncontended);

// ValueLock taken by several threads at once for a short read, as the reads
// of values on the RPC server's I/O threads take it: without an owner of its
// bias (range 0), and beside an owner that takes it as a program's loop does
// (range 1: each reader's hold first revokes the bias).
void BM_ValueLockReaders(benchmark::State& state) {
    static std::atomic<bool> ownerStop{false};
    static std::thread owner;
    if (state.thread_index() == 0 && state.range(0) == 1) {
        ownerStop = false;
        std::atomic<bool> claimed{false};
        owner = std::thread([&claimed] {
            ValueLock.ClaimBias();
            claimed = true;
            long passes = 0;
            while (!ownerStop.load(std::memory_order_relaxed)) {
                ValueLock.lock();
                benchmark::DoNotOptimize(++passes);
                ValueLock.unlock();
            }
            ValueLock.ReleaseBias();
        });
        while (!claimed.load())
            std::this_thread::yield();
    }
    long reads = 0;
    for (auto _ : state) {
        ValueLock.lock();
        benchmark::DoNotOptimize(++reads);
        ValueLock.unlock();
    }
    if (state.thread_index() == 0 && state.range(0) == 1) {
        ownerStop = true;
        owner.join();
    }
}
BENCHMARK(BM_ValueLockReaders)->Arg(0)->Arg(1)->ThreadRange(1, 8)->UseRealTime();

// The program's path when an executable of that name is on PATH.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        const std::string full = (dir.empty() ? "." : dir) + "/" + name;
        if (access(full.c_str(), X_OK) == 0)
            return full;
    }
    return {};
}

// Runs the program with the arguments and gives its standard output.
bool RunChild(const std::string& program, const std::vector<std::string>& args, std::string& out) {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    if (spawned != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the script, which prints "<cpu seconds> <sum>"; the seconds, or a
// negative time with the output in out when it is not that.
double RunScriptOnce(const std::string& program, const std::vector<std::string>& args, long loop,
                     std::string& out) {
    double seconds = 0.0;
    long long sum = 0;
    if (!RunChild(program, args, out) || std::sscanf(out.c_str(), "%lf %lld", &seconds, &sum) != 2 ||
        sum != ExpectedSum(loop))
        return -1.0;
    return seconds;
}

// Runs the script once per iteration.
void RunScript(benchmark::State& state, const std::string& program, const std::vector<std::string>& args,
               long loop) {
    double cpu = 0.0;
    for (auto _ : state) {
        std::string out;
        const double seconds = RunScriptOnce(program, args, loop, out);
        if (seconds < 0.0) {
            state.SkipWithError(("unexpected output of " + program + ": " + out).c_str());
            return;
        }
        state.SetIterationTime(seconds);
        cpu += seconds;
    }
    state.counters["ns_per_iteration"] = cpu * 1e9 / (static_cast<double>(state.iterations()) * loop);
}

// Lua's loop over n passes, printing "<cpu seconds> <sum>".
std::string LuaScript(long n) {
    return "local N = " + std::to_string(n) +
           "\n"
           "local t0 = os.clock()\n"
           "local sum, i = 0, 0\n"
           "repeat\n"
           "  sum = sum + i * 3 % 7\n"
           "  i = i + 1\n"
           "until not (i < N)\n"
           "print(string.format('%.9f %d', os.clock() - t0, sum))\n";
}

const std::string kPythonScript = "import time\n"
                                  "def run(n):\n"
                                  "    s = 0\n"
                                  "    i = 0\n"
                                  "    while True:\n"
                                  "        s = s + i * 3 % 7\n"
                                  "        i = i + 1\n"
                                  "        if not (i < n):\n"
                                  "            break\n"
                                  "    return s\n"
                                  "t0 = time.process_time()\n"
                                  "s = run(" +
                                  std::to_string(kPythonLoop) +
                                  ")\n"
                                  "print('%.9f %d' % (time.process_time() - t0, s))\n";

void Register(const char* name, const std::string& program, std::vector<std::string> args, long loop) {
    const std::string path = FindProgram(program);
    if (path.empty()) {
        std::fprintf(stderr, "%s: %s is not installed, left out\n", name, program.c_str());
        return;
    }
    benchmark::RegisterBenchmark(name, [path, args, loop](benchmark::State& state) {
        RunScript(state, path, args, loop);
    })->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}

// Lua's loop in BM_LoopEngineVsLua: shorter, for more runs in the same time.
constexpr long kLuaShortLoop = 1000000;

// Each iteration runs Lua's loop once and the engine's loop as often as
// takes about as long.
void LoopEngineVsLua(benchmark::State& state, const std::string& lua) {
    TRtObject* program = LoopProject();
    double engineBest = 1e9;
    double luaBest = 1e9;
    for (auto _ : state) {
        std::string out;
        const double luaSeconds = RunScriptOnce(lua, {"-e", LuaScript(kLuaShortLoop)}, kLuaShortLoop, out);
        if (luaSeconds < 0.0) {
            state.SkipWithError(("unexpected output of lua5.4: " + out).c_str());
            break;
        }
        luaBest = std::min(luaBest, luaSeconds * 1e9 / kLuaShortLoop);
        for (double spent = 0.0; spent < luaSeconds;) {
            const double seconds = RunEngineLoop(*program);
            if (seconds < 0.0) {
                state.SkipWithError("the loop gave a wrong sum");
                break;
            }
            engineBest = std::min(engineBest, seconds * 1e9 / kEngineLoop);
            spent += seconds;
        }
    }
    state.counters["engine_ns"] = engineBest;
    state.counters["lua_ns"] = luaBest;
    state.counters["engine_per_lua"] = engineBest / luaBest;
    FreeEngineTables();
}

const bool kRegistered = [] {
    if (const std::string lua = FindProgram("lua5.4"); !lua.empty())
        benchmark::RegisterBenchmark("BM_LoopEngineVsLua",
                                     [lua](benchmark::State& state) { LoopEngineVsLua(state, lua); })
            ->Iterations(40)
            ->Unit(benchmark::kMillisecond);
    Register("BM_LoopLua", "lua5.4", {"-e", LuaScript(kLuaLoop)}, kLuaLoop);
    Register("BM_LoopPython", "python3", {"-c", kPythonScript}, kPythonLoop);
    return true;
}();

} // namespace
