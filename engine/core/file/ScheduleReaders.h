// Hooks the device-block and time-table readers into the engine-file loader.
#pragma once

struct TEngineFileReaders;

// &DEV lines, &TT blocks, @PS and @MAT sections; after linking, the
// time-table files replace the tables read (and ObjTT.TCF is created when
// missing). Before a read the presence, macro-time and statistics-job tables
// are emptied.
void InstallScheduleReaders(TEngineFileReaders& readers);
