// DravixHist export: CSV fields, dates, and the program run on a database.

#include "engine/hist/HistExport.h"
#include "testsupport/hist/HistProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Expected ahead of the rows in each comparison, so the cases list data lines alone. An export
// that finds nothing still prints this line: the case with the name Nobody expects it and no rows.
const std::string kCsvHeader = "local_time,utc_time,name,variable,kind,value,number,text,source\n";

// Export options and the rows they must print after the header.
struct ExportCase {
    // Without the folder, which ExpectExports adds as the last argument.
    std::vector<std::string> options;
    std::string rows;
};

// Runs RunHistExport in this process once per case and compares its whole output, byte for byte,
// with the header and the case's rows. The status must be 0 even when no row matches.
void ExpectExports(const fs::path& folder, const std::vector<ExportCase>& cases) {
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(folder.string());
        std::ostringstream out, err;
        EXPECT_EQ(RunHistExport(args, out, err), 0) << err.str();
        // The options name the failing case in the message, as the loop goes on after a mismatch.
        std::string shown;
        for (const auto& option : c.options)
            shown += option + ' ';
        EXPECT_EQ(out.str(), kCsvHeader + c.rows) << shown;
    }
}

// A field is put in quotes when it holds a comma, a quote, a line feed or a carriage return, or
// when it begins or ends with a blank; a quote inside is doubled. A semicolon or an umlaut alone
// does not call for quotes.
TEST(HistExport, CsvFieldsAreQuotedWhereASpreadsheetNeedsIt) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"21,5", "\"21,5\""},
        {"Ein", "Ein"},
        {"sagt \"hallo\"", "\"sagt \"\"hallo\"\"\""},
        {"zwei\nZeilen", "\"zwei\nZeilen\""},
        {"cr\rhere", "\"cr\rhere\""},
        {" blank", "\" blank\""},
        {"blank ", "\"blank \""},
        {"K\xC3\xBC"
         "che;x",
         "K\xC3\xBC"
         "che;x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.in), c.out) << c.in;
}

TEST(HistExport, DatesAndTimes) {
    // Local seconds count the wall clock as if it were UTC, so this number is midnight of the 15th
    // whatever the zone.
    const std::int64_t day = 1700006400; // 2023-11-15T00:00:00 (local seconds)
    EXPECT_EQ(IsoLocalTime(day), "2023-11-15T00:00:00");
    // A date alone means its first second or, with endOfDay, its last: 1700006400 + 86399 is
    // 23:59:59. A time that is given is taken as it stands, so endOfDay changes nothing for
    // 08:30:15. Seconds may be left out, minutes may not. 2023-02-29 is refused because 2023 is no
    // leap year.
    const struct {
        const char* text;
        bool endOfDay;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"2023-11-15", false, day},
        {"2023-11-15", true, day + 86399},
        {"2023-11-15T08:30", false, day + 8 * 3600 + 30 * 60},
        {"2023-11-15 08:30:15", true, day + 8 * 3600 + 30 * 60 + 15},
        {"2023-02-29", false, std::nullopt},
        {"2023-13-01", false, std::nullopt},
        {"2023-11-15T25:00", false, std::nullopt},
        {"15.11.2023", false, std::nullopt},
        {"2023-11-15T08", false, std::nullopt},
        {"2023-11-15T08:30:1", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHistDate(c.text, c.endOfDay), c.expected) << c.text;
}

