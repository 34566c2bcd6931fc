/*
 * Checks that the reader takes back what the project file writer produces, down to the byte, with
 * a fixed clock and fixed header fillers. The usual path is to fill a model, save it into a
 * temporary folder, load the file into a second model and compare fields or descrambled text.
 * Further tests cover settings that belong to the machine or to the project, the observer that is
 * called during a load, the external qvxtool and the case of file names. Second models go through
 * prepare before they load.
 */
#include "config/model/ProjectMode.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/SettingsDefaults.h"

#include "testsupport/config/QueuedPrompts.h"
#include "testsupport/config/FixedHeaderFillers.h"
#include "FileBytes.h"
#include "ProjectFixture.h"
#include "common/LineScramble.h"
#include "common/ScrambledFile.h"
#include "common/qt/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace quintor {

namespace {

class ProjectFile : public ::testing::Test {
protected:
    ProjectFile() {
        setClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
        // dir is still empty when prepare runs here, so DataDir is set once more after the
        // temporary path is known. Later calls of prepare from the tests get the full path.
        prepare(m, s);
        dir = tmp.path();
        s.DataDir = dir;
    }
    ~ProjectFile() override {
        // The clock set in the constructor is not part of the fixture object, so it has to be
        // reset for the tests that follow.
        setClock({});
    }
    void prepare(ProjectModel& model, ProgramSettings& settings) {
        model.InitGlobalDefs();
        model.setPrompts(&prompts);
        model.ProgramVersion = u"4.1"_s;
        settings.DataDir = dir;
    }
    QString path(const QString& name) const { return dir + u'/' + name; }

