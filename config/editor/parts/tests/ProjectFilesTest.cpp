// The project file state without a window: the lock beside the project open here,
// the quick save and the automatic saves, with files written and read back.

#include "config/editor/parts/ProjectFiles.h"
#include "testsupport/config/HardwareProjectFixture.h"

#include "config/model/ProjectFileDialogs.h"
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

TEST_F(ProjectFilesTest, TheLockFollowsTheProjectAndAForeignOneIsAsked) {
    const QString lockFile = ProjectLockFileName(model.ProjectFileName);
    {
        TProjectFiles files(model, settings);
        files.followLock();
        EXPECT_EQ(files.lockedFile(), model.ProjectFileName);
        EXPECT_TRUE(QFile::exists(lockFile));
        EXPECT_TRUE(files.mayOpen(model.ProjectFileName)); // our own lock
        model.ProjectName = QStringLiteral("NEU");
        files.followLock();
        EXPECT_FALSE(QFile::exists(lockFile));
        EXPECT_TRUE(files.lockedFile().isEmpty());
        model.ProjectName = QStringLiteral("Haus");
        files.followLock();
        EXPECT_TRUE(QFile::exists(lockFile));
    }
    EXPECT_FALSE(QFile::exists(lockFile)); // released with the part
    EXPECT_TRUE(prompts.messages.isEmpty());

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
