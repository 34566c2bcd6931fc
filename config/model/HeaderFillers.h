// The random characters the project file's writer draws: the two fillers of
// the header line and the first key letter tried for a user's stored
// password. The model's default draws them at random; a model given its own
// source writes reproducible bytes.
#pragma once

#include <utility>

namespace quintor {

class HeaderFillers {
public:
    virtual ~HeaderFillers() = default;
    // The header line's two filler characters (printable, 33 to 126).
    virtual std::pair<char, char> header() const;
    // 0 to 25: the key letter 'A' + n tried first for a user's password.
    virtual int passwordKeyStart() const;
};

} // namespace quintor
