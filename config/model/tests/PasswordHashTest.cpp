// Level and project passwords held as salted hashes; older files' clear ones
// are still accepted, hashed on reading and written hashed from then on.
#include "config/model/PasswordHash.h"

#include "common/LineScramble.h"
#include "common/ScrambledFile.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "testsupport/config/QueuedPrompts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quintor {

namespace {

// The file's lines as plain text (scrambled or not).
std::string Plain(const std::string& bytes) {
    std::vector<std::string> lines = SplitFileLines(bytes);
    // The first line decides whether the file is scrambled. Without a key in it, or without any
    // lines, the bytes go back unchanged.
    const auto key = lines.empty() ? std::nullopt : ScrambleKeyFromHeader(lines.front());
    if (!key) return bytes;
    std::string out;
    for (size_t i = 1; i < lines.size(); ++i) {
        DescrambleLine(*key, lines[i]);
        out += lines[i] + '\n';
    }
    return out;
}

TEST(PasswordHash, ChecksHashedAndOldClearFormsAndNothingAgainstEmpty) {
    const QString hashed = HashProjectPassword(QStringLiteral("Kennwort1"));
    EXPECT_TRUE(IsHashedPassword(hashed));
    EXPECT_FALSE(hashed.contains(QStringLiteral("Kennwort1")));
    EXPECT_NE(hashed, HashProjectPassword(QStringLiteral("Kennwort1"))); // a fresh salt each time
    struct Case {
        const char* entry;
        QString stored;
        bool matches;
    };
    // The comparison is exact: case and a trailing blank count, for hashed and clear forms alike.
    // An empty entry matches nothing, not even an empty stored password, so a missing password
    // cannot be met by typing nothing.
    const Case cases[] = {
        {"Kennwort1", hashed, true},
        {"kennwort1", hashed, false},
        {"Kennwort1 ", hashed, false},
        {"", hashed, false},
        {"alt", QStringLiteral("alt"), true}, // an older file's clear form
        {"Alt", QStringLiteral("alt"), false},
        {"", QString(), false},
        {"x", QString(), false},
        {"$pbkdf2-sha256$0$00$00", QStringLiteral("$pbkdf2-sha256$0$00$00"), true}, // malformed: a clear text
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckPasswordAgainstStored(QString::fromUtf8(c.entry), c.stored), c.matches) << c.entry;
    // Prefix and count look right, but "zz" is not hexadecimal, so the text does not pass as a
    // hash.
    EXPECT_FALSE(IsHashedPassword(QStringLiteral("$pbkdf2-sha256$1000$zz$00")));
    // A stored hash comes back as it is. Hashing it again would leave a value that the real
    // password no longer matches.
    EXPECT_EQ(HashedStoredPassword(hashed), hashed);
    EXPECT_TRUE(HashedStoredPassword(QString()).isEmpty());
}

class OldProject : public ::testing::Test {
protected:
    void SetUp() override { file = dir.filePath(QStringLiteral("Alt.SPG")); }
    // Kept apart from SetUp because a test may need a second model for reading the file back. Both
    // share the same prompts, whose messages are printed when loading fails.
    void prepare(ProjectModel& m) {
        m.setPrompts(&prompts);
        m.InitGlobalDefs();
        m.InitDayList();
    }
    QByteArray read() const {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    QTemporaryDir dir;
    QString file;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
};

TEST_F(OldProject, ClearPasswordsAreReadOnceAndRewrittenHashed) {
    {
        // The block around this closes the file, so its bytes are on disk before LoadProjectFile
        // opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An old file with clear passwords: two level slots filled, with the codes 8 and 64, two
        // left empty, and a project password with blanks around it.
        f.write("plain\r\n@Config\r\nVER=3;Alt;01.01.2020 / 10:00:00;0;4.0 / 180101\r\n@Init\r\nPRPA= projekt1 \r\n"
                "@TYPEDEF\r\n@XTPA=meister\r\n@XTCA=8\r\n@XTPB=stufe\r\n@XTCB=64\r\n@XTPC=\r\n@XTCC=0\r\n"
                "@XTPD=\r\n@XTCD=0\r\n");
    }
    ProjectModel m;
    ProgramSettings s;
    prepare(m);
    ASSERT_EQ(LoadProjectFile(m, s, file), LoadResult::Loaded) << prompts.messages.join(u'|').toStdString();
    EXPECT_TRUE(m.ProjectChanged); // so the hashes get saved
    for (size_t i : {0u, 1u})
        EXPECT_TRUE(IsHashedPassword(m.EinstData.PW[i]));
    // An empty slot stays empty; it must not turn into the hash of an empty text.
    EXPECT_TRUE(m.EinstData.PW[2].isEmpty());
    EXPECT_TRUE(CheckPasswordAgainstStored(QStringLiteral("meister"), m.EinstData.PW[0]));
    EXPECT_TRUE(CheckPasswordAgainstStored(QStringLiteral("projekt1"), m.EinstData.ProjPassw)); // trimmed
    EXPECT_EQ(m.EinstData.PWCode[1], 64);

    ASSERT_TRUE(SaveProjectFile(m, s, file, SaveMode::Normal));
    ProjectModel again;
    prepare(again);
    ASSERT_EQ(LoadProjectFile(again, s, file), LoadResult::Loaded);
    EXPECT_FALSE(again.ProjectChanged); // nothing left to hash
    // Each hashing takes a new salt, so an equal string shows that the stored hash was carried
    // through saving and loading and not made anew.
    EXPECT_EQ(again.EinstData.PW[0], m.EinstData.PW[0]);
    EXPECT_TRUE(CheckPasswordAgainstStored(QStringLiteral("stufe"), again.EinstData.PW[1]));
    // No clear password in the saved bytes, scrambled or not.
    const std::string saved = Plain(read().toStdString());
    EXPECT_NE(saved.find("@XTPA=$pbkdf2-sha256$"), std::string::npos) << saved;
    EXPECT_NE(saved.find("PRPA=$pbkdf2-sha256$"), std::string::npos) << saved;
    for (const char* secret : {"meister", "stufe", "projekt1"})
        EXPECT_EQ(saved.find(secret), std::string::npos) << secret;
}

TEST_F(OldProject, AClearPasswordLeftInTheModelIsWrittenHashed) {
    ProjectModel m;
    ProgramSettings s;
    prepare(m);
    // Sets the passwords directly, past the reader that would have hashed them, so the writer
    // itself has to do it.
    m.EinstData.PW[0] = QStringLiteral("klartext");
    m.EinstData.ProjPassw = QStringLiteral("offen123");
    // Descrambled before the search: in scrambled bytes the clear text would be missing in any
    // case and the checks would prove nothing.
    const std::string bytes = Plain(ProjectFileBytes(m, s, QStringLiteral("X")));
    EXPECT_EQ(bytes.find("klartext"), std::string::npos);
    EXPECT_EQ(bytes.find("offen123"), std::string::npos);
    EXPECT_NE(bytes.find("$pbkdf2-sha256$"), std::string::npos);
}

} // namespace

} // namespace quintor
