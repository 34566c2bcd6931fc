// The project file state without a window: the lock beside the project open here,
// the quick save and the automatic saves, with files written and read back.

#include "config/editor/parts/ProjectFiles.h"
#include "testsupport/config/HardwareProjectFixture.h"

#include "config/model/ProjectFileDialogs.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectLock.h"

#include <QDir>
#include <QFile>

namespace quintor {

namespace {

class ProjectFilesTest : public HardwareProjectFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HardwareProjectFixture::SetUp());
        model.ProjectName = QStringLiteral("Haus");
        model.ProjectFileName = folder.path() + QStringLiteral("/Haus.SPG");
    }
    QStringList savedFiles() const {
        return QDir(folder.path()).entryList({QStringLiteral("*.SPG"), QStringLiteral("*.sp*")}, QDir::Files);
    }
};

// The lock lies beside the project file from its first save on: a new project has
// none (the one of the project before goes), "Speichern" of a new project takes it
// beside its file in the data folder, "Speichern unter" moves it.
TEST_F(ProjectFilesTest, TheLockFollowsTheProjectFileAndAForeignOneIsAsked) {
    const QString lockFile = ProjectLockFileName(model.ProjectFileName);
    const QString otherDir = folder.path() + QStringLiteral("/anderswo");
    ASSERT_TRUE(QDir().mkpath(otherDir));
    {
        TProjectFiles files(model, settings);
        ASSERT_TRUE(files.save());
        EXPECT_EQ(files.lockedFile(), model.ProjectFileName);
        EXPECT_TRUE(QFile::exists(lockFile));
        EXPECT_TRUE(files.mayOpen(model.ProjectFileName)); // our own lock

        // "Neu…" as the model makes it: a name without a folder, not saved yet.
        model.ProjectName = QStringLiteral("Imp");
        model.ProjectFileName = QStringLiteral("Imp.SPG");
        files.newProject();
        EXPECT_FALSE(QFile::exists(lockFile));
        EXPECT_TRUE(files.lockedFile().isEmpty());
        ASSERT_TRUE(files.save());
        const QString imp = settings.DataDir + QStringLiteral("/Imp.SPG");
        EXPECT_EQ(model.ProjectFileName, imp);
        EXPECT_EQ(files.lockedFile(), imp);
        EXPECT_TRUE(QFile::exists(ProjectLockFileName(imp)));

        // Saved under another name, the lock goes with it.
        model.ProjectFileName = otherDir + QStringLiteral("/Imp2.SPG");
        ASSERT_TRUE(SaveProjectFile(model, settings, model.ProjectFileName, SaveMode::Normal));
        files.fileTaken();
        EXPECT_FALSE(QFile::exists(ProjectLockFileName(imp)));
        EXPECT_TRUE(QFile::exists(ProjectLockFileName(model.ProjectFileName)));
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.lock")}, QDir::Files), QStringList{});
    }
    EXPECT_EQ(QDir(otherDir).entryList({QStringLiteral("*.lock")}, QDir::Files), QStringList{}); // released with the part
    EXPECT_TRUE(prompts.messages.isEmpty());
    model.ProjectFileName = folder.path() + QStringLiteral("/Haus.SPG");

    // A lock of another computer is asked about; "Nein" keeps the project closed.
    QFile foreign(lockFile);
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("4711\nanderer-rechner\n");
    foreign.close();
    TProjectFiles files(model, settings);
    prompts.answers = {MessageAnswer::No, MessageAnswer::Yes};
    EXPECT_FALSE(files.mayOpen(model.ProjectFileName));
    EXPECT_TRUE(files.mayOpen(model.ProjectFileName));
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(prompts.messages.first().startsWith("Das Projekt Haus.SPG ist bereits in einem anderen "
                                                    "Quintordesk geöffnet (auf einem anderen Rechner)."));
}

