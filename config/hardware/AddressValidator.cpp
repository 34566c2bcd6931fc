/*
 * Judges an address while it is being typed: text of digits and dots goes to the IPv4 check, other
 * text to the name check if names are allowed. Both refuse clear faults and report text that can
 * still become right as Intermediate.
 */
#include "config/hardware/AddressValidator.h"

#include "common/qt/QtNumbers.h"

namespace quintor {

namespace {

bool numeric(const QString& text) {
    for (QChar c : text)
        if (!c.isDigit() && c != u'.') return false;
    return true;
}

QValidator::State ipv4(const QString& text) {
    const QStringList parts = text.split(u'.');
    if (parts.size() > 4) return QValidator::Invalid;
    for (const QString& part : parts) {
        if (part.size() > 3) return QValidator::Invalid;
        // An unreadable part becomes 256 and so fails the same test as a number above 255: "255"
        // passes, "256" does not.
        if (!part.isEmpty() && ParseIntText(part).value_or(256) > 255) return QValidator::Invalid;
    }
    if (parts.size() < 4) return QValidator::Intermediate;
    for (const QString& part : parts)
        if (part.isEmpty()) return QValidator::Intermediate;
    return QValidator::Acceptable;
}

QValidator::State name(const QString& text) {
    if (text.size() > 253) return QValidator::Invalid;
    const QStringList labels = text.split(u'.');
    for (const QString& label : labels) {
        if (label.size() > 63) return QValidator::Invalid;
        for (QChar c : label)
            if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == u'-')) return QValidator::Invalid;
    }
    // These are Intermediate, not Invalid, because "my-" is a step on the way to "my-host".
    for (const QString& label : labels)
        if (label.isEmpty() || label.startsWith(u'-') || label.endsWith(u'-')) return QValidator::Intermediate;
    return QValidator::Acceptable;
}

} // namespace

QValidator::State AddressValidator::validate(QString& input, int&) const {
    // An emptied field is allowed: it means "no address".
    if (input.isEmpty()) return Acceptable;
    if (numeric(input)) return ipv4(input);
    return allowNames_ ? name(input) : Invalid;
}

void AddressValidator::fixup(QString& input) const { input = input.trimmed(); }

} // namespace quintor
