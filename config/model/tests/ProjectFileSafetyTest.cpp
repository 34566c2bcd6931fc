/*
 * Drives the project file reader and writer with damaged, foreign, unreadable and newer input, and
 * checks the model, the messages and the files on disk afterwards. Input is built as plain lines,
 * scrambled by scrambledFile, written to a temporary folder and loaded through the base fixture.
 * The derived fixture starts from a filled project with a fixed clock and fixed header fillers,
 * and covers backup rotation, automatic backups, failed writes, numbered autosaves and the file
 * dialogs. Prompts are answered by a test object that records its messages, which the tests then
 * count and compare.
 */
#include "config/model/ProjectMode.h"
#include "config/model/AutoBackupOffer.h"
#include "config/model/ProjectFileDialogs.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectFileTexts.h"

#include "testsupport/config/QueuedPrompts.h"
#include "testsupport/config/FixedHeaderFillers.h"
#include "FileBytes.h"
#include "ProjectFixture.h"
#include "common/LineScramble.h"
#include "common/qt/Clock.h"
#include "common/qt/QtCp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace quintor {

namespace {

// A scrambled file of the given plain lines (from line 2 on), closed by "@CS=".
QByteArray scrambledFile(const QStringList& lines, bool closed = true) {
    std::string out = MakeScrambleHeader(kProjectScrambleKey, 'a', 'b') + "\r\n";
    std::int32_t sum = 0;
    auto put = [&out](std::string bytes) {
        ScrambleLine(kProjectScrambleKey, bytes);
        out += bytes + "\r\n";
    };
    // The checksum is taken over the plain cp1252 bytes before put scrambles its own copy of them,
    // and neither the header nor the CR LF goes into it. The closing line is scrambled too, but is
    // not part of the sum it carries.
    for (const QString& line : lines) {
        std::string bytes = toCp1252(line);
        sum = AddLineChecksum(sum, bytes);
        put(bytes);
    }
    if (closed) put("@CS=" + std::to_string(sum));
    return QByteArray::fromStdString(out);
}

QStringList smallProject(const QString& build = u"201204"_s) {
    return {u"KAMBRELL"_s, u"#CS#"_s, u"@Config"_s,
            u"VER=3;Haus;01.02.2026 / 10:00:00;0;4.1 / "_s + build,
            u"@Init"_s, u"View=Haus;1;2;3;4;;255"_s, u"@Object=Lampe"_s, u"OD=Flurlicht"_s,
            u"OK=U"_s, u"ON=1"_s, u"@C"_s};
}

// GoogleTest builds a new fixture object for each test, so model, settings, prompts and folder
// start fresh. The file in.SPG is overwritten by each load, and the model is not cleared in
// between unless the test does so.
class ProjectFileSafety : public ::testing::Test {
protected:
    // fillers: the model's header fillers (random unless a test fixes them).
    explicit ProjectFileSafety(std::shared_ptr<const HeaderFillers> fillers = std::make_shared<const HeaderFillers>())
        : m(std::move(fillers)) {
        m.InitGlobalDefs();
        m.setPrompts(&prompts);
        m.ProgramVersion = u"4.1"_s;
        dir = tmp.path();
        s.DataDir = dir;
    }
    QString path(const QString& name) const { return dir + u'/' + name; }
    LoadResult load(const QByteArray& bytes) {
        writeAll(path(u"in.SPG"_s), bytes);
        return LoadProjectFile(m, s, path(u"in.SPG"_s));
    }

