/*
 * Pins down the texts that the entry checks for a Hue bridge and a Lightify gateway return, word
 * for word and in order. The Hue table feeds pairs of address and key to one check and compares
 * the whole returned list, so a missing, extra or swapped fault fails. The second test does the
 * same for the Lightify address and also fixes the two texts for a failed connection.
 */
#include "config/devtypes/LampChecks.h"

#include <gtest/gtest.h>

namespace quintor {

namespace {

const QString kHueAddress = QString::fromUtf8(
    "Die IP-Adresse der Philips-Hue-Bridge ist nicht korrekt. Bitte prüfen Sie die Einstellungen im Reiter "
    "Gateway des Hardwarefensters.");
const QString kHueNoKey = QString::fromUtf8(
    "Keine Zugriffsschlüssel für die Philips-Hue-Bridge vorhanden. Die Philips-Hue-Bridge muss im Reiter "
    "Gateway des Hardwarefensters angemeldet werden.");
const QString kHueKeyRefused =
    QString::fromUtf8("Der Zugriffsschlüssel der Philips-Hue-Bridge enthält unzulässige Zeichen.");

TEST(LampChecks, HueEntryFaultsInTheOrderShown) {
    // The key is 40 characters long, so its left 32 and left 31 characters test both sides of the
    // length limit: 32 pass, 31 count as no key.
    const QString key = QStringLiteral("3kDq8Fz1RJmW2vX9cYtLpA7sNbE5uGhK0oQiTeVw");
    struct Case {
        QString address;
        QString key;
        QStringList faults;
    };
    // Faults add up instead of ending at the first: an empty address with the key "a b" gives
    // three, as that key is both too short and holds a space.
    const Case cases[] = {
        {"127.0.0.1", key, {}},
        {"1.2.3.4", key.left(32), {}},
        {"1.2.3.", key, {kHueAddress}},
        {"127.0.0.1", key.left(31), {kHueNoKey}},
        {"127.0.0.1", "", {kHueNoKey}},
        {"127.0.0.1", key + "/../x", {kHueKeyRefused}},
        {"", "", {kHueAddress, kHueNoKey}},
        {"", "a b", {kHueAddress, kHueNoKey, kHueKeyRefused}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HueEntryFaults(c.address, c.key), c.faults)
            << c.address.toStdString() << " " << c.key.toStdString();
}

TEST(LampChecks, LightifyEntryFaultAndTheNotReachedTexts) {
    const QStringList address = {QString::fromUtf8(
        "Die IP-Adresse des Osram-Lightify-Gateways ist nicht korrekt. Bitte prüfen Sie die Einstellungen im "
        "Reiter Gateway des Hardwarefensters.")};
    EXPECT_EQ(LightifyEntryFaults("10.0.0.1"), QStringList());
    EXPECT_EQ(LightifyEntryFaults("1.2.3.4"), QStringList());
    EXPECT_EQ(LightifyEntryFaults("1.2.3."), address);
    EXPECT_EQ(LightifyEntryFaults(""), address);
    EXPECT_EQ(HueBridgeNotFoundText(),
              QString::fromUtf8(
                  "Philips Hue Bridge nicht gefunden, bitte überprüfen Sie die angegebene IP-Adresse."));
    EXPECT_EQ(
        LightifyNotReachedText(),
        QString::fromUtf8("Fehler bei Verbindungsaufbau, bitte überprüfen Sie die IP-Adresse des Gateways."));
}

} // namespace

} // namespace quintor
