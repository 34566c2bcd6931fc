/*
 * Derives the paths of a compile run from the project file's name, tells whether the engine file
 * must go to another machine, and deletes time-table files.
 */
#include "config/run/RunFiles.h"

#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quintor {

QString RunFiles::work() const { return dir + QLatin1String(kWorkFileName); }
QString RunFiles::actEngine() const { return dir + QLatin1String(kActEngineFile); }
QString RunFiles::actListing() const { return dir + QLatin1String(kActListingFile); }
QString RunFiles::listing() const { return dir + name + QStringLiteral(".LST"); }
QString RunFiles::pcEngine() const { return dir + name + QStringLiteral(".QVP"); }
QString RunFiles::centralEngine() const { return dir + name + QStringLiteral(".QVE"); }

namespace {

// The path getters append names directly to dir, so it must end in a slash; a root folder "/"
// stays as it is.
QString withSlash(QString dir) {
    if (!dir.endsWith(u'/')) dir += u'/';
    return dir;
}

bool hasFolder(const QString& fileName) { return fileName.contains(u'/') || fileName.contains(u'\\'); }

} // namespace

// With DataDir "/data", the name "Haus.SPG" gives dir "/data/" and name "Haus", and the model then
// holds "/data/Haus.SPG". A name that has a folder is left unchanged in the model.
RunFiles ProjectRunFiles(ProjectModel& m, const ProgramSettings& s) {
    RunFiles f;
    QString file = m.ProjectFileName.trimmed();
    file.replace(u'\\', u'/');
    if (!hasFolder(file)) {
        f.dir = withSlash(s.DataDir);
        file = f.dir + file;
        m.ProjectFileName = file;
    } else {
        f.dir = withSlash(QFileInfo(file).path());
    }
    const QString base = QFileInfo(file).fileName();
    const qsizetype dot = base.lastIndexOf(u'.');
    // "Haus.v2.SPG" gives "Haus.v2", while a leading dot is no extension, so ".SPG" stays whole.
    f.name = dot > 0 ? base.left(dot) : base;
    return f;
}

bool TransfersToCentral(const ProjectModel& m) {
    return m.EinstData.DravxInCent && m.EinstData.IPAdrOwn != m.EinstData.IPDravx;
}

void DeletePCModeTT(const ProjectModel& m, const ProgramSettings& s, const QString& tt) {
    static const QStringList names = {QStringLiteral("ObjTT.TCF"), QStringLiteral("MacTT.TCF"),
                                      QStringLiteral("PSiTT.TCF")};
    // The exact, case-sensitive match keeps names with path parts from reaching the delete.
    if (!names.contains(tt)) return;
    QString file = m.ProjectFileName.trimmed();
    file.replace(u'\\', u'/');
    const QString dir = hasFolder(file) ? QFileInfo(file).path() : s.DataDir;
    QFile::remove(withSlash(dir) + tt);
}

} // namespace quintor
