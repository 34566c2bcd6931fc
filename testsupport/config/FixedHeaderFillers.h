// A model's header fillers fixed, so that the project file's bytes are the
// same at every save: the two given characters, and the search for a user
// password's key starting at 'K'.
#pragma once

#include "config/model/HeaderFillers.h"

#include <memory>

namespace quintor {

class FixedHeaderFillers : public HeaderFillers {
public:
    FixedHeaderFillers(char first, char second) : first_(first), second_(second) {}
    std::pair<char, char> header() const override { return {first_, second_}; }
    int passwordKeyStart() const override { return 10; }

private:
    char first_;
    char second_;
};

inline std::shared_ptr<const HeaderFillers> FixedFillers(char first, char second) {
    return std::make_shared<const FixedHeaderFillers>(first, second);
}

} // namespace quintor
