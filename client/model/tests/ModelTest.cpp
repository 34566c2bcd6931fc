// The client's model: value texts, text helpers, the engine's replies, the settings
// and the client's files.

#include "client/model/ClientSettings.h"
#include "client/model/ClientTextHelpers.h"
#include "client/model/EngineReplies.h"
#include "client/model/UserProof.h"
#include "client/model/ValueTexts.h"
#include "common/qt/SettingsStore.h"
#include "testsupport/qt/TempXdg.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace lumara {

namespace {

// The catalogue goes on the object itself, not on the value part, and the state is an index from 0
// into its labels. Both type fields are set because the code under test reads one or the other.
TPSObj UserObject(const QString& catalogue, int state) {
    TPSObj obj;
    obj.TypInfo = catalogue;
    TValData part;
    part.OrgType = part.ExecType = TValueType::TypeUser;
    part.Value.asInt = state;
    obj.ValDataList.push_back(part);
    return obj;
}

// Labels are numbered from 1 in the catalogue while states count from 0: state 1 finds "2Z:" and
// so "an", and "aus" under "1Z:" is state 0. The object can't be const here, as these calls write
// to its catalogue.
TEST(ValueTexts, StateLabelsAndIndices) {
    TPSObj obj = UserObject(QStringLiteral("L;1Z:aus;2Z:an"), 1);
    EXPECT_EQ(UserValueText(obj), QStringLiteral("an"));
    EXPECT_EQ(UserTextValue(obj, QStringLiteral("an")), 1);
    EXPECT_EQ(obj.TypInfo, QStringLiteral("L;1Z:aus;2Z:an;")); // now ends with ';'
    EXPECT_EQ(UserTextValue(obj, QStringLiteral("aus")), 0);
    // A label that the catalogue doesn't hold gives 0, the same number as "aus". A caller can't
    // tell the two apart from the result alone.
    EXPECT_EQ(UserTextValue(obj, QStringLiteral("halb")), 0);
    EXPECT_EQ(ObjValueToText(obj), QStringLiteral("an"));
}

// The two text functions differ: ObjValueToText renders the object, with its Format, while
// ListCellText renders one part chosen by index. The same object is changed step by step, so each
// expectation rests on the assignments above it.
TEST(ValueTexts, PartsAsTextByType) {
    TPSObj obj;
    obj.Format = 2;
    TValData part;
    part.OrgType = part.ExecType = TValueType::TypeDouble;
    part.Value.asDouble = 2.5;
    obj.ValDataList = {part, part};
    // Format 2 pads 2.5 to two decimals here. The list cell below doesn't take Format into account
    // and shows "2,5", though both write a decimal comma.
    EXPECT_EQ(ObjValueToText(obj), QStringLiteral("2,50"));
    EXPECT_EQ(ListCellText(obj, 1), QStringLiteral("2,5"));
    obj.ValDataList[0].OrgType = obj.ValDataList[0].ExecType = TValueType::TypeBool;
    obj.ValDataList[0].Value.asBool = true;
    // A bool has no text of its own as an object's value and shows as the placeholder, while the
    // same part in a list cell reads "true".
    EXPECT_EQ(ObjValueToText(obj), QStringLiteral("###"));
    EXPECT_EQ(ListCellText(obj, 0), QStringLiteral("true"));
    // Only ExecType moves to the user type and OrgType stays bool, so the cell text follows
    // ExecType. The labels now come from the part's own TypInfo, here parted by '@' and without a
    // closing one; value 1 again picks the "2Z:" entry.
    obj.ValDataList[0].ExecType = TValueType::TypeUser;
    obj.ValDataList[0].TypInfo = QStringLiteral("@1Z:zu@2Z:offen");
    obj.ValDataList[0].Value.asInt = 1;
    EXPECT_EQ(ListCellText(obj, 0), QStringLiteral("offen"));
    obj.ValDataList[0].ExecType = TValueType::TypeTime;
    // The cell shows the time of day alone, with leading zeros, and drops the date.
    obj.ValDataList[0].Value.asTime = QDateTime(QDate(2024, 3, 1), QTime(7, 5, 9));
    EXPECT_EQ(ListCellText(obj, 0), QStringLiteral("07:05:09"));
    // Without an original type the object's text is "0", although ExecType still says time.
    obj.ValDataList[0].OrgType = TValueType::None;
    EXPECT_EQ(ObjValueToText(obj), QStringLiteral("0"));
}

// NewValue is the mark that a value is to be sent. The first call hands over the value the object
// already has (4), so the mark stays off.
TEST(ValueTexts, OnlyChangesAreMarkedForSending) {
    TPSObj obj;
    TValData part;
    part.OrgType = TValueType::TypeInt;
    part.Value.asInt = 4;
    obj.ValDataList = {part};
    SetObjValue(obj, part);
    EXPECT_FALSE(obj.NewValue);
    // With this device code even an unchanged value is marked. The value is still 4, so nothing
    // but DevCode can have set the flag.
    obj.DevCode = 17100;
    SetObjValue(obj, part);
    EXPECT_TRUE(obj.NewValue);
    // Both are put back before the next case; a flag left on or the device code left in place
    // would let that case pass without testing anything.
    obj.NewValue = false;
    obj.DevCode = 0;
    TValData none;
    none.Value.asInt = 9;
    SetObjValue(obj, none); // no type: changed, value kept
    EXPECT_TRUE(obj.NewValue);
    EXPECT_EQ(obj.ValDataList[0].Value.asInt, 4);
    PSObjList list;
    // The list owns its objects, so it gets a copy of obj on the heap, and the engine index is
    // then set on that copy.
    list.push_back(std::make_unique<TPSObj>(obj));
    list.back()->ObjIdxMain = 12;
    // The result is the position in the list, not the engine's index: object 12 is the only entry
    // and sits at 0. An index that no object has gives -1, so check it before using it as a
    // subscript.
    EXPECT_EQ(FindObjByIdx(list, 12), 0);
    EXPECT_EQ(FindObjByIdx(list, 13), -1);
}

// Tables of input and expected result, with the failing input streamed into the message because
// the loop line alone wouldn't tell which case broke.
TEST(ClientTextHelpers, Conversions) {
    struct TimeCase {
        const char* text;
        int seconds;
    };
    // Sunrise and sunset are the numbers 90001 and 90002, above the 86400 seconds of a day, so
    // they can't collide with a time of day. 12:30 is 12 * 3600 + 30 * 60 = 45000. The names are
    // matched with their case, and text that is no time gives 0, which is also midnight.
    for (const TimeCase& c :
         {TimeCase{"Sonnenaufgang", 90001}, TimeCase{"Sonnenuntergang", 90002}, TimeCase{"12:30", 45000},
          TimeCase{"12:30:15", 45015}, TimeCase{"sonnenaufgang", 0}, TimeCase{"25:00", 0}, TimeCase{"abc", 0},
          TimeCase{"", 0}})
        EXPECT_EQ(TimeTextToSeconds(QString::fromUtf8(c.text)), c.seconds) << c.text;
    // The fraction is of 86400 seconds, so noon, 43200, is one half.
    EXPECT_DOUBLE_EQ(SecondsToDayFraction(43200), 0.5);

    struct MaskCase {
        int mask;
        const char* text;
    };
    // Sunday is bit 64, Monday 32 and so on down to Friday 2 and Saturday 1. Monday to Friday is
    // 32+16+8+4+2 = 62 and the weekend 64+1 = 65. Bit 128 on top of all seven days (255) still
    // reads as daily, but alone it has no text. A mix without a name, such as 3 (Friday and
    // Saturday), shows as one of its days.
    for (const MaskCase& c :
         {MaskCase{62, "Montag-Freitag"}, MaskCase{65, "Samstag/Sonntag"}, MaskCase{127, "Täglich"},
          MaskCase{255, "Täglich"}, MaskCase{2, "Freitag"}, MaskCase{3, "Samstag"}, MaskCase{64, "Sonntag"},
          MaskCase{32, "Montag"}, MaskCase{0, ""}, MaskCase{128, ""}})
        EXPECT_EQ(DayMaskToText(c.mask), QString::fromUtf8(c.text)) << c.mask;

    struct AddressCase {
        const char* typed;
        const char* normal;
    };
    for (const AddressCase& c :
         {AddressCase{"192.168.001.010", "192.168.1.10"}, AddressCase{"http://10.0.0.1", "10.0.0.1"},
          AddressCase{"0.0.0.0", "0.0.0.0"}, AddressCase{"192.168.0.100", "192.168.0.100"},
          AddressCase{"192.168.1.0", "192.168.1.0"}, AddressCase{"127.000.000.001", "127.0.0.1"}})
        EXPECT_EQ(NormalizeIPText(QString::fromLatin1(c.typed)), QString::fromLatin1(c.normal)) << c.typed;

    const QStringList days = InitDayList();
    // ASSERT rather than EXPECT, since first() and last() on an empty list are not allowed.
    ASSERT_EQ(days.size(), 10);
    EXPECT_EQ(days.first(), QStringLiteral("Sonntag"));
    EXPECT_EQ(days.last(), QStringLiteral("Samstag/Sonntag"));
    for (const QString& day : days) {
        const int mask = WeekdayMask(day);
        // Each label in the list has to come back from its own mask. The two ranges, 65 and 62,
        // are left out here; the texts for their masks are checked in the table above.
        if (mask != 65 && mask != 62) {
            EXPECT_EQ(DayMaskToText(mask), day) << day.toStdString();
        }
    }
    EXPECT_EQ(WeekdayMask(QStringLiteral("Montag")), 32);
    EXPECT_EQ(WeekdayMask(QString()), 0);
    // The holiday label has a mask but no way back: DayMaskToText(128) is empty in the table
    // above. In the list of days it would therefore fail the round trip.
    EXPECT_EQ(WeekdayMask(QStringLiteral("Feiertag")), 128);
}

// The head is parted by ';' and gives slot, a number, program name and date. "@USR:" then brings a
// user count and one entry per user, each closed by '#', and "@CHL:" the challenge that UserProof
// works on.
TEST(EngineReplies, SignOnReplyWithUsersAndChallenge) {
    const QString reply = QStringLiteral("2;1;Testhaus;01.02.2020;x;4.1-7@USR:2#User=anna;;Wohnen:1&Keller:0#"
                                         "User=bert;;#@CHL:0a1b");
    const SignOnReply r = ParseSignOnReply(reply);
    EXPECT_EQ(r.slot, 2);
    EXPECT_EQ(r.slotText, QStringLiteral("2"));
    EXPECT_EQ(r.PgmName, QStringLiteral("Testhaus"));
    EXPECT_EQ(r.PgmDate, QStringLiteral("01.02.2020"));
    ASSERT_EQ(r.users.size(), 2u);
    EXPECT_EQ(r.users[0].Name, QStringLiteral("anna"));
    // A '&' is put in front of the views, so each view name in the text follows one, the first
    // included. A user without views therefore has "&" and not an empty text, which matters to
    // code that tests for "no rights".
    EXPECT_EQ(r.users[0].Views, QStringLiteral("&Wohnen:1&Keller:0"));
    EXPECT_EQ(r.users[1].Views, QStringLiteral("&"));
    EXPECT_EQ(r.challenge, QStringLiteral("0a1b"));
    // A bare -1 is the engine's way to say that no slot is free, and it has a flag of its own. A
    // slot that isn't a number gives slot -1 instead, and a reply without users or challenge still
    // yields its slot.
    EXPECT_TRUE(ParseSignOnReply(QStringLiteral("-1")).noFreeSlot);
    EXPECT_EQ(ParseSignOnReply(QStringLiteral("x;1;P;D")).slot, -1);
    EXPECT_EQ(ParseSignOnReply(QStringLiteral("7;1;P;D")).slot, 7);
}

// A right check's reply gives its rights and, when the engine gave one, a device
// token; anything else that looks like one is rights as they came.
TEST(EngineReplies, AUserCheckReplyWithADeviceToken) {
    // 32 characters is the exact length taken. The cases below also try 31 characters and upper
    // case; both leave the token empty and pass the whole reply through as rights.
    const QString token(32, u'e');
    const struct {
        QString reply, rights, token;
    } cases[] = {
        {QStringLiteral("Wohnen:1&Keller:0"), QStringLiteral("Wohnen:1&Keller:0"), QString()},
        {QStringLiteral(""), QStringLiteral(""), QString()},
        {QStringLiteral("@DTK:") + token + QStringLiteral("#Wohnen:1"), QStringLiteral("Wohnen:1"), token},
        {QStringLiteral("@DTK:") + token + QStringLiteral("#"), QStringLiteral(""), token},
        {QStringLiteral("@DTK:") + QString(31, u'e') + QStringLiteral("#x"),
         QStringLiteral("@DTK:") + QString(31, u'e') + QStringLiteral("#x"), QString()},
        {QStringLiteral("@DTK:") + QString(32, u'E') + QStringLiteral("#x"),
         QStringLiteral("@DTK:") + QString(32, u'E') + QStringLiteral("#x"), QString()},
    };
    // Both fields are checked in each case, because a token taken by mistake would also cut its
    // text out of the rights.
    for (const auto& c : cases) {
        const UserCheckReply r = ParseUserCheckReply(c.reply);
        EXPECT_EQ(r.rights, c.rights) << c.reply.toStdString();
        EXPECT_EQ(r.deviceToken, c.token) << c.reply.toStdString();
    }
    // Without a token the last ';' stays, so the request has the same number of fields either way
    // and the token field is just empty.
    EXPECT_EQ(UserCheckFields(QString()), QStringLiteral(";W;KT;"));
    EXPECT_EQ(UserCheckFields(token), QStringLiteral(";W;KT;") + token);
}

// Each bracketed group is one view: name, top, left, width, height, picture and colour. The number
// in front is not held against the groups, as 12 is announced here and three follow.
TEST(EngineReplies, ViewListByTheUsersRights) {
    const QString reply =
        QStringLiteral("(12);[Wohnen;5;6;700;500;bild.jpg;255];[Keller;x;;;;;];[Dach;1;1;1;1;;];");
    TUsers anna;
    // The rights have the form that ParseSignOnReply gives them, with '&' before each name. The
    // digit after the colon decides InputOK: 1 allows input for "Wohnen", 0 only shows "Keller".
    anna.Views = QStringLiteral("&Wohnen:1&Keller:0");
    ViewListResult r = ParseViewList(reply, &anna, true, true);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.views.size(), 2u); // no "Dach", no all-objects view for a user with rights
    EXPECT_EQ(r.views[0].Name, QStringLiteral("Wohnen"));
    EXPECT_EQ(r.views[0].Top, 5);
    EXPECT_EQ(r.views[0].StdDir, 1);
    EXPECT_EQ(r.views[0].BKColor, 255);
    EXPECT_TRUE(r.views[0].InputOK);
    EXPECT_FALSE(r.views[1].InputOK);
    // "Keller" has an 'x' for its top and nothing for its width. Such fields fall back to the
    // defaults, 30 and 610, and the view itself is kept.
    EXPECT_EQ(r.views[1].Top, 30);
    EXPECT_EQ(r.views[1].Width, 610);

