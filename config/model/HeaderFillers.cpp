/*
 * Takes its values from RandomScrambleFiller(); the unsigned cast keeps the remainder from going
 * negative for the key start.
 */
#include "config/model/HeaderFillers.h"

#include "common/ScrambledFile.h"

namespace quintor {

std::pair<char, char> HeaderFillers::header() const {
    const char first = RandomScrambleFiller();
    return {first, RandomScrambleFiller()};
}

int HeaderFillers::passwordKeyStart() const {
    return static_cast<int>(static_cast<unsigned char>(RandomScrambleFiller()) % 26);
}

} // namespace quintor