TEST(HistExport, TheProgramPrintsTheChosenRowsOldestFirst) {
    EngineTest::TempFolder folder;
    histtest::HistProcess hist;
    ASSERT_TRUE(hist.start(folder.path()));
    ASSERT_TRUE(hist.open(folder.path().string()));
    const std::int64_t day = 1700006400;
    // The four rows lie around the bounds of one day: a second before midnight, one and two
    // minutes after it, and the first second of the next day. An export of the 15th must leave out
    // the first and the last.
    ASSERT_TRUE(hist.write({day - 1, "Lampe", "N", "0", "Aus", "1"}));
    // The degree sign goes in as the single Windows-1252 byte B0 and is expected in the CSV as the
    // UTF-8 bytes C2 B0. The literal is split because the C after it would be read as another hex
    // digit of the escape.
    ASSERT_TRUE(hist.write({day + 60, "Temp", "N", "21.50",
                            "21,50 \xB0"
                            "C",
                            "2"}));
    ASSERT_TRUE(hist.write({day + 120, "Lampe", "N", "1", "Ein \"hell\"", "1"}));
    ASSERT_TRUE(hist.write({day + 86400, "Lampe", "N", "0", "Aus", "1"}));
    // The service has ended before the file is read, so the export works on what a normal end
    // leaves behind.
    ASSERT_EQ(hist.stop(), 0);

    // Both bounds lie inside the range: --to 2023-11-15T00:02 keeps the row of 00:02:00, and --to
    // with a date alone reaches 23:59:59. The number column holds the parsed value, so 21.50 gives
    // 21.5 beside it.
    ExpectExports(folder.path(),
                  {
                      {{},
                       "2023-11-14T23:59:59,2023-11-14T22:59:59Z,Lampe,,N,0,0,Aus,1\n"
                       "2023-11-15T00:01:00,2023-11-14T23:01:00Z,Temp,,N,21.50,21.5,\"21,50 \xC2\xB0"
                       "C\",2\n"
                       "2023-11-15T00:02:00,2023-11-14T23:02:00Z,Lampe,,N,1,1,\"Ein \"\"hell\"\"\",1\n"
                       "2023-11-16T00:00:00,2023-11-15T23:00:00Z,Lampe,,N,0,0,Aus,1\n"},
                      {{"--from", "2023-11-15", "--to", "2023-11-15"},
                       "2023-11-15T00:01:00,2023-11-14T23:01:00Z,Temp,,N,21.50,21.5,\"21,50 \xC2\xB0"
                       "C\",2\n"
                       "2023-11-15T00:02:00,2023-11-14T23:02:00Z,Lampe,,N,1,1,\"Ein \"\"hell\"\"\",1\n"},
                      {{"--name", "Lampe", "--to", "2023-11-15T00:02"},
                       "2023-11-14T23:59:59,2023-11-14T22:59:59Z,Lampe,,N,0,0,Aus,1\n"
                       "2023-11-15T00:02:00,2023-11-14T23:02:00Z,Lampe,,N,1,1,\"Ein \"\"hell\"\"\",1\n"},
                      {{"--name", "Nobody"}, ""},
                  });
    // The program itself, as a user runs it.
    const fs::path csv = folder.path() / "out.csv";
    // On the command line the word export comes first; RunHistExport above is called without it.
    EXPECT_EQ(RunProgramToEnd(
                  {EngineTest::ProgramPath("DravixHist"), "export", "--name", "Temp", folder.path().string()},
                  csv.string()),
              0);
    EXPECT_EQ(EngineTest::ReadFile(csv),
              kCsvHeader + "2023-11-15T00:01:00,2023-11-14T23:01:00Z,Temp,,N,21.50,21.5,\"21,50 \xC2\xB0"
                           "C\",2\n");
}