    // Without a user no view is filtered out, so "Dach" is there too.
    r = ParseViewList(reply, nullptr, false, false);
    EXPECT_EQ(r.views.size(), 3u);
    // The last argument asks for the all-objects view, which is added behind the engine's own
    // three. That is why back() is the one to look at.
    r = ParseViewList(reply, nullptr, false, true);
    ASSERT_EQ(r.views.size(), 4u);
    EXPECT_EQ(ViewListText(r.views.back()), QStringLiteral("Alle Objekte"));
    r = ParseViewList(QStringLiteral("(0);"), nullptr, false, false);
    ASSERT_EQ(r.views.size(), 1u); // no view: the all-objects view
    // A reply without the count in front is still read, and missingCount reports it. A count that
    // is there but isn't a number, as in "(x);" below, makes the whole result not ok.
    r = ParseViewList(QStringLiteral("[A;1;2;3;4;;]"), nullptr, false, false);
    EXPECT_TRUE(r.missingCount);
    EXPECT_EQ(r.views.size(), 1u);
    EXPECT_FALSE(ParseViewList(QStringLiteral("(x);[A]"), nullptr, false, false).ok);
}

// "*A" to a sign-on: the text names the own address and, where the client knows
// another, the one the engine sees; an empty setting is the address the library
// named; without another address known it names the translation between.
TEST(EngineReplies, ARefusedOwnAddressNamesWhatIsKnown) {
    // The unwanted text guards against a wrong branch or an empty insert: "()" and the double
    // blank after "Adresse" would show up if an unknown address were put in anyway. When both
    // addresses are equal, the text must not advise setting the one that is already set.
    const struct {
        const char *own, *seen, *wanted, *unwanted;
    } cases[] = {
        {"192.168.1.5", "10.0.0.7",
         "Die eigene Adresse 192.168.1.5 der Verbindungseinstellungen ist nicht die "
         "Adresse, unter der die Zentrale diesen Rechner sieht (10.0.0.7). Bitte die "
         "eigene Adresse auf 10.0.0.7 setzen",
         "Container"},
        {"192.168.1.5", "192.168.1.5",
         "nicht unter der eigenen Adresse 192.168.1.5, sondern unter einer anderen "
         "(ein Router oder ein Container dazwischen setzt die Adresse um)",
         "(192.168.1.5)"},
        {"192.168.1.5", "", "nicht unter der eigenen Adresse 192.168.1.5, sondern", "()"},
        {"", "10.0.0.7", "nicht unter der eigenen Adresse 10.0.0.7, sondern", "(10.0.0.7)"},
        {"", "", "nicht unter der Adresse, mit der er sich anmeldet, sondern", "Adresse  "},
    };
    for (const auto& c : cases) {
        const QString text = OwnAddressRefusedText(QString::fromLatin1(c.own), QString::fromLatin1(c.seen));
        // The first and last sentence are common to the five cases; only the middle depends on
        // what is known. The test looks for pieces of it, so the wording between them may change.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Die Zentrale lehnt die Anmeldung ab: ")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.wanted))) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromLatin1(c.unwanted))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("DRAVIX_TRUSTED_NETS eintragen."))) << text.toStdString();
    }
}

