#pragma once
// "setmacro": a new piece of macro for one object of the running project. The
// method writes the source file "<OBJECT>.SPD" in the working folder (or takes
// a prepared one with "Object:#FILE"), then a thread of its own runs the
// add-on compiler Pravel from the program folder on it and merges the add-on
// file "<OBJECT>.QVD" into the project (slot 8). Only for trusted callers.

#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <optional>
#include <string>

// What one call asks for: the source file and, unless it was prepared, its text.
struct TSetMacroRequest {
    std::string SourceFile;
    std::optional<std::string> SourceText; // none: "#FILE", the file exists already
};

// Reads the parameter text ('{' and '}' around it removed; "Object:",
// "Action:", "Settings:", "Source:" parts separated by ','). None for a text
// of 8 characters or fewer, an empty object or action, or a file name that
// could leave the working folder ('/', "..", NUL) or is too short to end in
// a three-letter extension.
std::optional<TSetMacroRequest> ReadSetMacroText(std::string text);

// The add-on compiler's path: "Pravel" in the folder of the running program.
std::string AddOnCompilerPath();

// Compiles the source file and merges its add-on file, on the calling
// thread: the old add-on file is deleted, the compiler runs with "D" and the
// file name in the working folder (DRAVIX_ENGINE_FILE names the loaded engine
// file) and is given 5 s; only a compiler that ended with status 0 in that
// time gets its add-on file merged. Returns the merge's result, or 0 when
// nothing was merged (the reason is logged).
int CompileAndMergeAddOn(const std::string& sourceFile, const std::string& compiler);

// Waits for the compile threads still running (each ends within the
// compiler's 5 s and its merge); at the end of the engine.
void JoinSetMacroThreads();

// [String text] -> [String "OK" | "ERROR"]: "OK" once the compile thread runs.
class xmlsetMacro : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlsetMacro(XmlRpc::XmlRpcMethodHost& server) : XmlRpcServerMethod("setmacro", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};
