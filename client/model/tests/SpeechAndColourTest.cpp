// Texts respelled for speech, the colour-light arithmetic and the thermostat's
// holiday codes.

#include "client/model/ColorLightMath.h"
#include "client/model/HeatingCodes.h"
#include "client/model/SpeakableText.h"

#include <gtest/gtest.h>

namespace lumara {

namespace {

// A leading '*' asks for the respelling and is itself dropped; text without it passes unchanged.
// The runs of blanks belong to the result: number words bring their own blanks, and those of the
// text are added.
TEST(MakeSpeakable, RespellsStarredTexts) {
    const std::pair<QString, QString> cases[] = {
        {"Licht an", "Licht an"},
        {"*Licht ist eingeschaltet", "Leechdt eesdt aynggehshaahldtehdt"},
        {"*Es ist 17 Uhr", "ehs eesdt zeebtzzehehnn  oohr"},
        {"*Temperatur 21,5 Grad", "dtehmpehraahdtoor ayn uhntt  zvahnntzzeeg koma  fuenfff   ggraahd"},
        {"*", ""},
    };
    for (const auto& [text, spoken] : cases)
        EXPECT_EQ(MakeSpeakable(text), spoken) << text.toStdString();
}

TEST(NumberWords, TensHundredsThousandsAndDigits) {
    // Up to four digits are read as a number, with units before tens as in German (35 is
    // five-and-thirty). Five digits are spelled one by one, a comma is spoken between its two
    // sides, and anything else gives the error word.
    const std::pair<QString, QString> cases[] = {
        {"17", "zeebtzzehehnn "},
        {"13", "drey tzzehehnn "},
        {"20", " zvahnntzzeeg "}, // 20 gets its tens word
        {"35", "fuennfff uhntt drey szeek "},
        {"5", " fuenfff  "},
        {"12345", " ayns  zwai  drey  feeer  fuenfff   "},
        {"2017", "zwai tauzend zeebtzzehehnn "},
        {"105", "ayn hoonderd  fuenfff  "},
        {"100", "ayn hoonderd  "},
        {"1,5", " ayns  koma  fuenfff  "},
        {"1x", "Fala"},
    };
    for (const auto& [number, words] : cases)
        EXPECT_EQ(NumberWords(number), words) << number.toStdString();
}

TEST(ColorLight, HueScaleSnapsToShowableColours) {
    EXPECT_EQ(HueToRGB(65535, 10000), (Rgb{255, 234, 0}));
    EXPECT_EQ(SnapHue(10000), 10023);
    EXPECT_EQ(SnapHue(10023), 10023);
    // Snapping a snapped hue must not move it again. Steps of 97 sample the whole scale without
    // trying each of its 65536 values.
    for (int p = 0; p <= 65535; p += 97) {
        const int snapped = SnapHue(p);
        EXPECT_EQ(SnapHue(snapped), snapped) << p;
    }
}

TEST(ColorLight, HlsPreviewOnTheScaleOf240) {
    // Hue, lightness and saturation each run to 240, so a third of the circle is 80: red at 0,
    // green at 80, blue at 160. Lightness 120 is the pure colour, 240 white and 0 black.
    EXPECT_EQ(HlsToRgb(0, 120, 240), (Rgb{255, 0, 0}));
    EXPECT_EQ(HlsToRgb(80, 120, 240), (Rgb{0, 255, 0}));
    EXPECT_EQ(HlsToRgb(160, 120, 240), (Rgb{0, 0, 255}));
    EXPECT_EQ(HlsToRgb(0, 240, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(HlsToRgb(0, 0, 240), (Rgb{0, 0, 0}));
    EXPECT_EQ(HlsToRgb(40, 300, 240), (Rgb{255, 255, 255})); // beyond the scale: its end
    EXPECT_EQ(BulbColor(0, 255, 0, 0, 2000), (Rgb{255, 255, 255}));
    EXPECT_EQ(BulbColor(1, 0, 0, 0, 2700), (Rgb{255, 255, 0}));
}

TEST(Thermostat, HolidayCodes) {
    // Day in the high byte, month in the low one: 24 * 256 + 12 = 6156. The year doesn't enter.
    EXPECT_EQ(KofferLong(QDate(2026, 12, 24)), 6156);
    const QDate today(2026, 3, 9);
    // The high byte is the end time in tens of minutes (15:30 is 930 minutes, so 93), the low byte
    // the day of the month. An end time already past means tomorrow, which from 31 March is day 1.
    EXPECT_EQ(KofferShort(QDateTime(today, QTime(14, 10)), QTime(15, 30)), 93 * 256 + 9);
    EXPECT_EQ(KofferShort(QDateTime(today, QTime(16, 0)), QTime(15, 30)), 93 * 256 + 10);
    EXPECT_EQ(KofferShort(QDateTime(QDate(2026, 3, 31), QTime(23, 40)), QTime(0, 30)), 3 * 256 + 1);
    // The results fit one hour ahead and then up to the next half hour: 14:10, 15:10, 15:30. Past
    // midnight the time wraps.
    EXPECT_EQ(PreselectedShortTime(QTime(14, 10)), QStringLiteral("15:30"));
    EXPECT_EQ(PreselectedShortTime(QTime(23, 5)), QStringLiteral("00:30"));
    EXPECT_EQ(HalfHourTimes().size(), 48);
    EXPECT_EQ(SetTemperatureItem(4.0), QStringLiteral("Aus"));
    EXPECT_EQ(SetTemperatureItem(35.0), QStringLiteral("An"));
    EXPECT_EQ(SetTemperatureItem(21.5), QStringLiteral("21,5"));
    EXPECT_EQ(SetTemperatureItems().size(), 49);
}

} // namespace

} // namespace lumara