TEST(EngineReplies, ProgramNamesThatAreNoSafeFileName) {
    // Both kinds of slash are refused whatever the platform, as are the parent folder, control
    // characters and the empty name. An empty result means "not usable", so callers must check for
    // it before building a path.
    for (const char* bad : {"", "../x", "a/b", "a\\b", "..", "a\x01"})
        EXPECT_TRUE(SafeFileName(QString::fromLatin1(bad)).isEmpty()) << bad;
    EXPECT_EQ(SafeFileName(QStringLiteral("Testhaus")), QStringLiteral("Testhaus"));
    // A program name that is refused leads to the common file name rather than to an error. With
    // false as the first argument the program name isn't used, even when it is a good one.
    EXPECT_EQ(ViewPlacesFileName(true, QStringLiteral("../etc/x")), QStringLiteral("Views.VID"));
    EXPECT_EQ(ViewPlacesFileName(true, QStringLiteral("Haus")), QStringLiteral("Haus.VID"));
    EXPECT_EQ(ViewPlacesFileName(false, QStringLiteral("Haus")), QStringLiteral("Views.VID"));
}

TEST(UserProof, HmacSha256OverTheChallengeKeyedWithThePbkdf2Key) {
    // Reference computed apart (Python's hashlib and hmac): key = PBKDF2-HMAC-SHA256
    // of "geh\xe9im" with the salt bytes and "J\xfcrgen" (Windows-1252), 1000 rounds;
    // proof = HMAC-SHA256 of the whole challenge text with that key.
    const QString challenge =
        QString(64, u'0') + QStringLiteral("$pbkdf2-sha256$1000$00112233445566778899aabbccddeeff");
    // The umlaut and the accent make the encoding count: in UTF-8 each would be two bytes, and the
    // proof would differ from the reference.
    const QString name = QStringLiteral("J\u00fcrgen");
    const QString password = QStringLiteral("geh\u00e9im");
    EXPECT_EQ(UserProof(name, password, challenge),
              QStringLiteral("0c35e1dcf660f0db7bfbf0d19570ae28174c6da21cf9481beb1e904812022278"));
    // Two users with the same password therefore have different keys, even under one challenge.
    EXPECT_NE(UserProof(QStringLiteral("Jurgen"), password, challenge), UserProof(name, password, challenge))
        << "the name is part of the salt";
    const TProofKey key = TProofKey::derive(name, password, challenge);
    // The request is slot, name and proof, parted by ';'. The name goes in as text; only for the
    // derivation is it turned into bytes.
    EXPECT_EQ(
        key.checkRequest(3, challenge),
        QStringLiteral("3;J\u00fcrgen;0c35e1dcf660f0db7bfbf0d19570ae28174c6da21cf9481beb1e904812022278"));
    // A challenge without the derivation (or with a bad one) gets no proof: the
    // password-keyed form would be quick to test offline.
    const QString bad[] = {
        QString(64, u'0'),
        QString(64, u'0') + QStringLiteral("$pbkdf2-sha256$0$0011"),
        QString(64, u'0') + QStringLiteral("$pbkdf2-sha256$1000001$0011"),
        QString(64, u'0') + QStringLiteral("$pbkdf2-sha256$10000000$0011"),
        QString(64, u'0') + QStringLiteral("$pbkdf2-sha256$1000$001"),
        QString(64, u'0') + QStringLiteral("$pbkdf2-sha256$1000$00zz"),
        QString(64, u'0') + QStringLiteral("$pbkdf2-sha256$1000$"),
        QString(64, u'0') + QStringLiteral("$pbkdf2-sha256$x$0011"),
    };
    // In order: no derivation at all, zero rounds, one round above the bound, far above it, an odd
    // count of hex digits, a character that is no hex digit, no salt, and rounds that aren't a
    // number. UserProof and derive must both refuse each one.
    for (const QString& c : bad) {
        EXPECT_TRUE(UserProof(name, password, c).isEmpty()) << c.toStdString();
        EXPECT_TRUE(TProofKey::derive(name, password, c).empty()) << c.toStdString();
    }
    // The salt is the same as in the refused cases for rounds, so the number of rounds alone
    // decides. This derivation does a thousand times the rounds of the others here, which makes it
    // the slow step of the test.
    EXPECT_FALSE(UserProof(name, password, QString(64, u'0') + QStringLiteral("$pbkdf2-sha256$1000000$0011"))
                     .isEmpty())
        << "the bound itself is taken";
}

