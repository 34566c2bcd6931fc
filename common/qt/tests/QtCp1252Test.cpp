#include "common/qt/QtCp1252.h"

#include "common/Cp1252.h"

#include <gtest/gtest.h>

TEST(QtCp1252, ConvertsBothWays) {
    EXPECT_EQ(fromCp1252("K\xFC" "che \x80"), QStringLiteral(u"K\u00fcche \u20ac"));
    EXPECT_EQ(toCp1252(QStringLiteral(u"Gr\u00fc\u00dfe \u20ac")), "Gr\xFC\xDF" "e \x80");
    EXPECT_EQ(toCp1252(QStringLiteral(u"\u4e2d")), "?");
}

// Unit by unit gives what the way over UTF-8 gave: every byte, and the
// characters beyond the byte range as one replacement each.
TEST(QtCp1252, SameAsOverUtf8) {
    const auto overUtf8 = [](const QString& text, char replacement) {
        const QByteArray utf8 = text.toUtf8();
        return Utf8ToCp1252(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), replacement);
    };
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_EQ(fromCp1252(all), QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    EXPECT_EQ(toCp1252(fromCp1252(all)), all);
    const char16_t high = 0xD83D, low = 0xDE00;
    const auto units = [](std::u16string_view u) { return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size())); };
    const QString cases[] = {QString(),
                             QStringLiteral(u"a\u0101b\u20ac\u0081"),
                             units(u"\xD83D\xDE00"),
                             units(u"x\xD83D"),
                             units(u"\xDE00x"),
                             units(u"\xD83D\xD83D\xDE00"),
                             units(u"\xFFFD\xFEFF")};
    for (const QString& text : cases)
        for (const char replacement : {'?', '#'}) {
            EXPECT_EQ(toCp1252(text, replacement), overUtf8(text, replacement)) << text.size();
            std::string out = "K=";
            appendCp1252(out, text, replacement);
            EXPECT_EQ(out, "K=" + overUtf8(text, replacement));
        }
}
