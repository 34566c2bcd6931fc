// The plain programs' command line: options with values in either form, flags,
// words in order around them, "--" and the faults; --help lists every option.
#include "common/CommandLine.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

TCommandLine::TParse ParseWords(TCommandLine& line, std::initializer_list<const char*> words) {
    std::vector<std::string> texts{"prog"};
    texts.insert(texts.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    return line.Parse(static_cast<int>(texts.size()), argv.data());
}

TCommandLine SimLine() {
    return TCommandLine("prog", "[OPTION]... FILE", "Does a thing.",
                        {{"port", "PORT", "the port"}, {"log", "FILE", "the request log"}, {"plain", "", "no stamp"}});
}

} // namespace

TEST(CommandLine, OptionsFlagsAndWordsInOrder) {
    TCommandLine line = SimLine();
    ASSERT_EQ(ParseWords(line, {"C", "--port", "2000", "--log=a.log", "x.txt", "--plain", "--log", "-b.log"}),
              TCommandLine::TParse::Run);
    EXPECT_EQ(line.Value("port"), "2000");
    EXPECT_EQ(line.Value("log"), "-b.log"); // the last one; a value may start with '-'
    EXPECT_EQ(line.All("log"), (std::vector<std::string>{"a.log", "-b.log"}));
    EXPECT_TRUE(line.Has("plain"));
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
    ASSERT_EQ(ParseWords(line, {"--port", "1", "--port", "3000000000x"}), TCommandLine::TParse::Run);
    EXPECT_EQ(line.Number("port", 7), 3000000000LL); // the last one, its leading digits
}

TEST(CommandLine, FaultsAndHelp) {
    TCommandLine line = SimLine();
    for (auto words : {std::initializer_list<const char*>{"--nope"}, {"--port"}, {"-x"}, {"--plain=1"}})
        EXPECT_EQ(ParseWords(line, words), TCommandLine::TParse::Fault) << *words.begin();
    EXPECT_EQ(TCommandLine::ExitStatus(TCommandLine::TParse::Fault), 2);

    testing::internal::CaptureStdout();
    EXPECT_EQ(ParseWords(line, {"--port", "1", "--help"}), TCommandLine::TParse::Help);
    EXPECT_EQ(ParseWords(line, {"-h"}), TCommandLine::TParse::Help);
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(TCommandLine::ExitStatus(TCommandLine::TParse::Help), 0);
    EXPECT_EQ(shown, line.HelpText() + line.HelpText());
    EXPECT_EQ(line.HelpText(), "usage: prog [OPTION]... FILE\n"
                               "Does a thing.\n"
                               "\n"
                               "Options:\n"
                               "  --port PORT  the port\n"
                               "  --log FILE   the request log\n"
                               "  --plain      no stamp\n"
                               "  -h, --help   show this help and end\n");
}
