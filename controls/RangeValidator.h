// A number typed for a value with a range: '.' or ',' as the decimal mark (none for
// whole numbers: one typed stays intermediate, and number() refuses it). What
// cannot become a number is refused while it is typed; a number outside the range
// is only intermediate (a "2" may become "21"), so the owner refuses it when the
// entry is taken, with refusalText().
#pragma once

#include <QValidator>

#include <optional>

class TRangeValidator : public QValidator {
    Q_OBJECT
public:
    TRangeValidator(double minimum, double maximum, bool whole, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    // The text as a number inside the range; empty otherwise.
    std::optional<double> number(const QString& text) const;

    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    // "6 bis 30", with the program's decimal separator.
    QString rangeText() const;
    // "Erlaubt sind Werte von 6 bis 30"
    QString refusalText() const;

private:
    double minimum_;
    double maximum_;
    bool whole_;
};
