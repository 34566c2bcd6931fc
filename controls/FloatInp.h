// A field that keeps only text that is a floating-point number with its decimal
// separator ("-" alone is allowed while typing).
#pragma once

#include <QLineEdit>

class TFloatInp : public QLineEdit {
    Q_OBJECT
public:
    explicit TFloatInp(QWidget* parent = nullptr);

    // The separator the text is checked with; the program's by default.
    void setDecimalSeparator(QChar separator) { decimalSeparator_ = separator; }
    QChar decimalSeparator() const { return decimalSeparator_; }

    // True when text is a number: blanks around it, optional sign, digits with at
    // most one separator, optional exponent; no thousands separators.
    static bool IsFloat(const QString& text, QChar separator);

private:
    QChar decimalSeparator_;

    void EditChange();
};
