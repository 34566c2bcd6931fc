// The configuration program's settings in the settings store (common/qt/SettingsStore):
//   Zelvaro/Quintorix.ini  [INITALL] [ASTRO] [EMAIL] [EDITFONT]
//   Zelvaro/central.ini    [CONNECTION] [SETTINGS]   (shared with the engine control program)
//   Zelvaro/DravixWin.ini  [FILES]                   (hand-over to the engine control program)
//   Zelvaro/WEBQUARREL.ini [INITALL]                 (written only when present)
// Every value has a default for a clean machine; a value of the wrong type reads
// as its default.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>

namespace quintor {

// The settings that are plain globals beside the model's records.
struct ProgramSettings {
    QString ProgramDir = defaultProgramDir(); // written as DIRPGM, never read back
    QString BitmapDir;                        // SysLibBMP, or ProgramDir/BMP
    QString DataDir;                          // SysLibDAT, or defaultDataDir()
    bool FirstRun = false;
    QString PrevRelease;
    QString CurExeFile; // the last compiled engine file

    // Sun-time settings.
    QString GeoPlace;
    double GeoLongitude = 10.5;
    double GeoLatitude = 51.5;
    int SunriseOffset = 0;
    int SunsetOffset = 0;
    QString SunriseEarliest;
    QString SunriseLatest;
    QString SunsetEarliest;
    QString SunsetLatest;

    // The folder of the running program.
    static QString defaultProgramDir();
    // The user's own project folder: <XDG data home>/Zelvaro/SPG.
    static QString defaultDataDir();
};

// Creates the folder and any missing parents readable by their owner only; true
// when it exists afterwards.
bool EnsureOwnFolder(const QString& dir);

// The running program's release text: version, " / " and the release date.
QString ReleaseText(const ProjectModel& m);

void LoadSettings(ProjectModel& m, ProgramSettings& s);
void SaveSettings(ProjectModel& m, const ProgramSettings& s);
// The installation's mail account in the settings store ([EMAIL]); SaveSettings
// writes it only outside multi-project mode, where the account is the project's.
void SaveMailSettings(const TMailData& d);
// False, with d left as it is, when the store holds no account.
bool LoadStoredMailSettings(TMailData& d);
void LoadConnectionSettings(ProjectModel& m);
void SaveConnectionSettings(ProjectModel& m);
// After a compile run: the hand-over values for a central unit's engine file and
// the engine file for the web-server program, when its key exists.
void RegisterCompiledProject(ProjectModel& m, const ProgramSettings& s);

} // namespace quintor