// Sets the process's zone (and its children's) for the life of a test.
class ZoneOfTest {
public:
    explicit ZoneOfTest(const char* zone) {
        // Copied into a string before setenv, since the pointer from getenv may not outlive a
        // change of the variable.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ; its time functions may otherwise go on with the
        // zone they read before.
        tzset();
    }
    // Puts the old zone back for the tests that follow in this process. A variable that was not
    // set is removed, because an empty TZ does not mean the same as none.
    ~ZoneOfTest() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST(HistExport, LocalBoundsAcrossTheClockChanges) {
    ZoneOfTest zone("Europe/Berlin");
    const std::int64_t autumn = 1698537600; // 2023-10-29T00:00:00Z, the clock goes back at 01:00Z
    const std::int64_t spring = 1679788800; // 2023-03-26T00:00:00Z, the clock goes forward at 01:00Z
    // Dereferences the parsed date unchecked, so the texts below must be valid ones.
    const auto local = [](const char* text) { return *ParseHistDate(text, false); };
    // Berlin is two hours ahead of UTC in summer and one in winter. The autumn 02:30 is therefore
    // 00:30Z (autumn + 1800) and again 01:30Z (autumn + 5400); last chooses the second. The spring
    // 02:30 does not exist: as a lower bound it becomes 01:00Z, shown as 03:00, and as an upper
    // bound 00:59:59Z, shown as 01:59:59.
    const struct {
        const char* local;
        bool last;
        std::int64_t utc;
    } cases[] = {
        {"2023-10-29T01:30", false, autumn - 1800}, // before: one occurrence
        {"2023-10-29T01:30", true, autumn - 1800},
        {"2023-10-29T02:30", false, autumn + 1800},       // repeated: the first
        {"2023-10-29T02:30", true, autumn + 3600 + 1800}, // and the second
        {"2023-10-29T03:00", false, autumn + 2 * 3600},
        {"2023-03-26T02:30", false, spring + 3600},    // skipped: the first second after
        {"2023-03-26T02:30", true, spring + 3600 - 1}, // or the last before
        {"2023-03-26T03:00", false, spring + 3600},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UtcOfLocalBound(local(c.local), c.last), c.utc) << c.local << (c.last ? " last" : " first");
}

TEST(HistExport, RowsAcrossTheAutumnChangeComeInUtcOrder) {
    ZoneOfTest zone("Europe/Berlin");
    EngineTest::TempFolder folder;
    histtest::HistProcess hist;
    ASSERT_TRUE(hist.start(folder.path(), {"--keep-days", "0"}));
    // Every 30 minutes from 2023-10-29T00:10Z: 02:10 and 02:40 come twice.
    const std::int64_t start = 1698538200;
    std::vector<THistRow> rows;
    for (int i = 0; i < 5; ++i) {
        const std::int64_t utc = start + i * 1800;
        // The offset changes at 1698541200, which is 01:00Z. The row with i = 2 is at 01:10Z and
        // gets 3600, so its local time is 02:10 like that of the row with i = 0.
        THistRow row(utc + (utc < 1698541200 ? 7200 : 3600), "Temp", "N", std::to_string(i), "", "1");
        // Given along with the local time, which cannot tell the two 02:10 rows apart.
        row.Utc = utc;
        row.Seq = i + 1;
        rows.push_back(row);
    }
    ASSERT_TRUE(histtest::HistProcess::AllStored(hist.batch(folder.path().string(), 77, rows)));
    ASSERT_EQ(hist.stop(), 0);
    // The local column steps back from 02:40 to 02:10 while the UTC column keeps rising, so a sort
    // by local time would fail here.
    ExpectExports(folder.path(), {
                                     {{},
                                      "2023-10-29T02:10:00,2023-10-29T00:10:00Z,Temp,,N,0,0,,1\n"
                                      "2023-10-29T02:40:00,2023-10-29T00:40:00Z,Temp,,N,1,1,,1\n"
                                      "2023-10-29T02:10:00,2023-10-29T01:10:00Z,Temp,,N,2,2,,1\n"
                                      "2023-10-29T02:40:00,2023-10-29T01:40:00Z,Temp,,N,3,3,,1\n"
                                      "2023-10-29T03:10:00,2023-10-29T02:10:00Z,Temp,,N,4,4,,1\n"},
                                     // From the first 02:40 to the second 02:10.
                                     {{"--from", "2023-10-29T02:40", "--to", "2023-10-29T02:10"},
                                      "2023-10-29T02:40:00,2023-10-29T00:40:00Z,Temp,,N,1,1,,1\n"
                                      "2023-10-29T02:10:00,2023-10-29T01:10:00Z,Temp,,N,2,2,,1\n"},
                                     {{"--from", "2023-10-29T03:00"},
                                      "2023-10-29T03:10:00,2023-10-29T02:10:00Z,Temp,,N,4,4,,1\n"},
                                 });
}

TEST(HistExport, BadArgumentsAndAMissingDatabase) {
    EngineTest::TempFolder folder;
    // Status 2 stands for arguments that cannot be used: none at all, an option without its value,
    // a date that does not parse, an unknown option, two folders. Status 1 is for good arguments
    // and a folder with no database in it. Each refusal must also write something to the error
    // stream.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 2},
        {{"--from"}, 2},
        {{"--from", "gestern", folder.path().string()}, 2},
        {{"--bogus", folder.path().string()}, 2},
        {{folder.path().string(), folder.path().string()}, 2},
        {{folder.path().string()}, 1},
    };
    for (const auto& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(RunHistExport(c.args, out, err), c.status) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_FALSE(err.str().empty());
    }
    EXPECT_FALSE(fs::exists(folder.path() / "history.sqlite")) << "reading never creates it";
}

} // namespace