    QTemporaryDir tmp;
    QString dir;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    ProjectModel m;
    ProgramSettings s;
};

TEST_F(ProjectFileSafety, BrokenFilesGiveTheirMessagesAndNeverCrash) {
    QStringList tenth = smallProject();
    tenth[8] = u"ON=zehn"_s; // file line 10
    QByteArray flipped = scrambledFile(smallProject());
    // The search starts 40 bytes before the end and stops at the next line end. Three bytes back
    // from there is still inside the line's text, so CR LF stays whole and the file keeps its line
    // structure while its content no longer fits the checksum.
    flipped[flipped.indexOf("\r\n", flipped.size() - 40) - 3] ^= 0x01; // a byte of the last object line
    QStringList huge = smallProject();
    huge[7] = u"OD="_s + QString(4 * 1024 * 1024, u'x');
    QByteArray garbage;
    for (int i = 0; i < 70000; ++i)
        garbage.append(static_cast<char>((i * 7919 + 13) % 256));
    // At i = 0 the formula gives 13, a carriage return; with 'Z' the first line starts with a
    // visible character instead.
    garbage[0] = 'Z';
    // A project in plain text has "." in place of the scramble header and here no checksum line
    // either, which the reader accepts without a message.
    const QByteArray plain = ".\r\nKAMBRELL\r\n@Init\r\nView=Garten;0;0;100;100;;0\r\n";
    // The header names the project key, the lines are scrambled with another.
    QByteArray otherKey = QByteArray::fromStdString(MakeScrambleHeader(kProjectScrambleKey, 'a', 'b')) + "\r\n";
    for (const QString& line : smallProject()) {
        std::string bytes = toCp1252(line);
        ScrambleLine(static_cast<unsigned char>(kProjectScrambleKey + 7), bytes);
        otherKey += QByteArray::fromStdString(bytes) + "\r\n";
    }

    // A checksum error still leaves the objects in the model, whereas a parse error empties it;
    // the objectLoaded column holds that difference.
    struct Case {
        const char* name;
        QByteArray bytes;
        LoadResult result;
        QString message; // start of the one message; empty: none
        bool objectLoaded;
    } cases[] = {
        {"wrong header", "@QVX999 - abc\r\nKAMBRELL\r\n", LoadResult::WrongVersion,
         u"Falsche Programmversion"_s, false},
        {"cut before the checksum", scrambledFile(smallProject(), false), LoadResult::ChecksumError,
         u"Fehler beim Lesen der Datei"_s, true},
        {"flipped byte", flipped, LoadResult::ChecksumError, u"Fehler beim Lesen der Datei"_s, true},
        {"non-numeric ON= on line 10", scrambledFile(tenth), LoadResult::ParseError,
         u"Fehler beim Dateiladen in Zeile 10: ON=zehn"_s, false},
        {"huge line", scrambledFile(huge), LoadResult::Loaded, QString(), true},
        {"garbage", garbage, LoadResult::NotAProject, u"ist keine Projektdatei"_s, false},
        {"empty file", QByteArray(), LoadResult::NotAProject, u"ist leer"_s, false},
        {"blank lines", "\r\n  \r\n\r\n", LoadResult::NotAProject, u"ist leer"_s, false},
        {"scrambled header, then garbage", QByteArray::fromStdString(MakeScrambleHeader(kProjectScrambleKey, 'a', 'b')) +
                                               "\r\n" + garbage,
         LoadResult::NotAProject, u"ist keine Projektdatei"_s, false},
        {"lines scrambled with another key", otherKey, LoadResult::NotAProject, u"ist keine Projektdatei"_s, false},
        {"build 320 newer", scrambledFile(smallProject(u"201524"_s)), LoadResult::Loaded, QString(), true},
        {"plain file", plain, LoadResult::Loaded, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.ClearProject();
        prompts.messages.clear();
        EXPECT_EQ(load(c.bytes), c.result);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').left(200).toStdString();
        } else {
            // Asserted rather than expected, since the next line indexes the list. A count of
            // exactly one also rules out a fault being reported twice.
            ASSERT_EQ(prompts.messages.size(), 1);
            EXPECT_TRUE(prompts.messages[0].contains(c.message)) << prompts.messages[0].toStdString();
        }
        if (c.result == LoadResult::NotAProject) {
            // Named in the message, and no name left that a save would write over.
            EXPECT_TRUE(prompts.messages[0].contains(path(u"in.SPG"_s))) << prompts.messages[0].toStdString();
            EXPECT_TRUE(m.ProjectFileName.isEmpty());
        }
        EXPECT_EQ(m.ObjList.contains(u"Lampe"_s), c.objectLoaded);
        EXPECT_FALSE(m.ProjectChanged);
    }
    // Relies on the plain file being the last row, since the model still holds what that row
    // loaded.
    EXPECT_TRUE(m.ViewList.contains(u"Garten"_s)); // the plain file's view
}

TEST_F(ProjectFileSafety, AnUnreadableFileSaysSoAndAMissingOneIsNotFound) {
    // A file without read permission (a user that reads every file reads it), and
    // a folder of a project's name.
    writeAll(path(u"Gesperrt.SPG"_s), scrambledFile(smallProject()));
    ASSERT_TRUE(QFile::setPermissions(path(u"Gesperrt.SPG"_s), QFileDevice::WriteOwner));
    ASSERT_TRUE(QDir(dir).mkdir(u"Ordner.SPG"_s));
    QStringList unreadable{path(u"Ordner.SPG"_s)};
    // Tries the open itself instead of looking at the permission bits, because the superuser can
    // read the file in spite of them; in that case only the folder is checked.
    if (!QFile(path(u"Gesperrt.SPG"_s)).open(QIODevice::ReadOnly)) unreadable << path(u"Gesperrt.SPG"_s);
    for (const QString& file : unreadable) {
        SCOPED_TRACE(file.toStdString());
        prompts.messages.clear();
        EXPECT_EQ(LoadProjectFile(m, s, file), LoadResult::Unreadable);
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages[0], u"Datei %1 kann nicht gelesen werden"_s.arg(file));
    }
    prompts.messages.clear();
    EXPECT_EQ(LoadProjectFile(m, s, path(u"Fehlt.SPG"_s)), LoadResult::NotFound);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0], u"Datei %1 nicht gefunden"_s.arg(path(u"Fehlt.SPG"_s)));
}

