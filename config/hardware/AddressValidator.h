// The entry rule of the hardware window's address fields: an IPv4 address (four
// numbers of 0 to 255) or a network name (letters, digits, '-' and '.'). A text of
// digits and dots only is an address: "192.0.2.2127.0.0.1" is refused.
#pragma once

#include <QValidator>

namespace quintor {

class AddressValidator : public QValidator {
public:
    // allowNames: network names are accepted besides addresses.
    explicit AddressValidator(bool allowNames, QObject* parent = nullptr)
        : QValidator(parent), allowNames_(allowNames) {}

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    bool allowNames_;
};

} // namespace quintor
