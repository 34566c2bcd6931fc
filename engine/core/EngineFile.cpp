#include "engine/core/EngineFile.h"

#include <fstream>

// Stand-in until the reader exists: a file that opens does not load.
int LoadEngineFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return -3;
    return -2;
}