// Noise opened under a project's name: a later save neither rotates it into the
// backups nor writes over it.
TEST_F(ProjectFileSafety, ANoiseFileIsNeverWrittenOver) {
    QByteArray noise;
    for (int i = 0; i < 5000; ++i)
        noise.append(static_cast<char>((i * 131 + 7) % 256));
    noise[0] = 'x';
    const QString file = path(u"Haus.SPG"_s);
    writeAll(file, noise);
    EXPECT_EQ(LoadProjectFile(m, s, file), LoadResult::NotAProject);
    EXPECT_TRUE(m.ProjectFileName.isEmpty());
    // The refused load left the name empty, and a save under an empty name returns false, so the
    // file opened before is not reached.
    EXPECT_FALSE(SaveProjectFile(m, s, m.ProjectFileName, SaveMode::Normal));
    EXPECT_EQ(readAll(file), noise);
    EXPECT_FALSE(QFileInfo::exists(path(u"Haus.SPB"_s)));
}

TEST_F(ProjectFileSafety, ParseErrorClearsTheProjectWhateverTheNewProjectAnswer) {
    QStringList bad = smallProject();
    bad.insert(9, u"OF=x"_s);
    for (bool answered : {false, true}) {
        m.ClearProject();
        prompts.answer = answered ? std::optional<QString>(u"Neu"_s) : std::nullopt;
        EXPECT_EQ(load(scrambledFile(bad)), LoadResult::ParseError);
        EXPECT_FALSE(m.ObjList.contains(u"Lampe"_s));
        EXPECT_TRUE(m.ViewList.isEmpty());
        EXPECT_EQ(prompts.lastCaption, u"Neues Projekt"_s);
        // With the answer "Neu" the empty project is called Neu.SPG; without an answer it has no
        // name. Either way it no longer carries the name of the faulty file.
        EXPECT_EQ(m.ProjectFileName, answered ? u"Neu.SPG"_s : QString());
    }
}

TEST_F(ProjectFileSafety, NewerBuildIsRefusedThreeTimesThenLoadsWithTheWarning) {
    // 201525 is 321 above the default build 201204. The table in the first test loads 201524,
    // which is 320 above, without a message, so this is the first build past that limit.
    const QByteArray newer = scrambledFile(smallProject(u"201525"_s));
    // The count of refusals survives ClearProject, which runs ahead of each attempt: rounds 0 to 2
    // are refused and round 3 loads, still with one message, but now a warning.
    for (int i = 0; i < 4; ++i) {
        m.ClearProject();
        prompts.messages.clear();
        EXPECT_EQ(load(newer), i < 3 ? LoadResult::NewerRefused : LoadResult::Loaded);
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages[0].contains(i < 3 ? u"nicht verwendet werden"_s : u"gravierende Fehler"_s));
        EXPECT_EQ(m.ObjList.contains(u"Lampe"_s), i == 3);
        if (i < 3) {
            EXPECT_TRUE(m.ProjectFileName.isEmpty());
        }
    }
}

