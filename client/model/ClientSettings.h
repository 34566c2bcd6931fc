// The client's settings (Zelvaro/Lumara.ini, keys STARTVAL, INIT, CONNECT, SPEECH),
// the engine address kept by the configuration program, the saved connections
// (Lumara.CON) and the window places of the views (Views.VID or <program>.VID).
#pragma once

#include "client/model/ClientTypes.h"

#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace lumara {

inline constexpr const char* kClientRelease = "2.76 / 201118";

struct ClientSettings {
    TConfig Config;
    bool BitmapDirFromConfig = false; // the configuration program's bitmap folder is used
    QString LastConnection;
    int ConnectionCounter = 0;
    std::optional<QRect> MainPlace; // the main window's place when stored
    int SpeechVoiceIdx = 0, SpeechVolume = 100, SpeechRate = 0;
};

// Reads every value with its default; missing keys give the defaults.
ClientSettings LoadSettings();
// Writes INIT, CONNECT, STARTVAL and SPEECH. lastConnection: the shown connection
// name, empty for none; connectionCount: the saved connections now.
void SaveSettings(const ClientSettings& settings, const QString& programDir, const QRect& mainPlace,
                  const QString& lastConnection, int connectionCount);

// The device token the engine at host:port gave for the user (Lumara.ini,
// owner-only); empty when none. An empty token removes the one kept.
QString LoadDeviceToken(const QString& engine, const QString& user);
void SaveDeviceToken(const QString& engine, const QString& user, const QString& token);

// The folder of the connection list and the view places: the bitmap folder, else
// the user's data folder ($XDG_DATA_HOME/Zelvaro/Lumara).
QString ClientFilesFolder(const TConfig& config);

// "@Connections" and "name;URL" lines; lines without a name are skipped.
std::vector<TConnectionEntry> LoadConnectionList(const QString& folder);
// Rewrites Lumara.CON through a temporary file; false when it could not be written.
bool SaveConnectionList(const QString& folder, const std::vector<TConnectionEntry>& list);

// The view-places file: "<program>.VID" when connections are saved and the program
// name is a safe file name, else "Views.VID".
QString ViewPlacesFileName(bool connectionsSaved, const QString& programName);
struct ViewPlace {
    QString Name; // "*ALL1" for the all-objects view
    QRect Place;  // left, top, width, height
};
// Rewrites the file with "@Views" and one line a place; false when it failed.
bool SaveViewPlaces(const QString& path, const std::vector<ViewPlace>& places);
// Puts the stored places into the listed views; a missing file changes nothing. A
// place field that is no integer ends the reading (error set), keeping what was read.
void LoadViewPlaces(const QString& path, std::vector<TViewInfo>& views, QString* error = nullptr);

} // namespace lumara
