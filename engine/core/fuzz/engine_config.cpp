// DRAVIX.CFG and the engine's arguments as any bytes: the engine file chosen
// from them. Lines before the first NUL form the file; the rest, cut at
// further NULs, are the arguments.
#include "engine/core/EngineArgs.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A working folder of its own, so DRAVIX.CFG is written beside nothing else.
void EnterOwnFolder() {
    static const bool entered = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "dravix-cfg-XXXXXX").string();
        if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) std::abort();
        return true;
    }();
    (void)entered;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnterOwnFolder();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = text.find('\0');
    const std::string_view file = text.substr(0, nul);
    std::vector<std::string> args;
    if (nul != std::string_view::npos) {
        text.remove_prefix(nul + 1);
        for (;;) {
            const std::size_t next = text.find('\0');
            args.emplace_back(text.substr(0, next));
            if (next == std::string_view::npos) break;
            text.remove_prefix(next + 1);
        }
    }
    if (std::FILE* out = std::fopen(ConfigFileName, "wb")) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    const TEngineFileChoice fromFile = ChooseEngineFile({});
    if (fromFile.DataFolder || fromFile.NoHardware) std::abort();
    if (fromFile.Path.find('\n') != std::string::npos) std::abort();
    const TEngineFileChoice fromArgs = ChooseEngineFile(args);
    if (!args.empty() && (fromArgs.Path != args[0] || !fromArgs.DataFolder)) std::abort();
    (void)DataFolderOf(file);
    return 0;
}