TEST_F(ProjectFileSafety, ImportSkipsExistingNamesAndKeepsTheProject) {
    PPSObj own = CreateObj(m, u"Lampe"_s, true, false);
    own->ObjDescr = u"eigene"_s;
    m.ProjectFileName = path(u"Eigen.SPG"_s);
    QStringList other = smallProject();
    other << u"@Object=Neu"_s << u"OD=neu"_s << u"@C"_s;
    writeAll(path(u"other.SPG"_s), scrambledFile(other));
    LoadOptions import;
    import.kind = LoadKind::Import;
    EXPECT_EQ(LoadProjectFile(m, s, path(u"other.SPG"_s), import), LoadResult::Loaded);
    EXPECT_EQ(m.ObjList.find(u"Lampe"_s)->ObjDescr, u"eigene"_s);
    EXPECT_EQ(m.ObjList.find(u"Neu"_s)->ObjDescr, u"neu"_s);
    // An import adds to the open project, so the name for the next save must not become that of
    // the imported file.
    EXPECT_EQ(m.ProjectFileName, path(u"Eigen.SPG"_s));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(ProjectFileSafety, UnsignedIdsOldNegativeIdsAndOneToOneBinding) {
    QStringList lines = smallProject();
    // MID and DID write the same 32 bits in two ways: -1 taken as unsigned is 2^32 - 1 =
    // 4294967295, the number that DID spells out.
    lines << u"@Object=Zweite"_s << u"ON=1"_s << u"@C"_s << u"@Module"_s << u"MName=M"_s << u"MID=-1"_s
          << u"@Device"_s << u"DNam=K1"_s << u"DON=1"_s << u"DID=4294967295"_s << u"@ModNext"_s << u"@C"_s;
    EXPECT_EQ(load(scrambledFile(lines)), LoadResult::Loaded);
    EXPECT_EQ(m.ModulList.object(0)->ModID, 4294967295u);
    EXPECT_EQ(m.DevList.object(0)->DevID, 4294967295u);
    // Two objects carry the channel's number: the first gets it, the second stays free.
    EXPECT_TRUE(m.ObjList.find(u"Lampe"_s)->DeviceP);
    EXPECT_FALSE(m.ObjList.find(u"Zweite"_s)->DeviceP);
    EXPECT_EQ(m.DevList.object(0)->ObjP.get(), m.ObjList.find(u"Lampe"_s));
}

TEST_F(ProjectFileSafety, AuxiliaryValueReadsNumbersOnly) {
    // Comma and point both count as the decimal sign, but not together, so "1.000,5" is refused;
    // "1e400" is beyond the range of a double. A refused text is no parse error here: the file
    // still loads.
    const std::pair<const char16_t*, double> rows[] = {
        {u"2,5", 2.5}, {u"-1.25", -1.25}, {u"1e+06", 1e6}, {u" 7 ", 7.0},
        // No number: the value stays as a new object has it.
        {u"inf", 0.0}, {u"nan", 0.0}, {u"-inf", 0.0}, {u"1e400", 0.0}, {u"2,5x", 0.0}, {u"1.000,5", 0.0}};
    for (const auto& [text, value] : rows) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        QStringList lines = smallProject();
        // The last line is the "@C" that closes the object, so inserting at size() - 1, index 10,
        // puts ALLV= inside the Lampe block.
        lines.insert(lines.size() - 1, u"ALLV="_s + QString::fromUtf16(text));
        ProjectModel model;
        model.InitGlobalDefs();
        model.setPrompts(&prompts);
        model.ProgramVersion = u"4.1"_s;
        writeAll(path(u"in.SPG"_s), scrambledFile(lines));
        ASSERT_EQ(LoadProjectFile(model, s, path(u"in.SPG"_s)), LoadResult::Loaded);
        const TPSObj* lamp = model.ObjList.find(u"Lampe"_s);
        ASSERT_TRUE(lamp);
        // Exact comparison works because 2.5, -1.25, 1e6, 7 and 0 can be represented in binary
        // without rounding.
        EXPECT_EQ(lamp->AllVal, value);
    }
}