// The key kept for signing on again proves every later challenge of the same engine
// run (same rounds and salt), as a fresh derivation from the password would, and no
// challenge of another run; a key moved on or cleared proves nothing.
TEST(UserProof, AKeptKeyProvesLaterChallengesOfTheSameRunOnly) {
    const QString parameters = QStringLiteral("$pbkdf2-sha256$1000$00112233445566778899aabbccddeeff");
    // The two challenges share rounds and salt and differ only in the 64 characters in front, as
    // two challenges of one engine run do.
    const QString first = QString(64, u'0') + parameters;
    const QString later = QString(64, u'7') + parameters;
    const QString password = QStringLiteral("geheim");
    TProofKey key = TProofKey::derive(QStringLiteral("anna"), password, first);
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(key.name(), QStringLiteral("anna"));
    EXPECT_TRUE(key.fits(later));
    // The key depends on name, password, rounds and salt but not on the front part, so the kept
    // key and a fresh derivation agree. The proof covers the whole text, which is why the one for
    // the first challenge differs.
    EXPECT_EQ(key.proof(later), UserProof(QStringLiteral("anna"), password, later));
    EXPECT_NE(key.proof(later), key.proof(first));
    // Only the last byte of the salt differs from the kept one, so comparing just the start of the
    // parameters would not be enough. The next challenge has the same salt but 2000 rounds.
    const QString otherRun =
        QString(64, u'7') + QStringLiteral("$pbkdf2-sha256$1000$00112233445566778899aabbccddee00");
    const QString otherRounds =
        QString(64, u'7') + QStringLiteral("$pbkdf2-sha256$2000$00112233445566778899aabbccddeeff");
    // The three ways to use the key must agree: where fits() says no, neither a proof nor a
    // request may come out. The last challenge has no parameters at all.
    for (const QString& c : {otherRun, otherRounds, QString(64, u'7')}) {
        EXPECT_FALSE(key.fits(c)) << c.toStdString();
        EXPECT_TRUE(key.proof(c).isEmpty()) << c.toStdString();
        EXPECT_TRUE(key.checkRequest(1, c).isEmpty()) << c.toStdString();
    }
    // The moved-from key is read on purpose. C++ alone doesn't promise that a move empties its
    // source, so the class has to see to it that only one object holds the key.
    TProofKey kept = std::move(key);
    EXPECT_TRUE(key.empty());
    EXPECT_TRUE(key.proof(later).isEmpty());
    EXPECT_EQ(kept.proof(later), UserProof(QStringLiteral("anna"), password, later));
    kept.clear();
    EXPECT_TRUE(kept.empty());
    EXPECT_FALSE(kept.fits(later));
}

