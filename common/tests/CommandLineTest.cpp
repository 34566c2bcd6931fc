// The plain programs' command line: options with values in either form, flags,
// words in order around them, "--" and the faults; --help lists every option.
#include "common/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// Puts "prog" in front as argv[0] and fills texts completely before taking pointers, since growth
// could move the strings. The closing null pointer is not part of the count. The strings die on
// return, so what a test reads from the line afterwards must not point into them.
TCommandLine::TParse ParseWords(TCommandLine& line, std::initializer_list<const char*> words) {
    std::vector<std::string> texts{"prog"};
    texts.insert(texts.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    return line.Parse(static_cast<int>(texts.size()), argv.data());
}

// Three options for three behaviours: port is checked as a whole number while parsing, log takes
// free text, and plain is a flag that refuses a value.
TCommandLine SimLine() {
    return TCommandLine("prog", "[OPTION]... FILE", "Does a thing.",
                        {{"port", "PORT", "the port", TCommandOption::WholeNumber},
                         {"log", "FILE", "the request log"},
                         {"plain", "", "no stamp"}});
}

} // namespace

TEST(CommandLine, OptionsFlagsAndWordsInOrder) {
    TCommandLine line = SimLine();
    // Mixes both value forms, "--log=a.log" and "--log -b.log", with words before and between the
    // options; "C" and "x.txt" must keep their order.
    ASSERT_EQ(ParseWords(line, {"C", "--port", "2000", "--log=a.log", "x.txt", "--plain", "--log", "-b.log"}),
              TCommandLine::TParse::Run);
    EXPECT_EQ(line.Value("port"), "2000");
    EXPECT_EQ(line.Value("log"), "-b.log"); // the last one; a value may start with '-'
    EXPECT_EQ(line.All("log"), (std::vector<std::string>{"a.log", "-b.log"}));
    EXPECT_TRUE(line.Has("plain"));
    // The default stands in only for an option that was not given, so a flag that is present does
    // not return "def".
    EXPECT_EQ(line.Value("plain", "def"), "");
    EXPECT_EQ(line.Value("missing", "def"), "def");
    EXPECT_FALSE(line.Has("missing"));
    EXPECT_EQ(line.Words(), (std::vector<std::string>{"C", "x.txt"}));
    EXPECT_EQ(line.Number("port", 7), 2000);
    EXPECT_EQ(line.Number("missing", 7), 7);

    // Parsed again: nothing of the first line stays; "--" ends the options.
    ASSERT_EQ(ParseWords(line, {"--plain", "--", "--port", "-x"}), TCommandLine::TParse::Run);
    EXPECT_FALSE(line.Has("port"));
    EXPECT_EQ(line.Words(), (std::vector<std::string>{"--port", "-x"}));
    // 3000000000 is above 2147483647, so the number must travel in more than 32 signed bits.
    ASSERT_EQ(ParseWords(line, {"--port", "1", "--port=3000000000"}), TCommandLine::TParse::Run);
    EXPECT_EQ(line.Number("port", 7), 3000000000LL); // the last one
}

TEST(CommandLine, WholeNumbersAreStrict) {
    TCommandLine line = SimLine();
    // A sign, outer blanks and leading zeros are allowed. "0012" is 12 and not 10, so a leading
    // zero does not mean octal, and the lowest 64-bit value still fits.
    const std::pair<const char*, long long> accepted[] = {
        {"42", 42}, {"+7", 7}, {"-3", -3}, {" 12 ", 12}, {"0012", 12}, {"-9223372036854775808", INT64_MIN}};
    for (const auto& [text, number] : accepted) {
        ASSERT_EQ(ParseWords(line, {"--port", text}), TCommandLine::TParse::Run) << text;
        EXPECT_EQ(line.Number("port", 7), number) << text;
    }
    // The whole text has to be a decimal number: "12abc" is not cut to 12, and "0x10" and "1e3"
    // are not read in other notations. 9223372036854775808 is one more than a signed 64-bit number
    // can hold.
    for (const char* text :
         {"abc", "", "12abc", "3000000000x", "1.5", "1e3", "0x10", "- 1", "9223372036854775808"}) {
        // The fault is raised by Parse, not later by Number, and the valid --log before it does
        // not help. The full message is compared: option, offending text, usage and the hint at
        // --help.
        testing::internal::CaptureStderr();
        EXPECT_EQ(ParseWords(line, {"--log", "a.log", "--port", text}), TCommandLine::TParse::Fault) << text;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("prog: --port: not a whole number: ") +
                                                              text + "\n" + line.Usage() +
                                                              "\n(--help lists the options)\n");
    }
    // A text option's value stays as given; asked as a number it is none.
    ASSERT_EQ(ParseWords(line, {"--log", "12abc"}), TCommandLine::TParse::Run);
    // Gives the default 7, not the leading 12.
    EXPECT_EQ(line.Number("log", 7), 7);
}

TEST(CommandLine, FaultsAndHelp) {
    TCommandLine line = SimLine();
    // In turn an unknown option, an option without its value, an unknown short option and a flag
    // given a value.
    for (auto words : {std::initializer_list<const char*>{"--nope"}, {"--port"}, {"-x"}, {"--plain=1"}})
        EXPECT_EQ(ParseWords(line, words), TCommandLine::TParse::Fault) << *words.begin();
    EXPECT_EQ(TCommandLine::ExitStatus(TCommandLine::TParse::Fault), 2);

    // Help goes to standard output, faults to standard error. Both calls fall into one capture, so
    // the text is expected twice; a valid option before --help does not stop it.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ParseWords(line, {"--port", "1", "--help"}), TCommandLine::TParse::Help);
    EXPECT_EQ(ParseWords(line, {"-h"}), TCommandLine::TParse::Help);
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(TCommandLine::ExitStatus(TCommandLine::TParse::Help), 0);
    EXPECT_EQ(shown, line.HelpText() + line.HelpText());
    // The descriptions line up behind the longest entry: "--port PORT" has 11 characters, so with
    // an indent of 2 and a gap of 2 they start after 15 characters, and "--plain" with its 7 gets
    // 6 blanks.
    EXPECT_EQ(line.HelpText(), "usage: prog [OPTION]... FILE\n"
                               "Does a thing.\n"
                               "\n"
                               "Options:\n"
                               "  --port PORT  the port\n"
                               "  --log FILE   the request log\n"
                               "  --plain      no stamp\n"
                               "  -h, --help   show this help and end\n"
                               "  --version    show the program's version and end\n");

    // --version: the name and the version, the set one or the suite's.
    testing::internal::CaptureStdout();
    // Has to run before SetVersion, as this first call expects the suite's release. Version output
    // also counts as Help, so a program ends with status 0 after it.
    EXPECT_EQ(ParseWords(line, {"--version"}), TCommandLine::TParse::Help);
    line.SetVersion("3.79 - 201021");
    EXPECT_EQ(ParseWords(line, {"--port", "1", "--version", "x"}), TCommandLine::TParse::Help);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("prog ") + kSuiteRelease + "\nprog 3.79 - 201021\n");
}
