#include "common/qt/QtCp1252.h"

#include "common/Cp1252.h"

#include <QLocale>

#include <clocale>
#include <string>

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

// Upper case with the German mapping under any locale: the same as the engine's
// byte table for every Windows-1252 character, one character for one.
TEST(QtCp1252, UpperCaseIsTheGermanMappingWhateverTheLocale) {
    const struct {
        const char16_t* text;
        const char16_t* upper;
    } rows[] = {
        {u"Verzeichnis f\u00fcr Bitmaps :", u"VERZEICHNIS F\u00dcR BITMAPS :"},
        {u"\u00e4\u00f6\u00fc", u"\u00c4\u00d6\u00dc"},
        {u"\u00c4\u00d6\u00dc", u"\u00c4\u00d6\u00dc"},
        {u"Stra\u00dfe", u"STRA\u00dfE"},         // ß stays: no "SS"
        {u"5 \u00b5s", u"5 \u00b5S"},                 // µ has no capital in Windows-1252
        {u"\u00e9t\u00e9 \u00ff \u0161", u"\u00c9T\u00c9 \u0178 \u0160"},
        {u"\u00f7 \u00d7", u"\u00f7 \u00d7"},          // signs, not letters
        {u"istanbul", u"ISTANBUL"},                       // no dotted capital I
        {u"\u03b1\u01c6", u"\u0391\u01c4"},               // beyond the byte range: its own capital
        {u"", u""},
    };
    const QLocale before;
    const std::string cLocale = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"C", "tr_TR.UTF-8", "de_DE.UTF-8", "C.UTF-8"}) {
        std::setlocale(LC_ALL, name); // may be missing: then the one before stays
        QLocale::setDefault(QLocale(QString::fromLatin1(name).section(u'.', 0, 0)));
        for (const auto& row : rows) {
            const QString text = QString::fromUtf16(row.text);
            SCOPED_TRACE(name + (": " + text.toStdString()));
            const QString upper = upperDe(text);
            EXPECT_EQ(upper, QString::fromUtf16(row.upper));
            EXPECT_EQ(upper.size(), text.size());
        }
    }
    std::setlocale(LC_ALL, cLocale.c_str());
    QLocale::setDefault(before);

    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(upperDe(fromCp1252(all)), fromCp1252(Cp1252Upper(all)));
}