    QTemporaryDir tmp;
    QString dir;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    // The fillers show up in the first line of the file as "a]z". With the random default, two
    // saves of one project could differ in their first line.
    ProjectModel m{FixedFillers('a', 'z')};
    ProgramSettings s;
};

TEST_F(ProjectFile, FullProjectSavesLoadsAndSavesToTheSameBytes) {
    FillFullProject(m, s);
    SetProjectModeFlag(m, true);
    m.ProjectFileName = path(u"Haus.SPG"_s);
    ASSERT_TRUE(SaveProjectFile(m, s, m.ProjectFileName, SaveMode::Normal));
    const QByteArray first = readAll(path(u"Haus.SPG"_s));
    EXPECT_TRUE(first.startsWith("@QVX317 - a]z\r\n"));
    EXPECT_EQ(QFileInfo(path(u"Haus.SPG"_s)).permissions() & 0x0077, 0); // group and others: nothing

    const QString golden = QStringLiteral(HA_SOURCE_DIR "/config/model/tests/data/full-project.txt");
    // With HA_UPDATE_GOLDEN set, the golden file is rewritten from the current output before the
    // comparison, so such a run says nothing about whether the text is right.
    if (qEnvironmentVariableIsSet("HA_UPDATE_GOLDEN")) writeAll(golden, QByteArray::fromStdString(descrambled(first)));
    EXPECT_EQ(descrambled(first), readAll(golden).toStdString());

    ProjectModel again{FixedFillers('a', 'z')};
    ProgramSettings s2;
    prepare(again, s2);
    SetProjectModeFlag(again, true);
    again.TypDefList.add(u"Licht"_s, new TStrObj(u"Licht;1Z:aus;1V:B0;2Z:an;2V:B1"_s, ArtBuiltIn));
    // Machine settings the file does not carry back.
    again.EinstData.RequestLimitStart = 7;
    again.EinstData.NoHdwRequest = true;
    again.ProjectData.UseSQLiteHist = true;
    again.ProjectData.SQLiteIPAddr = u"10.0.0.2"_s;
    EXPECT_EQ(LoadProjectFile(again, s2, path(u"Haus.SPG"_s)), LoadResult::Loaded);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_EQ(again.ProjectFileName, path(u"Haus.SPG"_s));

    const TPSObj* lamp = again.ObjList.find(u"Lampe"_s);
    ASSERT_TRUE(lamp && lamp->DeviceP);
    // 3000000000 is above the signed 32-bit maximum of 2147483647, as is the module's 4000000000;
    // reading them as signed 32-bit numbers would lose both.
    EXPECT_EQ(lamp->DeviceP->DevID, 3000000000u);
    EXPECT_EQ(lamp->DeviceP->DevCode, 42);
    EXPECT_EQ(lamp->DeviceP->IPAddr, u"10.1.1.2"_s);
    EXPECT_EQ(again.ModulList.object(0)->ModID, 4000000000u);
    EXPECT_EQ(again.UserList.object(0)->Passw, u"pässwort"_s);
    EXPECT_FALSE(again.ObjList.find(u"Uhr"_s)->Used);
    EXPECT_EQ(again.ObjList.find(u"Temperatur"_s)->Format, 2);

    // The second save is made in memory from the loaded model and must equal the first file,
    // header and checksum included. A written field that the reader drops shows up here even if no
    // check above names it.
    EXPECT_EQ(ProjectFileBytes(again, s2, u"Haus"_s), first.toStdString());
}

// A device's extra information is written in upper case as the engine reads it:
// umlauts become capitals, ß and µ stay, and no character turns into '?'.
TEST_F(ProjectFile, ExtraInformationIsUpperCasedWithTheGermanMapping) {
    FillFullProject(m, s);
    m.ObjList.find(u"Lampe"_s)->DeviceP->ZInfo = u"Zähler 5µs Straße"_s;
    m.ProjectFileName = path(u"Haus.SPG"_s);
    ASSERT_TRUE(SaveProjectFile(m, s, m.ProjectFileName, SaveMode::Normal));
    const std::string text = descrambled(readAll(m.ProjectFileName));
    // The search text is cp1252: C4 is Ä, B5 is µ and DF is ß. The literal is split after DF
    // because a hex escape takes in the hex digits that follow, and the E would become part of it.
    EXPECT_NE(text.find("\nEI=Z\xC4HLER 5\xB5S STRA\xDF" "E\n"), std::string::npos);
}

// The block leaves out port 25: read on a machine whose settings hold another port
// (the fresh default 465), the project's mail port is still 25.
TEST_F(ProjectFile, AMultiProjectBlockWithoutAPortLineMeansPort25) {
    FillFullProject(m, s);
    SetProjectModeFlag(m, true);
    m.MailData.SMTPServerPort = 25;
    m.MailData.SSLIdx = 0;
    ASSERT_TRUE(SaveProjectFile(m, s, path(u"Haus.SPG"_s), SaveMode::Normal));
    EXPECT_FALSE(descrambled(readAll(path(u"Haus.SPG"_s))).find("SMTPPort=") != std::string::npos);
    ProjectModel again{FixedFillers('a', 'z')};
    ProgramSettings s2;
    prepare(again, s2);
    SetProjectModeFlag(again, true);
    // Set to a port other than 25 first, so the 25 found afterwards can come only from the load.
    again.MailData.SMTPServerPort = kDefaultSmtpPort;
    ASSERT_EQ(LoadProjectFile(again, s2, path(u"Haus.SPG"_s)), LoadResult::Loaded);
    EXPECT_EQ(again.MailData.SMTPServerPort, 25);
    EXPECT_EQ(again.MailData.SSLIdx, 0);
}

// Multi-project mode: a project without gateways, opened and saved in a program whose
// lists hold another project's gateways and whose mail account is another, keeps its
// own (no gateway, its mail port, encryption and login flag), byte for byte. Without
// multi-project mode the gateways and the mail account are the installation's and go
// into every project saved.
TEST_F(ProjectFile, AProjectKeepsItsOwnGatewaysAndMailInMultiProjectMode) {
    // Plays the other project: two gateways, and mail values that each differ from the saved
    // project's (465 against 0, 1 against 0, true against false), so a leftover is visible.
    const auto gateways = [](ProjectModel& model) {
        for (const char* name : {"CCU-Nachbar", "Eno-Nachbar"}) {
            auto* hif = new THdwInterface;
            hif->Name = QString::fromLatin1(name);
            hif->IType = 10;
            hif->IPAdr = u"127.0.0.9"_s;
            hif->IPPort = 2001;
            hif->SysID = 6000;
            model.HdwInterfList.add(hif->Name, hif);
        }
        model.MailData.SMTPServerPort = 465;
        model.MailData.SSLIdx = 1;
        model.MailData.Authenticate = true;
    };
    for (const bool multi : {true, false}) {
        SCOPED_TRACE(multi ? "multi-project mode" : "one project");
        ProjectModel own{FixedFillers('a', 'z')};
        ProgramSettings s1;
        prepare(own, s1);
        SetProjectModeFlag(own, multi);
        own.MailData.SMTPServerPort = 0;
        own.MailData.SSLIdx = 0;
        own.MailData.Authenticate = false;
        own.ProjectFileName = path(u"Eigen.SPG"_s);
        ASSERT_TRUE(SaveProjectFile(own, s1, own.ProjectFileName, SaveMode::Normal));
        const std::string first = descrambled(readAll(path(u"Eigen.SPG"_s)));
        ASSERT_EQ(first.find("HIF="), std::string::npos);

        ProjectModel other{FixedFillers('a', 'z')};
        ProgramSettings s2;
        prepare(other, s2);
        SetProjectModeFlag(other, multi);
        // The foreign gateways are in place before the load. In multi-project mode the load has to
        // empty the list although the file has no HIF= line to replace them with.
        gateways(other);
        ASSERT_EQ(LoadProjectFile(other, s2, path(u"Eigen.SPG"_s)), LoadResult::Loaded);
        const std::string again = descrambled(QByteArray::fromStdString(ProjectFileBytes(other, s2, u"Eigen"_s)));
        if (multi) {
            EXPECT_EQ(other.HdwInterfList.count(), 0);
            EXPECT_EQ(other.MailData.SMTPServerPort, 0);
            EXPECT_EQ(again, first);
        } else {
            EXPECT_EQ(other.HdwInterfList.count(), 2);
            EXPECT_NE(again.find("HIF=0;CCU-Nachbar"), std::string::npos);
            EXPECT_NE(again.find("SMP=465"), std::string::npos);
        }
    }
}

TEST_F(ProjectFile, ObserverSeesEveryLineWithSectionAndObject) {
    FillFullProject(m, s);
    ASSERT_TRUE(SaveProjectFile(m, s, path(u"Haus.SPG"_s), SaveMode::Normal));
    ProjectModel other;
    ProgramSettings s2;
    prepare(other, s2);
    int lines = 0;
    QStringList macroOwners;
    LoadOptions options;
    options.observer = [&](const ProjectLine& l) {
        EXPECT_EQ(l.number, ++lines + 1);
        if (l.text.startsWith(u"*P="_s) && l.section == ProjectSection::Object && l.object)
            macroOwners << l.object->ObjNam;
    };
    EXPECT_EQ(LoadProjectFile(other, s2, path(u"Haus.SPG"_s), options), LoadResult::Loaded);
    // Lines end in CR LF, so this counts them; less the header, the count must equal the observer
    // calls, which therefore include the checksum line.
    const int fileLines = static_cast<int>(readAll(path(u"Haus.SPG"_s)).count("\r\n"));
    EXPECT_EQ(lines, fileLines - 1);
    EXPECT_EQ(macroOwners, QStringList(3, u"Lampe"_s));
}

// The tool's view of the writer's output: descramble gives the golden text,
// check finds the checksum and build, resave goes through the model.
TEST_F(ProjectFile, QvxToolDescramblesChecksAndResaves) {
    const QString tool = QStringLiteral(HA_BIN_DIR "/qvxtool");
    if (!QFileInfo::exists(tool)) GTEST_SKIP() << "qvxtool not built";
    // Gives the exit code, or -1 when the tool crashed, so that a crash cannot pass for one of the
    // expected codes 0 and 1.
    auto run = [&tool](const QStringList& args, QByteArray* out = nullptr) {
        QProcess p;
        p.start(tool, args);
        p.waitForFinished(60000);
        if (out) *out = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    FillFullProject(m, s);
    SetProjectModeFlag(m, true);
    m.ProjectFileName = path(u"Haus.SPG"_s);
    ASSERT_TRUE(SaveProjectFile(m, s, m.ProjectFileName, SaveMode::Normal));
    QByteArray out;
    EXPECT_EQ(run({u"descramble"_s, path(u"Haus.SPG"_s)}, &out), 0);
    EXPECT_EQ(out, readAll(QStringLiteral(HA_SOURCE_DIR "/config/model/tests/data/full-project.txt")));
    // Into a file: the plain lines hold the mail and app passwords, so owner-only.
    EXPECT_EQ(run({u"descramble"_s, path(u"Haus.SPG"_s), path(u"Haus.txt"_s)}), 0);
    EXPECT_EQ(readAll(path(u"Haus.txt"_s)), out);
    EXPECT_EQ(QFileInfo(path(u"Haus.txt"_s)).permissions() & 0x0077, 0); // group and others: nothing
    EXPECT_EQ(run({u"check"_s, path(u"Haus.SPG"_s)}, &out), 0);
    EXPECT_TRUE(out.contains("build 201204")) << out.toStdString();
    EXPECT_TRUE(out.contains("checksum ok")) << out.toStdString();

    QByteArray flipped = readAll(path(u"Haus.SPG"_s));
    // XOR with 1 changes a single bit, so the byte is sure to differ while the file keeps its
    // length.
    flipped[200] = static_cast<char>(flipped[200] ^ 1);
    writeAll(path(u"Flip.SPG"_s), flipped);
    EXPECT_EQ(run({u"check"_s, path(u"Flip.SPG"_s)}, &out), 1);
    EXPECT_TRUE(out.contains("checksum wrong")) << out.toStdString();

    EXPECT_EQ(run({u"resave"_s, path(u"Haus.SPG"_s), path(u"Neu.SPG"_s)}), 0);
    EXPECT_EQ(run({u"check"_s, path(u"Neu.SPG"_s)}), 0);
    ProjectModel other;
    ProgramSettings s2;
    prepare(other, s2);
    EXPECT_EQ(LoadProjectFile(other, s2, path(u"Neu.SPG"_s)), LoadResult::Loaded);
    EXPECT_EQ(other.ObjList.count(), m.ObjList.count());
    EXPECT_TRUE(other.ObjList.find(u"Lampe"_s)->DeviceP);
}

} // namespace

TEST_F(ProjectFile, SaveKeepsTheNameAsChosenWithItsCaseAndItsBackups) {
    FillFullProject(m, s);
    for (const QString& name : {u"haus.spg"_s, u"Keller.Spg"_s}) {
        const QString base = name.left(name.size() - 4);
        QList<QByteArray> versions;
        for (int i = 0; i < 3; ++i) {
            m.ObjList.find(u"Lampe"_s)->ObjDescr = u"Version "_s + QString::number(i);
            ASSERT_TRUE(SaveProjectFile(m, s, path(name), SaveMode::Normal));
            versions << readAll(path(name));
        }
        // QDir matches name filters without regard to case unless told otherwise, so the list also
        // shows a file that differs from the chosen name only in case; contains then compares
        // exactly.
        const QStringList spg = QDir(dir).entryList({base + u".*"_s}, QDir::Files);
        EXPECT_TRUE(spg.contains(name)) << spg.join(u' ').toStdString();
        EXPECT_FALSE(spg.contains(base + u".SPG"_s)) << spg.join(u' ').toStdString();
        // Every save keeps the two before it, whatever the case of the name.
        EXPECT_EQ(readAll(path(base + u".SPB"_s)), versions[1]) << name.toStdString();
        EXPECT_EQ(readAll(path(base + u".SPC"_s)), versions[0]) << name.toStdString();
        EXPECT_EQ(readAll(path(name)), versions[2]) << name.toStdString();
    }
}

} // namespace quintor
