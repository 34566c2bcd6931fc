// Writes the client tests' home as an engine file, for trying the client by hand:
//   client_home FILE PORT [users|fewer]
// ("fewer": the users with bert cut to the view "Keller" without inputs); with the
// clock object every project of the configuration program has, ticking every second.

#include "testsupport/ClientHome.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE PORT [users|fewer]\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[2]);
    const bool fewer = argc > 3 && std::strcmp(argv[3], "fewer") == 0;
    testproject::ClientHome home(port, fewer || (argc > 3 && std::strcmp(argv[3], "users") == 0));
    home.AddClock();
    if (fewer)
        home.home.project.config.users = {
            "anna;" + testproject::StoredPassword(testproject::ClientHome::kAnnaPassword) + ";Wohnen:1",
            "bert;" + testproject::StoredPassword(testproject::ClientHome::kBertPassword) + ";Keller:0"};
    std::string error;
    if (!enginefile::saveEngineFile(argv[1], home.home.project, {}, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
