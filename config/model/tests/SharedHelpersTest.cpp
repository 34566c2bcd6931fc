/*
 * Runs each conversion helper over literal inputs and compares the results with fixed expected
 * values. Every test builds its own data, so none depends on another having run. Messages go to
 * queued prompts that are answered with OK, which turns a reported error into a list the test can
 * compare.
 */
#include "config/model/SharedHelpers.h"

#include "testsupport/config/QueuedPrompts.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

TEST(SharedHelpers, NormalizeIP) {
    const struct {
        QString in;
        QString out;
        bool reported;
    } cases[] = {
        {u"192.168.001.010"_s, u"192.168.1.10"_s, false}, {u"10.0.0.1"_s, u"10.0.0.1"_s, false},
        {u"10.0.0.0"_s, u"10.0.0.0"_s, false},            {u"http://192.168.0.1"_s, u"192.168.0.1"_s, false},
        {u"192.168.0.1:80"_s, u"192.168.0.1:80"_s, true}, {u"a//b"_s, u"a//b"_s, true},
    };
    for (const auto& c : cases) {
        QueuedPrompts prompts{QueuedPrompts::OkToAll};
        EXPECT_EQ(NormalizeIP(c.in, prompts), c.out) << c.in.toStdString();
        // A row marked as reported needs exactly one message with this text; comparing whole lists
        // checks number and wording together.
        EXPECT_EQ(prompts.messages == QStringList{u"ungültige IP-Adresse"_s}, c.reported) << c.in.toStdString();
    }
}

TEST(SharedHelpers, DefaultValueRange) {
    const struct {
        int code;
        double lo;
        double hi;
    } cases[] = {
        {151, -20, 70}, {153, 0, 100}, {154, 0, 120}, {155, 0, 10}, {156, 0, 360}, {161, 0, 255},
        {195, 0, 100},  {40100, 0, 100}, {65535, 0, 25535}, {30, -5, 5}, {40000, -5, 5},
        {65536 + 151, -20, 70},
    };
    for (const auto& c : cases) {
        // The bounds start at -5 and 5 so that an untouched range shows: codes 30 and 40000 must
        // leave them. 65535 gives 65535 - 40000 = 25535, and 65536 + 151 must act like 151.
        double lo = -5;
        double hi = 5;
        DefaultValueRange(c.code, lo, hi);
        EXPECT_EQ(lo, c.lo) << c.code;
        EXPECT_EQ(hi, c.hi) << c.code;
    }
}

TEST(SharedHelpers, SmallConversions) {
    EXPECT_EQ(SafeText(u" a\"b & c "_s), u"a\u00b4b   c"_s);
    const FontStyles five = ByteToFontStyles(5);
    EXPECT_TRUE(five.has(FontStyle::Bold) && five.has(FontStyle::Underline));
    EXPECT_FALSE(five.has(FontStyle::Italic) || five.has(FontStyle::StrikeOut));
    // Bits above the four styles are dropped on the way through the set.
    EXPECT_EQ(FontStylesToByte(ByteToFontStyles(0xFF)), 0x0F);
    EXPECT_EQ(BevelIdxToBevel(0), BevelKind::Lowered);
    EXPECT_EQ(BevelIdxToBevel(1), BevelKind::None);
    EXPECT_EQ(BevelIdxToBevel(2), BevelKind::Raised);
    EXPECT_EQ(BevelIdxToBevel(3), BevelKind::Space);
    EXPECT_EQ(inputDialogKind(5), 35);
    EXPECT_EQ(inputDialogKind(88), 0);
    EXPECT_EQ(inputDialogKind(4), 4);

    // Each base-4 digit is written plus one: 1b is 27, or 0123 in base 4, which gives the last
    // group 1234.
    const struct {
        QString hex;
        QString fs20;
    } addresses[] = {
        {u"0"_s, u"1111 1111 - 1111"_s},
        {u"FFFFFF"_s, u"4444 4444 - 4444"_s},
        {u"1b"_s, u"1111 1111 - 1234"_s},
    };
    for (const auto& a : addresses)
        EXPECT_EQ(HexToFS20Adr(a.hex), a.fs20) << a.hex.toStdString();
}

TEST(SharedHelpers, CountFHZInterfaces) {
    ProjectModel m;
    // A stale count of 5 shows that counting starts from zero, even with an empty list.
    m.FHZ2000Count = 5;
    CountFHZInterfaces(m);
    EXPECT_EQ(m.FHZ2000Count, 0);
    for (int type : {2000, 2001, 2002, 1999}) {
        auto* hif = new THdwInterface;
        hif->IType = type;
        m.FHZInterfList.add(QString::number(type), hif);
    }
    CountFHZInterfaces(m);
    EXPECT_EQ(m.FHZ2000Count, 2);
    EXPECT_EQ(m.FHZ1xxxCount, 2);
}

} // namespace

} // namespace quintor
