// The Qt programs' command line: options and positional arguments read, --help
// answered with the options, faults refused with the usage line.
#include "common/qt/ProgramOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// No value means the program goes on; a number is the exit code to end with, 0 after help and 2
// after a fault.
TEST(ProgramOptions, ReadsHelpsAndRefuses) {
    const QStringList base{QStringLiteral("prog")};
    // Each run gets a fresh parser, because a parser keeps what it has read. It is handed out by
    // pointer since QCommandLineParser cannot be copied.
    auto parserWithGrab = [](QCommandLineOption& grab) {
        auto parser = std::make_unique<QCommandLineParser>();
        parser->addOption(grab);
        parser->addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("the file"));
        return parser;
    };
    // The third argument names a value and so makes the option require one. That is why "--grab"
    // alone is a fault below and why help shows "--grab <FILE>".
    QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("writes a picture"), QStringLiteral("FILE"));

    auto run = parserWithGrab(grab);
    EXPECT_EQ(ReadProgramOptions(*run, base + QStringList{"a.SPG", "--grab", "x.png"}), std::nullopt);
    EXPECT_EQ(run->value(grab), QStringLiteral("x.png"));
    EXPECT_EQ(run->positionalArguments(), QStringList{QStringLiteral("a.SPG")});

    for (const QStringList& fault : {QStringList{"--nope"}, QStringList{"--grab"}}) {
        auto refused = parserWithGrab(grab);
        EXPECT_EQ(ReadProgramOptions(*refused, base + fault), 2) << qPrintable(fault.join(u' '));
    }

    // Help goes to standard output. The capture has to be fetched before another one may start.
    testing::internal::CaptureStdout();
    auto help = parserWithGrab(grab);
    EXPECT_EQ(ReadProgramOptions(*help, base + QStringList{"--help"}), 0);
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find("-h, --help"), std::string::npos) << shown;
    EXPECT_NE(shown.find("--grab <FILE>"), std::string::npos) << shown;
    EXPECT_EQ(ProgramUsageFault(*help), 2);
}

// Answered before a window program's display: only --help and --version, and only
// before "--"; the parser stays untouched otherwise.
TEST(ProgramOptions, HelpAndVersionAnsweredBeforeTheApplication) {
    // The words are taken by value because argv needs writable characters. The pointers lead into
    // those strings, so the vector must not change once they are collected.
    auto answer = [](std::vector<std::string> words, std::string& shown) {
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        // The closing null follows the argv convention and is not part of the count passed on.
        argv.push_back(nullptr);
        QCommandLineParser parser;
        parser.setApplicationDescription(QStringLiteral("the program"));
        parser.addPositionalArgument(QStringLiteral("ADDRESS"), QStringLiteral("the address"));
        testing::internal::CaptureStdout();
        const std::optional<int> end =
            AnswerProgramInfo(parser, static_cast<int>(words.size()), argv.data(), QStringLiteral("2.76 / 201118"));
        shown = testing::internal::GetCapturedStdout();
        return end;
    };
    std::string shown;
    // The lambda registers no options, so "--version" in the help text shows that
    // AnswerProgramInfo adds it.
    for (const char* help : {"--help", "-h", "-?", "--help-all"}) {
        EXPECT_EQ(answer({"prog", "host:1", help}, shown), 0) << help;
        EXPECT_NE(shown.find("the program"), std::string::npos) << shown;
        EXPECT_NE(shown.find("ADDRESS"), std::string::npos) << shown;
        EXPECT_NE(shown.find("--version"), std::string::npos) << shown;
    }
    for (const char* version : {"--version", "-v"}) {
        EXPECT_EQ(answer({"prog", version}, shown), 0) << version;
        // The blank in front separates the version from whatever is printed before it, which is
        // left open here.
        EXPECT_NE(shown.find(" 2.76 / 201118\n"), std::string::npos) << shown;
    }
    // An unknown option is no fault at this stage: it yields no value and prints nothing, leaving
    // the refusal to the full reading later.
    for (const std::vector<std::string>& other :
         {std::vector<std::string>{"prog"}, {"prog", "host:1"}, {"prog", "--", "--help"}, {"prog", "--bogus"}}) {
        EXPECT_EQ(answer(other, shown), std::nullopt) << other.back();
        EXPECT_EQ(shown, "");
    }
}