TEST(ClientSettings, AnEmptyStoreGivesTheDefaultsAndSavingRoundTrips) {
    // Declared before the first settings call and kept until the end of the test, since the
    // defaults can only be seen in an empty store.
    TempXdgFolders xdg;
    ClientSettings s = LoadSettings();
    EXPECT_EQ(s.Config.IPPortCent, 2110);
    EXPECT_EQ(s.Config.IPPortOwn, 3100);
    EXPECT_FALSE(s.Config.AutoConnect);
    EXPECT_TRUE(s.Config.CheckAliveConnection); // the table's default, also without the key
    EXPECT_EQ(QRect(s.Config.AutoLeft, s.Config.AutoTop, s.Config.AutoWidth, s.Config.AutoHeight),
              QRect(10, 10, 640, 480));
    // No window place is known until one has been saved, which is different from a place of zeros.
    EXPECT_FALSE(s.MainPlace);

    s.Config.ShowAllObjects = true;
    // Saved against its default of true: if loading took a stored false for a missing key, the
    // default would come back.
    s.Config.CheckAliveConnection = false;
    // The window's place is an argument of its own and doesn't come from s.MainPlace, which is
    // still unset here.
    SaveSettings(s, QStringLiteral("/opt/x"), QRect(5, 6, 300, 200), QString(), 0);
    const ClientSettings back = LoadSettings();
    EXPECT_TRUE(back.Config.ShowAllObjects);
    EXPECT_FALSE(back.Config.CheckAliveConnection); // a stored false stays
    EXPECT_EQ(back.MainPlace, QRect(5, 6, 300, 200));
    auto init = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Lumara\\INIT"));
    ASSERT_TRUE(init);
    EXPECT_EQ(init->readText(QStringLiteral("REL")), QStringLiteral("2.76 / 201118"));
    EXPECT_TRUE(SettingsKey::exists(QStringLiteral("Software\\Zelvaro\\Lumara\\CONNECT")));
}

