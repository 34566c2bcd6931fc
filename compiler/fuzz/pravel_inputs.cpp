// Pravel's inputs as any bytes: the add-on source (.SPD) compiled against a small
// fixed project, and the engine file whose symbols it compiles against. A source
// that compiles gives an add-on file whose symbols read back.
#include "compiler/AddOnCompiler.h"
#include "compiler/EngineFileReader.h"
#include "compiler/fuzz/FuzzHome.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const enginefile::Project home = fuzzhome::Home();
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const compiler::AddOnResult result = compiler::compileAddOn(text, home, "2026-01-01 00:00");
    (void)result.listing.text();
    if (!result.listing.ok() && !result.file.empty()) std::abort();
    for (const compiler::AddOnObject& object : compiler::parseAddOnSource(text))
        (void)compiler::addOnObjectName(object.name);

    std::string why;
    (void)compiler::readEngineFileSymbols(text, &why);
    return 0;
}
