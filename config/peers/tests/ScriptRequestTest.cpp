// The central's script request (names) and the parameter helpers.

#include "config/peers/CcuScript.h"
#include "testsupport/config/PeerServiceFixture.h"

#include "common/qt/SettingsStore.h"

namespace quintor {

namespace {

TEST(CcuScript, RequestHasTheFourteenLineScriptAndOptionalCredentials) {
    const QString script = CcuNamesScript();
    // Thirteen line breaks and none at the end make fourteen lines.
    EXPECT_EQ(script.count(u'\n'), 13);
    EXPECT_FALSE(script.endsWith(u'\n'));
    // section counts from 0, so 4 is the fifth line and 9 the tenth. The script marks a device
    // name with ";@" and a channel name with ";&", and both entries end with ";".
    EXPECT_EQ(script.section(u'\n', 4, 4),
              "    WriteLine(\";@\" # dev.Address() # \"=\" # dev.Name() # \";\");");
    EXPECT_EQ(script.section(u'\n', 9, 9),
              "        WriteLine(\";&\" # ch.Address() # \"=\" # ch.Name() # \";\");");
    const QByteArray plain = CcuScriptRequest("10.0.0.5", 8181, {}, {});
    EXPECT_TRUE(plain.startsWith("POST /Test.exe HTTP/1.1\r\n"));
    EXPECT_TRUE(plain.contains("\r\nContent-Type: text/xml; charset=utf-8\r\n"));
    // An empty user and password leave the header out altogether, instead of sending empty
    // credentials.
    EXPECT_FALSE(plain.contains("Authorization"));
    // The blank line ends the headers, and the script follows as the body with nothing after it.
    EXPECT_TRUE(plain.endsWith("\r\n\r\n" + script.toUtf8()));
    const QByteArray withUser = CcuScriptRequest("10.0.0.5", 8181, "admin", "geheim");
    EXPECT_TRUE(
        withUser.contains("\r\nAuthorization: Basic " + QByteArray("admin:geheim").toBase64() + "\r\n"));
}

// A charset in the content type decides the decoding. Without one the bytes are read as UTF-8, and
// as Windows-1252 when they are not valid UTF-8: a lone FC byte is no UTF-8, so the fifth case
// takes that last way.
TEST(CcuScript, ReplyTextByCharsetThenUtf8ThenWindows1252) {
    struct Case {
        QByteArray contentType;
        QByteArray body;
        QString text;
    };
    // The literals are split after the hex escapes because the "c" of "che" is itself a hex digit
    // and would be taken into the escape.
    const Case cases[] = {
        {"text/plain; charset=ISO-8859-1",
         "K\xfc"
         "che",
         QString::fromUtf8("Küche")},
        {"text/plain; charset=utf-8",
         "K\xc3\xbc"
         "che",
         QString::fromUtf8("Küche")},
        {"text/plain; charset=\"windows-1252\"", "\x80", QString::fromUtf8("€")},
        {"text/plain",
         "K\xc3\xbc"
         "che",
         QString::fromUtf8("Küche")},
        {"text/plain",
         "K\xfc"
         "che \x80",
         QString::fromUtf8("Küche €")},
        {"", ";@KEQ1=Licht;", ";@KEQ1=Licht;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeReplyText(c.contentType, c.body), c.text) << c.contentType.constData();
    // Content-Length 3 cuts the six bytes after the blank line down to "abc".
    const HttpReply reply =
        ParseHttpReply("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Type: a/b\r\n\r\nabcdef");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "abc");
    EXPECT_EQ(reply.contentType, "a/b");
    // Status 0 marks bytes that are no HTTP reply.
    EXPECT_EQ(ParseHttpReply("garbage").status, 0);
}

TEST(CcuScript, ValueIdAndType) {
    // The value's own name stands before the brace; the result is taken from the ID and TYPE
    // fields. A missing TYPE leaves the part after the colon empty, and an empty text leaves just
    // the colon.
    EXPECT_EQ(ValueIdTypeOf("{LEVEL:{DEFAULT:0,ID:\"LEVEL\",TYPE:\"FLOAT\",UNIT:\"100%\"}}"), "LEVEL:FLOAT");
    EXPECT_EQ(ValueIdTypeOf("{STATE:{DEFAULT:false,ID:\"STATE\"}}"), "STATE:");
    EXPECT_EQ(ValueIdTypeOf(""), ":");
}

class ScriptRequestTest : public PeerServiceFixture {
protected:
    void SetUp() override {
        // A fatal failure in a called function returns only from that function; the macro makes
        // this SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(PeerServiceFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(openPeerService());
    }
};

// Runs both ways to the central against one simulator: names over the script port, parameter data
// over XML-RPC. One fixture file feeds both, and the log shows what was sent.
TEST_F(ScriptRequestTest, NamesComeFromTheScriptPortAndParameterDescriptionsFromTheCentral) {
    const QString log = folder.path() + "/central.log";
    const QString fixture = folder.path() + "/central.txt";
    {
        // The block ends the life of f, which closes the file and writes it out before the
        // simulator is started with it.
        QFile f(fixture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# a dimmer\n"
                "device ADDRESS=KEQ0000001;TYPE=HM-LC-Dim1T-FM;CHILDREN=KEQ0000001:1\n"
                "description KEQ0000001:1 VALUES LEVEL DEFAULT=0;ID=LEVEL;TYPE=FLOAT;UNIT=100%\n"
                "paramset KEQ0000001:1 MASTER AES_ACTIVE=0\n"
                "names ;@KEQ0000001=Dimmer Flur;\n"
                "names ;&KEQ0000001:1=Dimmer Flur:1;\n");
    }
    {
        // The script request takes its user and password from these settings, so they must be
        // written before it. The Authorization check below relies on them.
        auto key =
            SettingsKey::open("Software\\Zelvaro\\central\\CONNECTION", SettingsRoot::CurrentUser, true);
        key->writeText("SCRIPTUSER", "admin");
        key->writeText("SCRIPTPASSW", "geheim");
        key->flush();
    }
    SimProcess central(QStringLiteral("SimCentral"),
                       {"--xmlrpc", QString::number(TestPort(2001)), "--devices", fixture, "--script",
                        QString::number(TestPort(8181)), "--log", log});
    ASSERT_TRUE(WaitForListener(TestPort(8181)));
    // The fallback "(none)" keeps a request without an answer text apart from an empty name list
    // in the failure output.
    const QString names = resultOf<std::optional<QString>>([&](auto done) {
                              imports->requestCentralDeviceNames("127.0.0.1", done);
                          }).value_or("(none)");
    EXPECT_EQ(names, ";@KEQ0000001=Dimmer Flur;\n;&KEQ0000001:1=Dimmer Flur:1;\n");
    const QStringList scripts = LogLines(log).filter(" script POST /Test.exe HTTP/1.1");
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_TRUE(scripts[0].contains("Content-Type: text/xml; charset=utf-8"));
    EXPECT_TRUE(scripts[0].contains("Authorization: Basic " + QByteArray("admin:geheim").toBase64()));
    // The log keeps a request on one line, with each line break written as a backslash and a
    // letter, so the expected script is put in the same form before comparing.
    QString body = CcuNamesScript();
    body.replace(u'\n', QStringLiteral("\\n"));
    EXPECT_TRUE(scripts[0].endsWith("\\r\\n\\r\\n" + body));
    EXPECT_TRUE(messages.isEmpty());

    EXPECT_EQ(resultOf<QString>(
                  [&](auto done) { imports->requestValueIdType("KEQ0000001:1", "127.0.0.1", 2001, done); }),
              "LEVEL:FLOAT");
    // An address the central does not know gives an empty string, not the lone colon that
    // ValueIdTypeOf makes of an empty text.
    EXPECT_EQ(resultOf<QString>(
                  [&](auto done) { imports->requestValueIdType("KEQ9999999:1", "127.0.0.1", 2001, done); }),
              "");
    EXPECT_EQ(resultOf<QString>([&](auto done) {
                  imports->requestParamSet("KEQ0000001:1", "127.0.0.1", "MASTER", 2001, done);
              }),
              "{AES_ACTIVE:0}");
}

// The service shows nothing itself: the import tells the person at its end.
TEST_F(ScriptRequestTest, ARefusedScriptPortGivesNoNamesAndNoMessage) {
    bool answered = false;
    // Starts with a value, so the nullopt checked below can only have come from the callback.
    std::optional<QString> names = QString();
    // No simulator is started in this test, so the script port has no listener and the request
    // must still answer.
    imports->requestCentralDeviceNames("127.0.0.1", [&](std::optional<QString> text) {
        names = std::move(text);
        answered = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return answered; }, 30000));
    EXPECT_EQ(names, std::nullopt);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(TPeerImportRequests::namesNotReadText().startsWith(
        "Namen konnten nicht aus der CCU gelesen werden."));
}

} // namespace

} // namespace quintor