// A save asks before it writes over a project file that another program changed
// since it was read or written here ("Nein", the default, writes nothing), and
// before a new project writes over a file of its name.
TEST_F(ProjectFilesTest, ASaveOverAFileChangedElsewhereIsAsked) {
    TProjectFiles files(model, settings);
    ASSERT_TRUE(files.save());
    ASSERT_TRUE(files.save()); // our own file: no question
    EXPECT_TRUE(prompts.messages.isEmpty());
    const auto writeElsewhere = [](const QString& file, const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    writeElsewhere(model.ProjectFileName, "von anderswo");
    prompts.answers = {MessageAnswer::No};
    EXPECT_FALSE(files.save());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0], TProjectFiles::changedElsewhereQuestion(model.ProjectFileName));
    QFile kept(model.ProjectFileName);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "von anderswo");
    kept.close();
    prompts.answers = {MessageAnswer::Yes};
    EXPECT_TRUE(files.save());
    EXPECT_TRUE(files.save()); // written here: no question again
    EXPECT_EQ(prompts.messages.size(), 2);

    // A new project whose file name another file has already.
    model.ProjectName = QStringLiteral("Anderes");
    model.ProjectFileName = QStringLiteral("Anderes.SPG");
    files.newProject();
    writeElsewhere(settings.DataDir + QStringLiteral("/Anderes.SPG"), "fremd");
    prompts.answers = {MessageAnswer::No};
    EXPECT_FALSE(files.save());
    EXPECT_TRUE(files.lockedFile().isEmpty());
    EXPECT_EQ(prompts.messages.size(), 3);
}

TEST_F(ProjectFilesTest, QuickSaveKeepsTheChangedMarkAndNeedsANamedProject) {
    TProjectFiles files(model, settings);
    const QDateTime when(QDate(2021, 3, 3), QTime(4, 5, 6));
    EXPECT_EQ(QuickSaveName("/d", "Haus", when), "/d/Haus_20210303-040506.SPG");
    model.ProjectChanged = true;
    ASSERT_TRUE(files.quickSave(when));
    EXPECT_TRUE(QFile::exists(QuickSaveName(settings.DataDir, "Haus", when)));
    EXPECT_TRUE(model.ProjectChanged);
    for (const char* unnamed : {"NEU", "..."}) {
        model.ProjectName = QString::fromLatin1(unnamed);
        EXPECT_FALSE(files.quickSave(when.addSecs(60))) << unnamed;
    }
    EXPECT_EQ(savedFiles(), QStringList{"Haus_20210303-040506.SPG"});
}

TEST_F(ProjectFilesTest, AutomaticSavesComeWhenTheirMinutesHavePassedWhileEditing) {
    TProjectFiles files(model, settings);
    model.EinstData.AutoSaveMinutes = 10;
    model.EinstData.SaveFilesCount = 3;
    model.ProjectChanged = true;
    const QDateTime start(QDate(2021, 3, 3), QTime(10, 0));
    files.setLastAutoSave(start);
    struct Row {
        const char* name;
        bool autoSave;
        bool editing;
        int minutes;
        bool saved;
    };
    const Row rows[] = {
        {"switched off", false, true, 30, false},
        {"a command runs", true, false, 30, false},
        {"too early", true, true, 9, false},
        {"due", true, true, 10, true},
    };
    for (const Row& row : rows) {
        model.EinstData.AutoSave = row.autoSave;
        const QDateTime now = start.addSecs(row.minutes * 60);
        EXPECT_EQ(files.autoSave(now, row.editing), row.saved) << row.name;
        EXPECT_EQ(files.lastAutoSave(), row.saved ? now : start) << row.name;
    }
    EXPECT_TRUE(QFile::exists(AutoSaveFileName(model.ProjectFileName, 1)));
    EXPECT_FALSE(files.autoSave(start.addSecs(15 * 60), true)); // counted from the last one
}

} // namespace

} // namespace quintor
