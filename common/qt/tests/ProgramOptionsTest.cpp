// The Qt programs' command line: options and positional arguments read, --help
// answered with the options, faults refused with the usage line.
#include "common/qt/ProgramOptions.h"

#include <gtest/gtest.h>

TEST(ProgramOptions, ReadsHelpsAndRefuses) {
    const QStringList base{QStringLiteral("prog")};
    auto parserWithGrab = [](QCommandLineOption& grab) {
        auto parser = std::make_unique<QCommandLineParser>();
        parser->addOption(grab);
        parser->addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("the file"));
        return parser;
    };
    QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("writes a picture"), QStringLiteral("FILE"));

    auto run = parserWithGrab(grab);
    EXPECT_EQ(ReadProgramOptions(*run, base + QStringList{"a.SPG", "--grab", "x.png"}), std::nullopt);
    EXPECT_EQ(run->value(grab), QStringLiteral("x.png"));
    EXPECT_EQ(run->positionalArguments(), QStringList{QStringLiteral("a.SPG")});

    for (const QStringList& fault : {QStringList{"--nope"}, QStringList{"--grab"}}) {
        auto refused = parserWithGrab(grab);
        EXPECT_EQ(ReadProgramOptions(*refused, base + fault), 2) << qPrintable(fault.join(u' '));
    }

    testing::internal::CaptureStdout();
    auto help = parserWithGrab(grab);
    EXPECT_EQ(ReadProgramOptions(*help, base + QStringList{"--help"}), 0);
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find("-h, --help"), std::string::npos) << shown;
    EXPECT_NE(shown.find("--grab <FILE>"), std::string::npos) << shown;
    EXPECT_EQ(ProgramUsageFault(*help), 2);
}