TEST_F(ProjectFileSafety, LoadFileTakesOnlyABareProjectNameBesideTheFile) {
    SetProjectModeFlag(m, true);
    // A value with a folder part or another extension is ignored, and the project keeps the name
    // of the file it was read from, in.SPG. The extension may be in either case, and the name is
    // taken over as written, so haus.spg stays lower case.
    const struct {
        const char* value;
        QString expected;
    } cases[] = {{"Haus.SPG", dir + u"/Haus.SPG"_s},
                 {"haus.spg", dir + u"/haus.spg"_s},
                 {"../etc/Haus.SPG", dir + u"/in.SPG"_s},
                 {"/tmp/Haus.SPG", dir + u"/in.SPG"_s},
                 {"Haus.txt", dir + u"/in.SPG"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        m.ClearProject();
        QStringList lines = smallProject();
        lines << u"@MULTIPROJECTDATA"_s << u"LOADFILE="_s + QLatin1String(c.value);
        EXPECT_EQ(load(scrambledFile(lines)), LoadResult::Loaded);
        EXPECT_EQ(m.ProjectFileName, c.expected);
    }
}

class ProjectSave : public ProjectFileSafety {
protected:
    // Fixed fillers and a fixed clock make two saves of the same project byte-identical, which the
    // file comparisons need. DataDir is set again after FillFullProject, which receives the
    // settings as well, so that it points to the temporary folder. The clock outlives this object,
    // hence the reset in the destructor.
    ProjectSave() : ProjectFileSafety(FixedFillers('a', 'z')) {
        setClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
        FillFullProject(m, s);
        s.DataDir = dir;
    }
    ~ProjectSave() override { setClock({}); }
};

TEST_F(ProjectSave, ThreeSavesLeaveProjectAndTwoBackups) {
    const QString spg = path(u"Haus.SPG"_s);
    QList<QByteArray> versions;
    // Each save moves .SPG to .SPB and .SPB to .SPC: after i = 1 .SPB holds version 0; after i = 2
    // .SPB holds version 1 and .SPC version 0.
    for (int i = 0; i < 3; ++i) {
        m.ObjList.find(u"Lampe"_s)->ObjDescr = u"Version "_s + QString::number(i);
        m.ProjectChanged = true;
        ASSERT_TRUE(SaveProjectFile(m, s, spg, SaveMode::Normal));
        EXPECT_FALSE(m.ProjectChanged);
        versions << readAll(spg);
        EXPECT_EQ(QFileInfo::exists(path(u"Haus.SPB"_s)), i >= 1);
    }
    EXPECT_EQ(readAll(path(u"Haus.SPB"_s)), versions[1]);
    EXPECT_EQ(readAll(path(u"Haus.SPC"_s)), versions[0]);
    // The mask is hexadecimal, in Qt's permission flags: 0x0070 is the group and 0x0007 is others,
    // so the project and both backups are open to the owner alone.
    for (const char* name : {"Haus.SPG", "Haus.SPB", "Haus.SPC"})
        EXPECT_EQ(QFileInfo(path(QLatin1String(name))).permissions() & 0x0077, 0) << name;
    EXPECT_FALSE(QFileInfo::exists(path(u"Act_File.$$$"_s)));
}

// A file read with an error is saved over only when the user says so, and the
// backups stay: .SPB keeps the last good version however often the user saves.
TEST_F(ProjectSave, ADamagedFileIsSavedOverOnlyAfterAQuestionAndKeepsTheBackups) {
    const QString spg = path(u"Haus.SPG"_s);
    for (int i = 0; i < 2; ++i) {
        m.ObjList.find(u"Lampe"_s)->ObjDescr = u"Version "_s + QString::number(i);
        ASSERT_TRUE(SaveProjectFile(m, s, spg, SaveMode::Normal));
    }
    const QByteArray good = readAll(spg), older = readAll(path(u"Haus.SPB"_s));
    // The final CR LF starts at size - 2, so the backward search from size - 3 finds the end of
    // the line before, and + 2 keeps that line end. For "A" CR LF "B" CR LF, 6 bytes, the search
    // starts at 3, finds 1 and keeps 3 bytes. What is cut off is the whole checksum line.
    const QByteArray damaged = good.left(good.lastIndexOf("\r\n", good.size() - 3) + 2);
    writeAll(spg, damaged);
    m.ClearProject();
    prompts.messages.clear();
    ASSERT_EQ(LoadProjectFile(m, s, spg), LoadResult::ChecksumError) << prompts.messages.join(u'|').toStdString();
    ASSERT_EQ(prompts.messages.size(), 1);

    m.ProjectChanged = true;
    prompts.answers = {MessageAnswer::No};
    EXPECT_FALSE(SaveProjectFile(m, s, spg, SaveMode::Normal));
    // Index 0 is the message from the load. value(1) gives an empty string instead of stopping the
    // program if the question was not asked.
    EXPECT_EQ(prompts.messages.value(1), ProjectFileTexts::saveOverDamaged().arg(spg));
    EXPECT_TRUE(m.ProjectChanged);
    EXPECT_EQ(readAll(spg), damaged);

    prompts.answers = {MessageAnswer::Yes};
    // The first save asks and replaces the damaged file without rotating it; the other two do not
    // rotate either, so .SPB still holds version 0.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(SaveProjectFile(m, s, spg, SaveMode::Normal));
    EXPECT_EQ(prompts.messages.size(), 3); // asked once
    EXPECT_EQ(readAll(path(u"Haus.SPB"_s)), older);
    EXPECT_FALSE(QFileInfo::exists(path(u"Haus.SPC"_s)));
    EXPECT_NE(readAll(spg), damaged);

    // Without a backup the damaged file becomes it; another name rotates as ever.
    QFile::remove(path(u"Haus.SPB"_s));
    writeAll(spg, damaged);
    m.ClearProject();
    ASSERT_EQ(LoadProjectFile(m, s, spg), LoadResult::ChecksumError);
    prompts.answers = {MessageAnswer::Yes};
    ASSERT_TRUE(SaveProjectFile(m, s, spg, SaveMode::Normal));
    EXPECT_EQ(readAll(path(u"Haus.SPB"_s)), damaged);
    const QString other = path(u"Kopie.SPG"_s);
    // The first save creates Kopie.SPG and the second moves it to Kopie.SPB, so the held-back
    // rotation belongs to the damaged file's name and not to the model as a whole.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(SaveProjectFile(m, s, other, SaveMode::Normal));
    EXPECT_TRUE(QFileInfo::exists(path(u"Kopie.SPB"_s)));
}

// Only an automatic backup newer than the project file is offered; taken, its
// content is the project under the project file's name, unsaved.
TEST_F(ProjectSave, ANewerAutomaticBackupIsOfferedAndTakenUnderTheProjectName) {
    const QString spg = path(u"Haus.SPG"_s), spa = path(u"Haus.SPA"_s);
    m.ObjList.find(u"Lampe"_s)->ObjDescr = u"gespeichert"_s;
    ASSERT_TRUE(SaveProjectFile(m, s, spg, SaveMode::Normal));
    m.ObjList.find(u"Lampe"_s)->ObjDescr = u"gesichert"_s;
    ASSERT_TRUE(SaveProjectFile(m, s, spg, SaveMode::AutoBackup));
    // Both files are written moments apart, too close for a dependable comparison, so the test
    // sets the backup's modification time itself, 60 seconds before or after now. Qt's setFileTime
    // needs the file to be open.
    const auto stamp = [](const QString& file, int seconds) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime);
    };
    stamp(spa, -60);
    EXPECT_TRUE(NewerAutoBackup(s, spg).isEmpty());
    stamp(spa, 60);
    EXPECT_EQ(NewerAutoBackup(s, spg), spa);
    EXPECT_EQ(NewerAutoBackup(s, u"Haus.SPG"_s), spa); // a bare name is looked up in the data folder

    // The answer No must leave the backup in place, because the second row is offered the same
    // file again. The changed column also gives the expected fromBackup: only content taken from
    // the backup counts as unsaved.
    struct Case { MessageAnswer answer; const char* description; bool changed; } cases[] = {
        {MessageAnswer::No, "gespeichert", false}, {MessageAnswer::Yes, "gesichert", true}};
    for (const Case& c : cases) {
        m.ClearProject();
        prompts.messages.clear();
        prompts.answers = {c.answer};
        const OpenedProject opened = OpenProjectOrNewerBackup(m, s, spg);
        EXPECT_EQ(opened.result, LoadResult::Loaded);
        EXPECT_EQ(opened.fromBackup, c.changed);
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages[0].startsWith(u"Es gibt eine automatische Sicherung "_s + spa));
        EXPECT_EQ(m.ObjList.find(u"Lampe"_s)->ObjDescr, QLatin1String(c.description));
        EXPECT_EQ(m.ProjectFileName, spg);
        EXPECT_EQ(m.ProjectChanged, c.changed);
    }
}