// A device token is kept per engine and user in the owner-only settings file,
// whatever characters their names hold; an empty one removes it.
TEST(ClientSettings, DeviceTokensAreKeptPerEngineAndUser) {
    TempXdgFolders xdg;
    const QString engine = QStringLiteral("192.168.1.5:2110"), token(32, u'c');
    // These characters have a meaning elsewhere: the backslash parts the levels of a settings
    // path, and ';', '=' and the brackets are syntax in INI-like files. Used raw, such a name
    // could end up under another key.
    const QString odd = QStringLiteral("J\u00fcrgen;=/\\[x]");
    EXPECT_TRUE(LoadDeviceToken(engine, odd).isEmpty());
    SaveDeviceToken(engine, odd, token);
    SaveDeviceToken(engine, QStringLiteral("anna"), QString(32, u'd'));
    EXPECT_EQ(LoadDeviceToken(engine, odd), token);
    EXPECT_TRUE(LoadDeviceToken(QStringLiteral("192.168.1.6:2110"), odd).isEmpty()) << "another engine";
    auto key = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Lumara\\DEVICETOKENS"));
    ASSERT_TRUE(key);
    // Qt reports the rights of the owner and of the current user as separate flags, so both pairs
    // are masked out. Whatever is left would be access for the group or others, or a right to
    // execute.
    EXPECT_EQ(QFileInfo(key->fileName()).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                            QFile::WriteUser),
              QFileDevice::Permissions()) << "owner-only";
    // Saving an empty token removes this user's entry alone; the one for "anna" on the same engine
    // has to stay.
    SaveDeviceToken(engine, odd, QString());
    EXPECT_TRUE(LoadDeviceToken(engine, odd).isEmpty());
    EXPECT_EQ(LoadDeviceToken(engine, QStringLiteral("anna")), QString(32, u'd'));
}

