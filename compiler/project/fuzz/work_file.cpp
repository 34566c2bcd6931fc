// ZephCompile's input as any bytes: the work file compiled the way the program
// runs it, into the listing and, on success, the engine file beside it. Every
// run ends with a listing whose first line tells success exactly when the
// status does and an engine file exists.
#include "compiler/project/ProjectCompiler.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A working folder of its own, removed at exit: the compiler writes beside its
// input. In memory where the machine has it: the compiler syncs what it writes.
struct WorkFolder {
    fs::path path;
    WorkFolder() {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string templ = (base / "fuzz-work-file-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        path = templ;
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& Folder() {
    static const WorkFolder folder;
    return folder.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_work_file";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    const fs::path work = Folder() / "Act_File.$$$";
    {
        std::ofstream out(work, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) std::abort();
    }
    projectcompiler::CompileOptions options;
    options.plain = true;
    options.stamp = "2026-12-15 10:00";
    const int status = projectcompiler::compileWorkFile(work.string(), options);
    if (status != projectcompiler::kCompiled && status != projectcompiler::kCompileErrors &&
        status != projectcompiler::kFileFailure)
        std::abort();
    std::ifstream in(Folder() / projectcompiler::kListingFileName, std::ios::binary);
    std::string first;
    if (!in || !std::getline(in, first)) std::abort();
    if (!first.empty() && first.back() == '\r') first.pop_back();
    const bool engine = fs::exists(Folder() / projectcompiler::kEngineFileName);
    if ((status == projectcompiler::kCompiled) != (first == "SUCCESS") || engine != (first == "SUCCESS"))
        std::abort();
    return 0;
}
