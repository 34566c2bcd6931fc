#include "common/qt/QtCp1252.h"

#include "common/Cp1252.h"

QString fromCp1252(std::string_view bytes) {
    const std::string utf8 = Cp1252ToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toCp1252(const QString& text, char replacement) {
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToCp1252(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), replacement);
}
