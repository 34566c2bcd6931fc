#include "controls/RangeValidator.h"

#include "common/qt/FormatSettings.h"
#include "common/qt/QtNumbers.h"

namespace {

// A sign, digits and (unless whole) one decimal mark with digits: what typing
// passes through on the way to a number.
bool NumberSoFar(const QString& text, bool whole) {
    bool mark = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') continue;
        if ((c == u'-' || c == u'+') && i == 0) continue;
        if ((c == u'.' || c == u',') && !whole && !mark) {
            mark = true;
            continue;
        }
        return false;
    }
    return true;
}

QString NumberText(double v) {
    QString text = QString::number(v, 'g', 15);
    text.replace(u'.', ProgFormatSettings().DecimalSeparator);
    return text;
}

} // namespace

TRangeValidator::TRangeValidator(double minimum, double maximum, bool whole, QObject* parent)
    : QValidator(parent), minimum_(minimum), maximum_(maximum), whole_(whole) {}

QValidator::State TRangeValidator::validate(QString& input, int&) const {
    const QString text = input.trimmed();
    // a mark typed into a whole number stays, for the owner to refuse it by name
    if (!NumberSoFar(text, false)) return Invalid;
    return number(text) ? Acceptable : Intermediate;
}

std::optional<double> TRangeValidator::number(const QString& text) const {
    const QString trimmed = text.trimmed();
    if (!NumberSoFar(trimmed, whole_)) return std::nullopt;
    const std::optional<double> value = ParseDecimalText(trimmed, DecimalMark::DotOrComma);
    if (!value || *value < minimum_ || *value > maximum_) return std::nullopt;
    return value;
}

QString TRangeValidator::rangeText() const {
    return QStringLiteral("%1 bis %2").arg(NumberText(minimum_), NumberText(maximum_));
}

QString TRangeValidator::refusalText() const {
    return QStringLiteral("Erlaubt sind Werte von ") + rangeText();
}
