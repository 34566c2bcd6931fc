/*
 * Converts between hexadecimal codes and the notation that writes each base-4 digit as 1 to 4, so
 * one hexadecimal digit becomes two shown digits. Grouping into an address is checked as a step of
 * its own, as is the FHT code, which uses decimal pairs.
 */
#include "config/model/SharedHelpers.h"

#include "common/qt/TextFields.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

TEST(FS20Notation, AddressBothWays) {
    // In 6500C2 the 6 is 1,2 in base 4 and shown as 23, the C is 3,0 and shown as 41. The short 1B
    // is padded to six digits first, so the way back gives 00001B.
    const struct {
        QString hex;
        QString shown;
    } rows[] = {
        {u"000000"_s, u"1111 1111 - 1111"_s},
        {u"FFFFFF"_s, u"4444 4444 - 4444"_s},
        {u"6500C2"_s, u"2322 1111 - 4113"_s},
        {u"1B"_s, u"1111 1111 - 1234"_s},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(HexToFS20Adr(r.hex), r.shown) << r.hex.toStdString();
        EXPECT_EQ(FS20AdrToHex(r.shown), LeadingZeros(r.hex, 6)) << r.shown.toStdString();
    }
    EXPECT_EQ(HexToFS20Adr(u"ffffff"_s), u"4444 4444 - 4444"_s);
}

TEST(FS20Notation, EmptyAndOversizedTexts) {
    EXPECT_EQ(HexToFS20Code(QString()), u"111111111111"_s);
    EXPECT_EQ(FS20AdrToHex(QString()), u"000000"_s);
    // Seven hexadecimal digits need 13 or 14 base-4 digits; nothing is cut.
    EXPECT_EQ(HexToFS20Code(u"1000000"_s), u"2111111111111"_s);
    EXPECT_EQ(HexToFS20Code(u"FFFFFFF"_s).size(), 14);
}

TEST(FS20Notation, FormatAndUnformat) {
    EXPECT_EQ(FormatFS20Code(u"121211111113"_s), u"1212 1111 - 1113"_s);
    EXPECT_EQ(UnformatFS20Adr(u"1212 1111 - 1113"_s), u"121211111113"_s);
    EXPECT_EQ(FS20CodeToHex(u"121211111113"_s), u"110002"_s);
}

TEST(FS20Notation, FhtCode) {
    // Each byte becomes a decimal number of at least two digits: 0A is 10 and 1F is 31. FF gives
    // 255 and thus five digits, a length the way back refuses.
    EXPECT_EQ(HexToFHTAdr(u"0A1F"_s), u"1031"_s);
    EXPECT_EQ(FHTAdrToHex(u"1031"_s), u"0A1F"_s);
    EXPECT_EQ(HexToFHTAdr(u"FF01"_s), u"25501"_s);
    EXPECT_EQ(HexToFHTAdr(u"0000"_s), u"0000"_s);
    // Incomplete codes have no hexadecimal form.
    for (const QString& bad : {u""_s, u"103"_s, u"10 1"_s, u"1a31"_s, u"10311"_s})
        EXPECT_EQ(FHTAdrToHex(bad), QString()) << bad.toStdString();
}

} // namespace quintor