TEST_F(ProjectSave, WorkFileEqualsANormalSaveAndAnAutoBackupGoesToSpa) {
    ASSERT_TRUE(SaveProjectFile(m, s, path(u"Haus.SPG"_s), SaveMode::Normal));
    // WorkFile mode is given the project's name but writes Act_File.$$$ in the data folder, and
    // AutoBackup likewise turns the name into Haus.SPA.
    ASSERT_TRUE(SaveProjectFile(m, s, path(u"Haus.SPG"_s), SaveMode::WorkFile));
    EXPECT_EQ(readAll(path(u"Act_File.$$$"_s)), readAll(path(u"Haus.SPG"_s)));
    ASSERT_TRUE(SaveProjectFile(m, s, path(u"Haus.SPG"_s), SaveMode::AutoBackup));
    EXPECT_EQ(readAll(path(u"Haus.SPA"_s)), readAll(path(u"Haus.SPG"_s)));
}

TEST_F(ProjectSave, FailedSavesReturnFalseAndKeepTheOldFile) {
    const QString spg = path(u"Haus.SPG"_s);
    ASSERT_TRUE(SaveProjectFile(m, s, spg, SaveMode::Normal));
    const QByteArray old = readAll(spg);
    m.ObjList.find(u"Lampe"_s)->ObjDescr = u"neu"_s;

    // A write that hits the file-size limit.
    m.ProjectChanged = true;
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, the write fails
    // with an error that the save has to notice. Only the soft limit is lowered, to 1000 bytes,
    // since a process without privileges could not raise the hard limit again.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and checked after the limit and the handler are restored, so that test
    // output written to a file does not run into the limit itself.
    const bool written = SaveProjectFile(m, s, spg, SaveMode::Normal);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_TRUE(m.ProjectChanged);
    EXPECT_EQ(readAll(spg), old);

    // A final rename that fails: the work file cannot replace a folder of that name.
    QDir(dir).mkpath(u"Garten.SPG/x"_s);
    prompts.messages.clear();
    EXPECT_FALSE(SaveProjectFile(m, s, path(u"Garten.SPG"_s), SaveMode::Normal));
    EXPECT_TRUE(m.ProjectChanged);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith(u"Fehler beim Erstellen der Datei"_s));

    // An empty name and a folder that does not exist.
    EXPECT_FALSE(SaveProjectFile(m, s, u"  "_s, SaveMode::Normal));
    EXPECT_FALSE(SaveProjectFile(m, s, path(u"fehlt/Haus.SPG"_s), SaveMode::Normal));
    EXPECT_TRUE(prompts.messages.last().startsWith(u"Fehlerhafter Verzeichnis- oder Dateiname"_s));
    EXPECT_EQ(readAll(spg), old);
}

