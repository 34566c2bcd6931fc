/*
 * Builds a port translation table from text and looks ports up in it, a port without an entry
 * standing for itself.
 */
#include "common/PeerPorts.h"

#include "common/NumberText.h"

#include <cstdlib>

std::map<int, int> ParsePeerPortPairs(std::string_view rest) {
    std::map<int, int> pairs;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        // Moved past the pair before any check, so skipping a malformed one still advances the
        // loop.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        bool ok1 = false, ok2 = false;
        const int from = CStrToIntOk(pair.substr(0, eq), ok1);
        const int to = CStrToIntOk(pair.substr(eq + 1), ok2);
        // Assignment lets the last valid pair win: "2000=41000,2000=42000" maps 2000 to 42000.
        if (ok1 && ok2 && from > 0 && from < 65536 && to > 0 && to < 65536) pairs[from] = to;
    }
    return pairs;
}

std::map<int, int> PeerPortPairsFromEnvironment(const char* variable) {
    const char* text = std::getenv(variable);
    return text ? ParsePeerPortPairs(text) : std::map<int, int>();
}

int MapPeerPort(const std::map<int, int>& map, int standardPort) {
    const auto it = map.find(standardPort);
    return it == map.end() ? standardPort : it->second;
}
