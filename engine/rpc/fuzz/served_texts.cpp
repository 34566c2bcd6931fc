// The argument texts of "appreq" and "comdravix" as any bytes, answered on a
// small loaded project. The first byte picks the request, the rest is its text.
#include "engine/core/EngineFlags.h"
#include "engine/core/fuzz/FuzzedProject.h"
#include "engine/rpc/served/AppConnections.h"
#include "engine/rpc/served/AppRequests.h"
#include "engine/rpc/served/CallerAccess.h"
#include "engine/rpc/served/TimeTableCommands.h"
#include "engine/rpc/served/ViewCommands.h"
#include "engine/rpc/served/VisuSignOn.h"

#include <cstddef>
#include <cstdint>
#include <string>

using XmlRpc::XmlRpcValue;

namespace {

constexpr int kAppCodes[] = {1, 2, 3, 4, 8, 9, 10, 11, 24, 31, 64, 65};
constexpr int kCommandCodes[] = {1000, 1010, 1020, 1030, 1110, 1111, 1120, 1121, 1130, 1131};

// The answer to the first request is the id the next two need: the text goes out under it with the
// chosen code, then code 31 follows on the same id.
void App(int code, const std::string& text) {
    ResetAppConnections();
    const std::string id = AnswerAppRequest(0, 1, "", "127.0.0.1");
    fuzzproject::Check(!id.empty());
    (void)AnswerAppRequest(std::atoi(id.c_str()), code, text, "127.0.0.1");
    (void)AnswerAppRequest(std::atoi(id.c_str()), 31, "", "127.0.0.1");
}

// The number is the third parameter and also picks the caller: odd values get the rights in the
// text, even values the kind All.
void Command(int code, const std::string& text, int number) {
    XmlRpcValue parameters, result;
    parameters[0] = code;
    parameters[1] = text;
    parameters[2] = number;
    // A local program, or a signed-on user whose view rights are the text.
    TCallerAccess access;
    access.Kind = number % 2 ? TCallerAccess::TKind::Views : TCallerAccess::TKind::All;
    access.Rights = text;
    try {
        // The time table commands are tried only when RunViewCommand returns false for the code.
        if (!RunViewCommand(code, parameters, result, access))
            RunTimeTableCommand(code, parameters, result, access);
    } catch (const std::exception&) {
        // a fault answer, as the server gives it
    }
}

} // namespace

// With 12 app codes and 10 command codes, first bytes 0 to 11 go to App, 12 to 21 to Command, and
// 22 to 255 to the sign-on functions by their remainder of four: 22 leaves 2 and runs
// VisuUserCheck.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzzproject::Reload();
    Executing = true;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const unsigned pick = data[0];
    constexpr unsigned apps = sizeof kAppCodes / sizeof kAppCodes[0];
    constexpr unsigned commands = sizeof kCommandCodes / sizeof kCommandCodes[0];
    if (pick < apps) {
        App(kAppCodes[pick], text);
    } else if (pick < apps + commands) {
        // The size counts the first byte too: an input of 4 bytes has 3 of text and the number 4.
        Command(kCommandCodes[pick - apps], text, static_cast<int>(size % 8));
    } else {
        switch (pick % 4) {
        case 0:
            (void)VisuSignOn(text, "fuzz", "127.0.0.1");
            break;
        case 1:
            (void)VisuSignOff(text, "127.0.0.1");
            break;
        case 2:
            (void)VisuUserCheck(text, "127.0.0.1");
            break;
        default:
            (void)CheckVisuSignOn(text, "127.0.0.1");
            break;
        }
        (void)UserLineWithoutPassword(text);
        (void)DescramblePassword(text);
    }
    Executing = false;
    // A request can return normally and still leave the tables damaged, so they are checked after
    // each one.
    fuzzproject::CheckTables();
    return 0;
}
