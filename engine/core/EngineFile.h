// Loading the engine file.
#pragma once

#include <string>

// Reads the engine file into the engine tables. Above 0: loaded; -3: the file
// did not open; -2: it did not load.
int LoadEngineFile(const std::string& path);