TEST_F(ProjectSave, AutosaveSlotsFollowTheRing) {
    m.ProjectFileName = path(u"Haus.SPG"_s);
    auto slotFile = [this](int n) { return path(u"Haus_#"_s + QString::number(n) + u".SPG"_s); };
    auto touch = [&](int n, int minutesAgo) {
        writeAll(slotFile(n), "x");
        QFile f(slotFile(n));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime);
    };
    // ProjectChanged is set first because an unchanged project is not written. It stays set
    // afterwards, as an autosave does not count as saving the project.
    auto autosave = [&] {
        m.ProjectChanged = true;
        AutoSaveNumbered(m, s);
        EXPECT_TRUE(m.ProjectChanged);
        return m.AutoSaveSlot;
    };
    // Back to the real clock, since touch sets its file times from the real time too.
    setClock({});
    m.EinstData.SaveFilesCount = 3;
    // No slots yet: 1, 2, 3, then 1 again.
    EXPECT_EQ(autosave(), 1);
    EXPECT_EQ(autosave(), 2);
    EXPECT_EQ(autosave(), 3);
    EXPECT_EQ(autosave(), 1);
    EXPECT_TRUE(readAll(slotFile(1)).startsWith("@QVX317 - "));
    // A new run with slot 2 missing writes slot 2.
    QFile::remove(slotFile(2));
    // With -1 the next autosave picks its slot from the files it finds: a missing slot if there is
    // one, otherwise the oldest file.
    m.AutoSaveSlot = -1;
    EXPECT_EQ(autosave(), 2);
    // All present, slot 2 the oldest.
    touch(1, 5), touch(2, 50), touch(3, 10);
    m.AutoSaveSlot = -1;
    EXPECT_EQ(autosave(), 2);
    // No slots configured: always slot 1.
    m.EinstData.SaveFilesCount = 0;
    m.AutoSaveSlot = -1;
    EXPECT_EQ(autosave(), 1);
    EXPECT_EQ(autosave(), 1);
    // An unchanged project is not saved.
    QFile::remove(slotFile(1));
    m.ProjectChanged = false;
    AutoSaveNumbered(m, s);
    EXPECT_FALSE(QFileInfo::exists(slotFile(1)));
}