TEST(ClientSettings, TheEngineAddressWhereTheConfigurationProgramKeepsIt) {
    TempXdgFolders xdg;
    auto old = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Ulbrenta\\CONNECTION"),
                                 SettingsRoot::CurrentUser, true);
    old->writeText(QStringLiteral("EXECIP"), QStringLiteral("10.0.0.9"));
    // Written out before LoadSettings reads the store, so the value is there to be found.
    old->flush();
    // While there is no other key, the address is taken from this one.
    EXPECT_EQ(LoadSettings().Config.IPAdrCent, QStringLiteral("10.0.0.9"));
    auto central = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\central\\CONNECTION"),
                                     SettingsRoot::CurrentUser, true);
    central->writeText(QStringLiteral("EXECIP"), QStringLiteral("10.0.0.5"));
    central->writeInteger(QStringLiteral("EXECP"), 2111);
    central->flush();
    const ClientSettings s = LoadSettings();
    EXPECT_EQ(s.Config.IPAdrCent, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(s.Config.IPPortCent, 2111);
}

TEST(ClientFiles, ConnectionsAndViewPlacesRoundTrip) {
    QTemporaryDir dir;
    // Filled by push_back because an entry owns its object through a unique_ptr and can't be
    // copied out of an initializer list.
    std::vector<TConnectionEntry> list;
    list.push_back(
        {QStringLiteral("Haus"), std::make_unique<TConObj>(TConObj{QStringLiteral("10.0.0.1:2111")})});
    // An entry may have no object. It is written as its name alone, without a ';', and must come
    // back by that name.
    list.push_back({QStringLiteral("Büro"), nullptr});
    ASSERT_TRUE(SaveConnectionList(dir.path(), list));
    QFile file(dir.path() + QStringLiteral("/Lumara.CON"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The exact bytes matter: a section line first, CRLF line ends, and the umlaut as the single
    // byte FC rather than as UTF-8.
    EXPECT_EQ(file.readAll(), QByteArray("@Connections\r\nHaus;10.0.0.1:2111\r\nB\xFCro\r\n"));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(";ohne Name\r\n@Other\r\nx;y\r\n"); // skipped: no name, another section
    // Closing writes the buffered lines out; before that the loader might not see them.
    file.close();
    const std::vector<TConnectionEntry> back = LoadConnectionList(dir.path());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Object->URL, QStringLiteral("10.0.0.1:2111"));
    EXPECT_EQ(back[1].Name, QStringLiteral("Büro"));

    const QString places = dir.path() + QStringLiteral("/Views.VID");
    ASSERT_TRUE(SaveViewPlaces(places, {{QStringLiteral("*ALL1"), QRect(3, 4, 500, 400)},
                                        {QStringLiteral("Wohnen"), QRect(11, 12, 13, 14)}}));
    // The order differs from that in the file, so places must be matched by name and not by
    // position. "Keller" has no line there and keeps its default top of 30.
    std::vector<TViewInfo> views(3);
    views[0].Name = QStringLiteral("Wohnen");
    views[1].Name = QStringLiteral("*ALL1");
    views[2].Name = QStringLiteral("Keller");
    LoadViewPlaces(places, views);
    EXPECT_EQ(QRect(views[0].Left, views[0].Top, views[0].Width, views[0].Height), QRect(11, 12, 13, 14));
    EXPECT_EQ(QRect(views[1].Left, views[1].Top, views[1].Width, views[1].Height), QRect(3, 4, 500, 400));
    EXPECT_EQ(views[2].Top, 30);

    ASSERT_TRUE(SaveViewPlaces(places, {{QStringLiteral("Wohnen"), QRect(1, 1, 1, 1)}}));
    QFile broken(places);
    ASSERT_TRUE(broken.open(QIODevice::Append));
    // The bad line comes after a good one. The error is reported, yet "Wohnen" still gets its new
    // place, and "Keller" keeps 30, where a line taken in part could have left a 1.
    broken.write("Keller;x;1;1;1\r\n");
    broken.close();
    QString error;
    LoadViewPlaces(places, views, &error);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(views[0].Top, 1);
    EXPECT_EQ(views[2].Top, 30);
}

} // namespace

} // namespace lumara
