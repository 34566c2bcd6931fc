/*
 * Saves a filled model to the defaults file of a temporary folder, reads the scrambled text back
 * through the separate qvxtool program and loads it into a second model, so that writer and reader
 * are checked apart from each other. Other tests write a plain file by hand and load it, make a
 * save fail, or look at the saved file's permissions. The helpers take the path from
 * DefaultsFilePath with the test's own model and folder, so a file must have been saved or written
 * before its bytes are compared.
 */
#include "config/model/DefaultsFile.h"

#include "testsupport/config/QueuedPrompts.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quintor {

namespace {

// The prompts answer every question with OK and collect the messages. The constructor body runs
// once all members exist, and the destructor body detaches the prompts before they are destroyed,
// which happens before the model goes because they are declared after it.
struct DefaultsFileTest : ::testing::Test {
    DefaultsFileTest() { model.setPrompts(&prompts); }
    ~DefaultsFileTest() override { model.setPrompts(nullptr); }

    // A missing file and an empty one both give an empty array.
    QByteArray fileBytes() {
        QFile file(DefaultsFilePath(model, dir.path()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The file is truncated, and closed on return, so a load right after the call sees all of it.
    // ASSERT_TRUE leaves just this helper; the calling test goes on.
    void writePlain(const QByteArray& text) {
        QFile file(DefaultsFilePath(model, dir.path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Waits up to 30 seconds (the argument is in milliseconds). The exit code is not looked at: a
    // tool that fails shows up as output that lacks the expected lines.
    QByteArray descrambled() {
        QProcess tool;
        tool.start(QStringLiteral(HA_BIN_DIR "/qvxtool"),
                   {QStringLiteral("descramble"), DefaultsFilePath(model, dir.path())});
        EXPECT_TRUE(tool.waitForFinished(30000));
        return tool.readAllStandardOutput();
    }

    ProjectModel model;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    QTemporaryDir dir;
};

} // namespace

TEST_F(DefaultsFileTest, SavesScrambledWithNewKeysAndReadsBack) {
    // Tor is user-defined and Licht built-in. The saved text goes from the Tor lines straight to
    // @Defaults, so built-in types stay out of the file.
    model.TypDefList.add(QStringLiteral("Tor"),
                         new TStrObj(QStringLiteral("Tor;1Z:zu;1V:B0;2Z:auf;2V:B1"), ArtUserDefined));
    model.TypDefList.add(QStringLiteral("Licht"), new TStrObj(QStringLiteral("Licht;1Z:aus"), ArtBuiltIn));
    model.TypPictList.add(QStringLiteral("Tor"),
                          new TStrObj(QStringLiteral("Tor;1B:RUP_Door_1;OZ:1"), ArtUserDefined));
    ElementKindDefault& gauge = *model.ElementKindDefaults.of(u'G');
    // Written as GAUGEP=65280;2;3;4;5;-1;300;50;0;16776960;-1: 0x00FF00 is 65280, true is -1,
    // clAqua is 16776960. The height 50 is the model's own default, as the test does not set it.
    gauge.Panel = TPanelInfo{0x00FF00, 2, 3, 4, 5, true};
    gauge.Width = 300;
    gauge.NoValue = true;
    gauge.BarColor = clAqua;
    // The umlaut checks the character set: the file holds it as the single Windows-1252 byte C4,
    // not as two UTF-8 bytes.
    gauge.FontVal = TFontInfo{QString::fromUtf8("Schrift Ä"), 12, clRed, 5};
    // 0x123456 is 1193046 in the BUTTP line, where the colour comes third, after width and height.
    model.ElementKindDefaults.of(u'B')->Panel.Color = 0x123456;
    auto* hif = new THdwInterface;
    hif->Name = QStringLiteral("Zentrale");
    hif->IType = 12;
    hif->IPAdr = QStringLiteral("127.0.0.1");
    hif->IPPort = 2001;
    model.HdwInterfList.add(hif->Name, hif);
    // This gateway's list key FHZ1 differs from its description. The FHZ line starts with the key,
    // so both must come back.
    auto* fhz = new THdwInterface;
    fhz->Descr = QStringLiteral("Funk Keller");
    fhz->IPAdr = QStringLiteral("127.0.0.2");
    fhz->SerNo = QStringLiteral("S-77");
    model.FHZInterfList.add(QStringLiteral("FHZ1"), fhz);

    ASSERT_TRUE(SaveDefaultsFile(model, dir.path()));
    const QByteArray first = fileBytes();
    const QByteArray firstPlain = descrambled();
    // The model is unchanged between the two saves. Different bytes with equal descrambled text
    // show that the second save took another key and not other content.
    ASSERT_TRUE(SaveDefaultsFile(model, dir.path()));
    EXPECT_NE(fileBytes(), first);
    EXPECT_EQ(descrambled(), firstPlain);
    EXPECT_TRUE(first.startsWith("@QVX317 - "));
    EXPECT_TRUE(firstPlain.startsWith(
        "@TypDefs\nTypDef=Tor;1Z:zu;1V:B0;2Z:auf;2V:B1\nTypDefB=Tor;1B:RUP_Door_1;OZ:1\n@Defaults\n"))
        << firstPlain.constData();
    EXPECT_TRUE(firstPlain.contains("\nGAUGEP=65280;2;3;4;5;-1;300;50;0;16776960;-1\n"));
    EXPECT_TRUE(firstPlain.contains("\nGAUPVF=Schrift \xC4;12;255;5\n"));
    // Running on into @HIFList also pins BUTTF as the last line of the defaults section.
    EXPECT_TRUE(firstPlain.contains("\nBUTTP=120;40;1193046\nBUTTF=MS Sans Serif;8;0;1\n@HIFList\n"));
    EXPECT_TRUE(firstPlain.endsWith("@FHZ2000\nFHZ=FHZ1;0;Funk Keller;127.0.0.2;0;0;;S-77\n"));

    ProjectModel back;
    LoadDefaultsFile(back, dir.path());
    // A fresh model that gets just Tor back confirms that Licht was not stored.
    EXPECT_EQ(back.TypDefList.texts(), QStringList{QStringLiteral("Tor")});
    EXPECT_EQ(back.TypPictList.object(0)->s, QStringLiteral("Tor;1B:RUP_Door_1;OZ:1"));
    // The TypDefB line carries no Art value; the reader itself marks what it loads as
    // user-defined.
    EXPECT_EQ(back.TypPictList.object(0)->Art, ArtUserDefined);
    const ElementKindDefault& g = *back.ElementKindDefaults.of(u'G');
    EXPECT_EQ(g.Panel.BevelOuterIdx, 3);
    EXPECT_TRUE(g.Panel.Border);
    EXPECT_EQ(g.Width, 300);
    EXPECT_TRUE(g.NoValue);
    EXPECT_EQ(g.BarColor, clAqua);
    EXPECT_EQ(g.FontVal.Name, QString::fromUtf8("Schrift Ä"));
    EXPECT_EQ(g.FontVal.StyleByte, 5);
    EXPECT_EQ(back.ElementKindDefaults.of(u'B')->Panel.Color, 0x123456);
    ASSERT_EQ(back.HdwInterfList.count(), 1);
    EXPECT_EQ(back.HdwInterfList.object(0)->IPPort, 2001);
    EXPECT_EQ(back.HdwInterfList.object(0)->IType, 12);
    ASSERT_EQ(back.FHZInterfList.count(), 1);
    EXPECT_EQ(back.FHZInterfList.text(0), QStringLiteral("FHZ1"));
    EXPECT_EQ(back.FHZInterfList.object(0)->Descr, QStringLiteral("Funk Keller"));
    EXPECT_EQ(back.FHZInterfList.object(0)->IPAdr, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(back.FHZInterfList.object(0)->SerNo, QStringLiteral("S-77"));
}

TEST_F(DefaultsFileTest, ReadsPlainFilesWithReadingDefaults) {
    model.TypDefList.add(QStringLiteral("Licht"), new TStrObj(QStringLiteral("Licht;1Z:aus"), ArtBuiltIn));
    // Without the scramble header the lines are read as plain text, here with CRLF ends.
    // "@Defaultsxyz" still opens the defaults section, as the GAUGEP line below it takes effect.
    writePlain("OBJPP=1;1\r\n" // line 1 of a plain file: no section open yet
               "@TypDefs\r\n"
               "TypDef=Licht;1Z:x\r\n" // already defined: ignored
               "TypDef=Neu;1Z:a\r\n"
               "TypDef=Neu;1Z:b\r\n"
               "@Defaultsxyz\r\n"
               "BUTTP=5;5\r\n"
               "GAUGEP=255;2\r\n"
               "TRAP=1;0;0;0;0;True;100;30;-1;x;FALSE;7\r\n"
               "OUTPHF=;12\r\n"
               "UNKNOWN=1\r\n"
               "@Other\r\n"
               "DIMPP=1\r\n"
               "@HIFList\r\n"
               "HIF=A\r\n");
    LoadDefaultsFile(model, dir.path());
    EXPECT_EQ(model.ElementKindDefaults.of(u'Q')->Panel.Color, clBtnFace); // untouched
    EXPECT_EQ(model.TypDefList.object(0)->s, QStringLiteral("Licht;1Z:aus"));
    // The first definition of a name wins, against the model's own list and within the file: Licht
    // keeps its old text and the second Neu is dropped.
    ASSERT_EQ(model.TypDefList.count(), 2);
    EXPECT_EQ(model.TypDefList.object(1)->s, QStringLiteral("Neu;1Z:a"));

    const ElementKindDefault& button = *model.ElementKindDefaults.of(u'B');
    // BUTTP=5;5 has two of the three values a saved line has, and the button keeps its size of 120
    // by 40 instead of taking 5 by 5.
    EXPECT_EQ(button.Width, 120);
    EXPECT_EQ(button.Height, 40);
    EXPECT_EQ(button.Panel.Color, clBtnFace);

    const ElementKindDefault& gauge = *model.ElementKindDefaults.of(u'G');
    EXPECT_EQ(gauge.Panel.Color, 255);
    EXPECT_EQ(gauge.Panel.BevelInnerIdx, 2);
    EXPECT_EQ(gauge.Panel.BevelWidth, 0); // reading default, not the built-in 1
    EXPECT_EQ(gauge.Width, 250);
    // A cut GAUGEP line is accepted, unlike BUTTP. The values it lacks come from the reader:
    // height 60 here, although a model's own default is 50.
    EXPECT_EQ(gauge.Height, 60);
    EXPECT_EQ(gauge.BarColor, clBtnFace);
    EXPECT_FALSE(gauge.NoHeadline);

    // "True", -1 and 7 all count as true and "FALSE" as false, so a flag may be a word or a
    // number.
    const ElementKindDefault& slider = *model.ElementKindDefaults.of(u'R');
    EXPECT_TRUE(slider.Panel.Border);
    EXPECT_TRUE(slider.NoHeadline);
    EXPECT_EQ(slider.BarColor, clBtnFace); // "x" does not parse
    EXPECT_FALSE(slider.NoValue);
    EXPECT_TRUE(slider.Stretch);

    const ElementKindDefault& output = *model.ElementKindDefaults.of(u'P');
    // An empty name is taken as it stands and not replaced by a default font; the missing colour
    // reads as 0.
    EXPECT_EQ(output.FontHead.Name, QString());
    EXPECT_EQ(output.FontHead.Size, 12);
    EXPECT_EQ(output.FontHead.Color, 0);
    EXPECT_EQ(output.Width, 220);

    ASSERT_EQ(model.HdwInterfList.count(), 1);
    // HIF=A gives just the name, so type, port and system number are the reader's defaults.
    EXPECT_EQ(model.HdwInterfList.object(0)->IType, 10);
    EXPECT_EQ(model.HdwInterfList.object(0)->IPPort, 2110);
    EXPECT_EQ(model.HdwInterfList.object(0)->SysID, 6000);
}

TEST_F(DefaultsFileTest, AFailedSaveKeepsTheOldFile) {
    // Plain text as the old content: a save that got through would replace it with a scrambled
    // file, so the byte comparison cannot pass by chance.
    writePlain("@Defaults\nBUTTP=200;50\n");
    const QByteArray old = fileBytes();
    // The lambdas capture nothing and so convert to plain function pointers. A prepare that
    // returns false skips its way, and undo is not called.
    struct Way {
        const char* what;
        bool (*prepare)(const QString& dir);
        void (*undo)(const QString& dir);
    } ways[] = {
        {"read-only folder",
         [](const QString& d) {
             // Mode 0555 bars new files in the folder while the old file itself stays writable, so
             // a save that overwrote it in place would succeed here and fail the test.
             return ::geteuid() != 0 && ::chmod(QFile::encodeName(d).constData(), 0555) == 0;
         },
         [](const QString& d) { ::chmod(QFile::encodeName(d).constData(), 0755); }},
        {"full disk",
         [](const QString&) {
             // By default SIGXFSZ ends the process when a write passes the file size limit.
             // Ignored, the write fails with an error the save can report.
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit limit{};
             ::getrlimit(RLIMIT_FSIZE, &limit);
             // Lowers just the soft limit, to 16 bytes. The hard limit stays, so undo can raise
             // the soft one again without privileges.
             limit.rlim_cur = 16;
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         [](const QString&) {
             rlimit limit{};
             ::getrlimit(RLIMIT_FSIZE, &limit);
             limit.rlim_cur = limit.rlim_max;
             ::setrlimit(RLIMIT_FSIZE, &limit);
         }},
    };
    for (const Way& way : ways) {
        if (!way.prepare(dir.path())) continue; // root writes into read-only folders
        prompts.messages.clear();
        const bool saved = SaveDefaultsFile(model, dir.path());
        // Undone before the checks: a failed ASSERT returns at once, the temporary folder must be
        // removable, and the size limit holds for every file the process writes.
        way.undo(dir.path());
        EXPECT_FALSE(saved) << way.what;
        // ASSERT, because the next check indexes the first message.
        ASSERT_EQ(prompts.messages.size(), 1) << way.what;
        EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("Fehler beim Schreiben der Datei ") +
                                                   DefaultsFilePath(model, dir.path())));
        EXPECT_EQ(fileBytes(), old) << way.what;
    }
}

namespace {

// The gateway list carries the Hue bridge key: the file is owner-only.
TEST_F(DefaultsFileTest, IsWrittenOwnerOnlyWithTheGatewayKey) {
    auto* hue = new THdwInterface;
    hue->IType = 500;
    hue->SysID = 5000;
    hue->IPAdr = QStringLiteral("127.0.0.1");
    hue->HdwAddr = QStringLiteral("3kDq8Fz1RJmW2vX9cYtLpA7sNbE5uGhK0oQiTeVw");
    model.HdwInterfList.add(QStringLiteral("Hue"), hue);
    ASSERT_TRUE(SaveDefaultsFile(model, dir.path()));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(DefaultsFilePath(model, dir.path())).constData(), &info), 0);
    // The mask drops the file type bits. An ordinary create gives 0666 less the umask, commonly
    // 0644, so 0600 has to be asked for by the save.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ProjectModel loaded;
    loaded.ProductFileBase = model.ProductFileBase;
    LoadDefaultsFile(loaded, dir.path());
    ASSERT_EQ(loaded.HdwInterfList.count(), 1);
    EXPECT_EQ(loaded.HdwInterfList.object(0)->HdwAddr, hue->HdwAddr);
}

} // namespace

} // namespace quintor
