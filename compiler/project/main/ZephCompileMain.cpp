// ZephCompile [--plain] [--stamp <text>] C <ProjDir>/Act_File.$$$ <ProgramDir>/
#include "compiler/project/ProjectCompiler.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    projectcompiler::CompileOptions options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--plain") {
            options.plain = true;
        } else if (arg == "--stamp" && i + 1 < argc) {
            options.stamp = argv[++i];
        } else {
            break;
        }
    }
    if (argc - i < 2 || std::string(argv[i]) != "C") {
        std::fprintf(stderr, "usage: ZephCompile [--plain] [--stamp <text>] C <ProjDir>/Act_File.$$$ <ProgramDir>/\n");
        return projectcompiler::kFileFailure;
    }
    std::string problem;
    const int status = projectcompiler::compileWorkFile(argv[i + 1], options, &problem);
    if (!problem.empty()) std::fputs(problem.c_str(), stderr);
    return status;
}
