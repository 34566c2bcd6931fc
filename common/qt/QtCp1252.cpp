#include "common/qt/QtCp1252.h"

#include "common/Cp1252.h"

// Every Windows-1252 byte is one UTF-16 unit: both ways go unit by unit, with
// no UTF-8 text between.
QString fromCp1252(std::string_view bytes) {
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* to = out.data();
    for (const char c : bytes)
        *to++ = QChar(static_cast<char16_t>(Cp1252CodePoint(static_cast<unsigned char>(c))));
    return out;
}

void assignCp1252(QString& out, std::string_view bytes) {
    out.resize(static_cast<qsizetype>(bytes.size()));
    QChar* to = out.data(); // a copy someone kept keeps its own text
    for (const char c : bytes)
        *to++ = QChar(static_cast<char16_t>(Cp1252CodePoint(static_cast<unsigned char>(c))));
}

void appendCp1252(std::string& out, QStringView text, char replacement) {
    out.reserve(out.size() + static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isSurrogate(unit)) {
            // A pair is one character beyond the byte range; a lone half is
            // a broken text and becomes '?', as Qt's UTF-8 encoder made it.
            if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
                out += replacement;
            } else {
                out += '?';
            }
            continue;
        }
        const int byte = Cp1252Byte(unit);
        out += byte < 0 ? replacement : static_cast<char>(byte);
    }
}

std::string toCp1252(const QString& text, char replacement) {
    std::string out;
    appendCp1252(out, text, replacement);
    return out;
}

QString upperDe(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out) {
        const int byte = Cp1252Byte(c.unicode());
        if (byte >= 0)
            c = QChar(static_cast<char16_t>(Cp1252CodePoint(static_cast<unsigned char>(CharUpperDe(static_cast<char>(byte))))));
        else if (!c.isSurrogate())
            c = c.toUpper();
    }
    return out;
}
