// Feeds arbitrary bytes to the JSON key-path scanners and the module-list reader.
// The first byte picks the key path; the rest is the text.
#include "common/qt/QtCp1252.h"
#include "config/model/JsonReader.h"
#include "config/model/ModuleCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace quintor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const paths[] = {"hdwmodule;descr", "a", "a;b;c", "", ";", "ADDRESS", "x;;y"};
    const char* path = paths[size > 0 ? data[0] % (sizeof paths / sizeof *paths) : 0];
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString text = fromCp1252(bytes.substr(size > 0 ? 1 : 0));
    const QString key = QString::fromLatin1(path);
    (void)GetJSONValue(text, key);
    (void)GetJSONValueNQ(text, key);
    (void)GetJSONPathValue(text, key);
    for (int n = -1; n <= 4; ++n)
        (void)GetJSONArrayItem(text, n);

    static ProjectModel model; // silent prompts
    model.ModuleTable.clear();
    ReadModuleListData(model, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    for (int i = 0; i < model.moduleCount(); ++i)
        if (model.ModuleTable[static_cast<size_t>(i)].Idx1 != i) std::abort();
    return 0;
}
