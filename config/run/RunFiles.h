// The files of a compile run, all in the project folder: the work file, the compiler's
// engine file and listing, and the engine file and listing named after the project.
#pragma once

#include <QString>

namespace quintor {

class ProjectModel;
struct ProgramSettings;

inline constexpr const char* kActEngineFile = "Act_File.QVE";
inline constexpr const char* kActListingFile = "Act_File.LST";

struct RunFiles {
    QString dir;  // the project folder, with a trailing '/'
    QString name; // the project file's name without folder and extension
    QString work() const;       // dir + "Act_File.$$$"
    QString actEngine() const;  // dir + "Act_File.QVE"
    QString actListing() const; // dir + "Act_File.LST"
    QString listing() const;    // dir + name + ".LST"
    QString pcEngine() const;   // dir + name + ".QVP"
    QString centralEngine() const; // dir + name + ".QVE"
};

// The files of the project named by ProjectFileName. A name without a folder lies in
// DataDir, and ProjectFileName becomes that absolute name. Only the file's own
// extension is left out of the name: "Haus.spg.d/Haus.SPG" gives "Haus".
RunFiles ProjectRunFiles(ProjectModel& m, const ProgramSettings& s);

// The engine runs elsewhere: central mode and an engine address that is not this PC's.
bool TransfersToCentral(const ProjectModel& m);

// Deletes the engine's current time-table file tt ("ObjTT.TCF", "MacTT.TCF" or
// "PSiTT.TCF") in the project folder (DataDir when the project file has none). Other
// names are refused; a missing file is no error.
void DeletePCModeTT(const ProjectModel& m, const ProgramSettings& s, const QString& tt);

} // namespace quintor