TEST_F(ProjectSave, SaveAsAndOpenDialogs) {
    // Kept apart from the model's own prompts, which were set up to answer OK to all; here the
    // question about overwriting has to be answered with No.
    QueuedPrompts dialogs; // its file answers the file dialogs
    m.ProjectFileName = u"NEU.SPG"_s;
    m.ProjectName = u"NEU"_s;
    dialogs.file = path(u"Haus.SPG"_s);
    EXPECT_TRUE(SaveProjectAs(m, s, dialogs));
    EXPECT_EQ(m.ProjectName, u"Haus"_s);
    // An existing file and the answer No: nothing changes.
    m.ProjectFileName = u"X.SPG"_s;
    EXPECT_FALSE(SaveProjectAs(m, s, dialogs));
    EXPECT_EQ(m.ProjectFileName, u"X.SPG"_s);
    // A save that fails is reported as such.
    dialogs.file = path(u"fehlt/Neu.SPG"_s);
    EXPECT_FALSE(SaveProjectAs(m, s, dialogs));

    dialogs.file = path(u"Haus.SPG"_s);
    m.ProjectChanged = true;
    EXPECT_TRUE(OpenProjectDialog(m, s, dialogs));
    EXPECT_FALSE(m.ProjectChanged);
    dialogs.file.clear();
    EXPECT_FALSE(OpenProjectDialog(m, s, dialogs));

    const QList<FileFilter> filters = OpenProjectFilters();
    // The filters are addressed by position: 0 project files, 1 the two rotated backups, 2 the
    // automatic backup, so a new order in OpenProjectFilters breaks this table. Matching ignores
    // case, and filter 1 takes "HausSPC" without a dot before the ending.
    const struct {
        const char* file;
        int filter;
        bool match;
    } cases[] = {{"Haus.SPG", 0, true}, {"haus.spg", 0, true},   {"Haus.SPB", 1, true}, {"HausSPC", 1, true},
                 {"Haus.spc", 1, true}, {"Haus.SPA", 2, true},   {"Haus.SPG", 1, false}, {"Haus.txt", 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(MatchesFilter(filters[c.filter], QLatin1String(c.file)), c.match) << c.file;
}

} // namespace

} // namespace quintor
