// Writes the client tests' home as an engine file, for trying the client by hand:
//   client_home FILE PORT [users]

#include "testsupport/ClientHome.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE PORT [users]\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[2]);
    testproject::ClientHome home(port, argc > 3 && std::strcmp(argv[3], "users") == 0);
    std::string error;
    if (!enginefile::saveEngineFile(argv[1], home.home.project, {}, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
