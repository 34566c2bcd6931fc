// The files the engine writes while it runs, closed with the tables (the core's
// "write files" release hook).
#pragma once

// Closes the macros' output file, the system log and the history file; each
// opens again on its next line.
void CloseEngineWriteFiles();
