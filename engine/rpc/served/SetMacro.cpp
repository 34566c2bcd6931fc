#include "engine/rpc/served/SetMacro.h"

#include "common/TextUtils.h"
#include "common/WorkerThread.h"
#include "engine/core/EngineArgs.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/file/AddOnFile.h"
#include "engine/core/logs/SysLog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using XmlRpc::XmlRpcValue;

namespace {

constexpr auto kCompileWait = std::chrono::seconds(5);
// How often the wait for the compiler looks whether the engine quits.
constexpr auto kQuitLookSlice = std::chrono::milliseconds(20);

void Log(const std::string& line) {
    WriteSysLog(1, line, {}, true);
    WriteStandardError(line, {});
}

bool StaysInWorkingFolder(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool WriteSourceFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.close();
    return static_cast<bool>(out);
}

std::string AddOnFileFor(const std::string& sourceFile) {
    return sourceFile.substr(0, sourceFile.size() - 3) + "QVD";
}

// Starts the compiler in the working folder; 0 when it did not start.
pid_t StartCompiler(const std::string& compiler, const std::string& sourceFile) {
    std::vector<std::string> args = {compiler, "D", sourceFile};
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "DRAVIX_ENGINE_FILE=", 19) != 0) env.emplace_back(*e);
    env.push_back("DRAVIX_ENGINE_FILE=" + EngineFilePath);
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, compiler.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return 0;
    return pid;
}

// The compiler's exit status when it ended within the wait; none otherwise
// (it is then stopped, so it writes no add-on file later). Waits in the
// kernel on the process's descriptor, which becomes readable when it ends,
// looking at a quit between slices of the wait.
std::optional<int> WaitForCompiler(pid_t pid) {
    const int processFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (processFd >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + kCompileWait;
        for (;;) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || QuitRequested.load()) break;
            pollfd ended{processFd, POLLIN, 0};
            const int ready = poll(&ended, 1, static_cast<int>(std::min(left, kQuitLookSlice).count()));
            if (ready > 0 || (ready < 0 && errno != EINTR)) break;
        }
        close(processFd);
    }
    int status = 0;
    pid_t done = 0;
    do
        done = waitpid(pid, &status, WNOHANG);
    while (done < 0 && errno == EINTR);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return std::nullopt;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::nullopt;
}

// The compile threads of "setmacro" calls, joined at the end of the engine so
// none outlives what it merges into.
std::mutex compileThreadsLock;                              // leaf: held only to change the list
std::vector<std::unique_ptr<TWorkerThread>> compileThreads; // guarded by compileThreadsLock

void StartCompileThread(std::string sourceFile) {
    auto worker = std::make_unique<TWorkerThread>();
    worker->Start(
        [file = std::move(sourceFile)](TWorkerRun&) { CompileAndMergeAddOn(file, AddOnCompilerPath()); });
    std::vector<std::unique_ptr<TWorkerThread>> finished;
    {
        std::lock_guard lock(compileThreadsLock);
        auto firstEnded = std::partition(compileThreads.begin(), compileThreads.end(),
                                         [](const auto& t) { return t->Running(); });
        std::move(firstEnded, compileThreads.end(), std::back_inserter(finished));
        compileThreads.erase(firstEnded, compileThreads.end());
        compileThreads.push_back(std::move(worker));
    }
    finished.clear(); // joins them: their bodies have returned
}

} // namespace

void JoinSetMacroThreads() {
    std::vector<std::unique_ptr<TWorkerThread>> threads;
    {
        std::lock_guard lock(compileThreadsLock);
        threads.swap(compileThreads);
    }
    threads.clear(); // each joins its run
}

std::optional<TSetMacroRequest> ReadSetMacroText(std::string text) {
    if (text.size() <= 8) return std::nullopt;
    if (!text.empty() && text.front() == '{') text.erase(0, 1);
    if (!text.empty() && text.back() == '}') text.pop_back();
    const std::string object = StrUpperDe(StrExtractKeyValue("Object:", text, ","));
    const std::string action = StrExtractKeyValue("Action:", text, ",");
    if (object.empty() || action.empty()) return std::nullopt;
    TSetMacroRequest request;
    if (object == "#FILE") {
        if (!StaysInWorkingFolder(action) || action.size() < 4) return std::nullopt;
        request.SourceFile = action;
        return request;
    }
    if (!StaysInWorkingFolder(object)) return std::nullopt;
    StrExtractKeyValue("Settings:", text, ",");
    const std::string source = StrExtractKeyValue("Source:", text, ",");
    std::string lines = "@Object=" + object + "\n#CREATE\n";
    for (int field = 1;; ++field) {
        const std::string line = StrField(source, field, ';');
        if (line.empty()) break;
        lines += "*P=" + line + "\n";
    }
    lines += "@C\n";
    request.SourceFile = object + ".SPD";
    request.SourceText = std::move(lines);
    return request;
}

std::string AddOnCompilerPath() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path(".") : self.parent_path()).append("Pravel").string();
}

int CompileAndMergeAddOn(const std::string& sourceFile, const std::string& compiler) {
    const std::string addOnFile = AddOnFileFor(sourceFile);
    // An add-on file of an earlier run is never merged.
    if (std::remove(addOnFile.c_str()) != 0 && errno != ENOENT) {
        Log("setmacro: cannot delete the old add-on file " + addOnFile + ": " + std::strerror(errno));
        return 0;
    }
    if (access(compiler.c_str(), X_OK) != 0) {
        Log("setmacro: add-on compiler " + compiler + " not found; " + sourceFile + " is not merged");
        return 0;
    }
    const pid_t pid = StartCompiler(compiler, sourceFile);
    if (pid <= 0) {
        Log("setmacro: add-on compiler " + compiler + " did not start; " + sourceFile + " is not merged");
        return 0;
    }
    const std::optional<int> status = WaitForCompiler(pid);
    if (!status) {
        Log("setmacro: add-on compiler took longer than 5 s on " + sourceFile + "; nothing merged");
        return 0;
    }
    if (*status != 0) {
        Log("setmacro: add-on compiler failed on " + sourceFile + " (status " + std::to_string(*status) +
            "); nothing merged");
        return 0;
    }
    const int merged = LoadAddOnFile(addOnFile, AddOnSlot);
    if (merged == -3) Log("setmacro: add-on compiler wrote no add-on file " + addOnFile);
    return merged;
}

void xmlsetMacro::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    result[0] = "ERROR";
    if (parameters.size() < 1 || parameters[0].type() != XmlRpc::XmlRpcValueType::String) return;
    const std::optional<TSetMacroRequest> request = ReadSetMacroText(parameters[0].asString());
    if (!request) return;
    if (request->SourceText && !WriteSourceFile(request->SourceFile, *request->SourceText)) return;
    StartCompileThread(request->SourceFile);
    result[0] = "OK";
}
