// The SMTP client against a mail server on loopback: security modes, login
// methods, refusals, and the message exactly as the server receives it.
#include <gtest/gtest.h>

#include "common/xmlrpc/Base64.h"
#include "engine/net/Smtp.h"
#include "engine/net/TlsClient.h"
#include "testsupport/SmtpPeer.h"

#include <ctime>
#include <fstream>
#include <regex>

namespace {

// The login the peers are told to accept. The wrong-password cases leave these alone and have the
// client send "falsch".
constexpr const char* kUser = "haus";
constexpr const char* kPassword = "s3cret-Wort";

class SmtpClientTest : public ::testing::Test {
protected:
    // The trust file stays set beyond a single test, so TearDown sets it back to empty for the
    // tests that follow.
    void SetUp() override { net::SetTlsTrustFile(SmtpPeer::CertPath("test-ca.pem")); }
    void TearDown() override { net::SetTlsTrustFile({}); }
};

// Sends one short mail; the error id (0 when it went).
int SendTo(int port, int security, const std::string& password,
           const std::string& recipient = "eins@example.de") {
    try {
        // The client lives inside the try, so an ECSmtp from any step becomes its number. Other
        // exceptions pass through and fail the test.
        CSmtp smtp;
        smtp.SetServer("127.0.0.1", port, true);
        smtp.SetSecurity(security);
        smtp.SetLogin(kUser);
        smtp.SetPassword(password);
        smtp.SetSenderMail("haus@example.de");
        smtp.AddRecipient(recipient);
        smtp.SetSubject("Test");
        smtp.AddMessageLine("Hallo");
        smtp.TransmitMail();
        return 0;
    } catch (const ECSmtp& e) {
        return e.GetErrorNum();
    }
}

// One mail sent to one server. An error of 0 means that the mail must arrive; any other value is
// the number SendTo must return, with no mail stored.
struct Case {
    const char* name;
    SmtpPeer::Options peer;
    int security;
    std::string password;
    int error;
    const char* authLine; // what the session's login began with; empty: no login
};
using O = SmtpPeer::Options;

// Every case gets a server of its own, so the mail count starts at zero and Session(1) belongs to
// that case. The failed ASSERT on the port leaves this helper and skips the cases after it.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SmtpPeer peer(c.peer);
        ASSERT_NE(peer.Port(), 0) << c.name;
        EXPECT_EQ(SendTo(peer.Port(), c.security, c.password), c.error) << c.name;
        EXPECT_EQ(peer.MailCount(), c.error == 0 ? 1 : 0) << c.name;
        // A refused first-byte handshake never reaches the server's session.
        if (c.error == 414 && c.peer.mode == "tls") continue;
        const std::string session = peer.Session(1);
        // An empty authLine is a check of its own: the session must then hold no "AUTH" at all,
        // which shows that the client kept its login to itself.
        if (*c.authLine) {
            EXPECT_NE(session.find(c.authLine), std::string::npos) << c.name << "\n" << session;
        } else {
            EXPECT_EQ(session.find("AUTH"), std::string::npos) << c.name << "\n" << session;
        }
        // A mail that went must also end its session properly, with QUIT.
        if (c.error == 0) {
            EXPECT_NE(session.find("QUIT\r\n"), std::string::npos) << c.name;
        }
        // Nothing of the mail goes out in plain text after a failed handshake.
        if (c.error == 414) {
            EXPECT_EQ(session.find("MAIL FROM"), std::string::npos) << c.name;
        }
    }
}

// The server lists "PLAIN LOGIN" but the session must begin with AUTH LOGIN, so the client's own
// preference decides and not the order offered. Asking for STARTTLS where it is not offered must
// end in 416, not in a plain-text mail. A certificate for another host gives 414 in both TLS
// modes.
TEST_F(SmtpClientTest, SecurityModes) {
    RunCases({
        {"plain, no login offered", O{"plain", "", "", kUser, kPassword, {}}, SmtpSecurity::None, kPassword,
         0, ""},
        {"STARTTLS, LOGIN before PLAIN",
         O{"starttls", "server-local.pem", "PLAIN LOGIN", kUser, kPassword, {}}, SmtpSecurity::StartTls,
         kPassword, 0, "AUTH LOGIN\r\n"},
        {"TLS, PLAIN", O{"tls", "server-local.pem", "PLAIN", kUser, kPassword, {}}, SmtpSecurity::Tls,
         kPassword, 0, "AUTH PLAIN "},
        {"STARTTLS not offered", O{"plain", "", "", kUser, kPassword, {}}, SmtpSecurity::StartTls, kPassword,
         416, ""},
        {"TLS, certificate of another host", O{"tls", "server-other.pem", "PLAIN", kUser, kPassword, {}},
         SmtpSecurity::Tls, kPassword, 414, ""},
        {"STARTTLS, certificate of another host",
         O{"starttls", "server-other.pem", "PLAIN", kUser, kPassword, {}}, SmtpSecurity::StartTls, kPassword,
         414, ""},
    });
}

// Each server offers a single method, so the client has no choice and the case tests that method
// alone. A wrong password gives a number that depends on the step refused: 406 for LOGIN and
// CRAM-MD5, 302 for PLAIN, 306 for DIGEST-MD5. With no method the client knows, it gives up with
// 417 before sending any AUTH.
TEST_F(SmtpClientTest, LoginMethods) {
    RunCases({
        {"TLS, CRAM-MD5 only", O{"tls", "server-local.pem", "CRAM-MD5", kUser, kPassword, {}},
         SmtpSecurity::Tls, kPassword, 0, "AUTH CRAM-MD5\r\n"},
        {"STARTTLS, DIGEST-MD5", O{"starttls", "server-local.pem", "DIGEST-MD5", kUser, kPassword, {}},
         SmtpSecurity::StartTls, kPassword, 0, "AUTH DIGEST-MD5\r\n"},
        {"LOGIN, wrong password", O{"plain", "", "LOGIN", kUser, kPassword, {}}, SmtpSecurity::None, "falsch",
         406, "AUTH LOGIN\r\n"},
        {"PLAIN, wrong password", O{"plain", "", "PLAIN", kUser, kPassword, {}}, SmtpSecurity::None, "falsch",
         302, "AUTH PLAIN "},
        {"CRAM-MD5, wrong password", O{"plain", "", "CRAM-MD5", kUser, kPassword, {}}, SmtpSecurity::None,
         "falsch", 406, "AUTH CRAM-MD5\r\n"},
        {"DIGEST-MD5, wrong password", O{"plain", "", "DIGEST-MD5", kUser, kPassword, {}}, SmtpSecurity::None,
         "falsch", 306, "AUTH DIGEST-MD5\r\n"},
        {"no known method", O{"plain", "", "XOAUTH2", kUser, kPassword, {}}, SmtpSecurity::None, kPassword,
         417, ""},
    });
}

TEST_F(SmtpClientTest, RefusedRecipientThrowsItsError) {
    // The last option lists the recipients this server refuses. It offers no login, so the empty
    // password plays no part and the refusal is the first error met.
    SmtpPeer peer({"plain", "", "", "", "", {"weg@example.de"}});
    ASSERT_NE(peer.Port(), 0);
    EXPECT_EQ(SendTo(peer.Port(), SmtpSecurity::None, "", "weg@example.de"), 309);
    EXPECT_EQ(CSmtp::ErrorText(309), "Server returned error after sending RCPT TO");
    EXPECT_EQ(peer.MailCount(), 0);
}

// 0 has an empty text, while ids without a text of their own, such as 109 and 403, share one
// fallback.
TEST(SmtpClient, ErrorTextsAndReplyKeywords) {
    const std::pair<int, const char*> texts[] = {
        {0, ""},
        {104, "Function connect failed"},
        {406, "Bad login or password"},
        {416, "The STARTTLS command is not supported by the server"},
        {109, "Undefined error id"},
        {403, "Undefined error id"},
    };
    for (const auto& [id, text] : texts)
        EXPECT_EQ(ECSmtp(id).GetErrorText(), text) << id;

    // The reply mixes the forms a keyword can take: after "AUTH=", in lower case, and on the last
    // line, where a space follows the code. Words must match whole, so "CRAM" is not found in
    // "cram-md5", and the reply code 250 is no keyword.
    const std::string ehlo =
        "250-peer greets you\r\n250-AUTH=LOGIN\r\n250-auth cram-md5 PLAIN\r\n250 STARTTLS\r\n";
    const std::pair<const char*, bool> words[] = {
        {"LOGIN", true}, {"CRAM-MD5", true}, {"PLAIN", true}, {"STARTTLS", true},
        {"AUTH", true},  {"peer", true},     {"CRAM", false}, {"250", false},
    };
    for (const auto& [word, found] : words)
        EXPECT_EQ(CSmtp::ReplyHasKeyword(ehlo, word), found) << word;
}

TEST(SmtpClient, MessageArrivesAsBuiltWithoutInjectedHeadersOrBareLineEnds) {
    SmtpPeer peer({"plain", "", "", "", "", {}});
    ASSERT_NE(peer.Port(), 0);
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folderPattern[] = "/tmp/smtp-attach-XXXXXX";
    const std::string folder = mkdtemp(folderPattern);
    const std::string picture = folder + "/bild.png";
    // 60 bytes are six more than one base64 line carries, so the attachment needs two lines. The
    // values wrap at 256 and include a zero, bytes above 127 and a line feed (i = 38: 266 - 256 =
    // 10), which must all survive.
    std::string bytes;
    for (int i = 0; i < 60; ++i)
        bytes += static_cast<char>(i * 7);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a client reads it.
    std::ofstream(picture, std::ios::binary) << bytes;
    // Header fields and lines with line breaks in them, and the picture attached.
    auto prepare = [&](CSmtp& smtp) {
        smtp.SetServer("127.0.0.1", peer.Port(), true);
        smtp.SetSenderName("Haus\r\nBcc: x@example.de");
        smtp.SetSenderMail("haus@example.de");
        smtp.AddRecipient("eins@example.de");
        smtp.SetSubject("Alarm\r\nBcc: evil@example.de");
        // The expected message still says "X-Mailer: PC", so this text must not show up in the
        // mail.
        smtp.SetXMailer("anything");
        // A carriage return is dropped at the end of a line and inside it ("a\rb" arrives as
        // "ab"). The line beginning with a dot gets a second one, and the peer keeps the mail with
        // it.
        smtp.AddMessageLine("Zeile 1\r");
        smtp.AddMessageLine(".versteckt");
        smtp.AddMessageLine("a\rb");
        smtp.AddAttachment(picture);
    };
    {
        CSmtp smtp;
        prepare(smtp);
        smtp.AddAttachment("ohne-pfad.txt"); // no folder: not attached
        EXPECT_THROW(smtp.TransmitMail(), ECSmtp) << "a missing attachment";
    }
    {
        CSmtp smtp;
        prepare(smtp);
        smtp.TransmitMail();
    }
    // The first mail stored is the second client's: the attempt with the missing attachment must
    // have left none.
    const std::string mail = peer.Mail(1);
    // The Date line depends on the clock, so it is cut off and checked by pattern. All that
    // follows is compared byte for byte.
    const std::size_t dateEnd = mail.find("\r\n");
    ASSERT_NE(dateEnd, std::string::npos) << mail;
    const std::string date = mail.substr(0, dateEnd);
    EXPECT_TRUE(std::regex_match(date, std::regex("Date: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), \\d\\d "
                                                  "[A-Z][a-z][a-z] \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}")))
        << date;
    std::tm local{};
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &local);
    // tm_gmtoff counts seconds east of UTC. 7200 gives 120 minutes and "+0200"; -12600 gives 210
    // minutes and "-0330", the sign being written separately.
    const int minutes = static_cast<int>(std::labs(local.tm_gmtoff) / 60) % (24 * 60);
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d%02d", local.tm_gmtoff < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    EXPECT_EQ(date.substr(date.size() - 5), zone);

    const std::string boundary = "__MESSAGE__ID__54yg6f6h6y456345";
    const std::string name = "=?UTF-8?B?" + base64Encode("bild.png") + "?=";
    // The attachment shows its file name without the folder. 54 bytes fill a base64 line of 72
    // characters, and the last 6 bytes make one of 8. The final boundary carries two more dashes
    // to close the message.
    const std::string expected = "From: HausBcc: x@example.de <haus@example.de>\r\n"
                                 "X-Mailer: PC\r\n"
                                 "To: <eins@example.de>\r\n"
                                 "Subject: AlarmBcc: evil@example.de\r\n"
                                 "MIME-Version: 1.0\r\n"
                                 "Content-Type: multipart/mixed; boundary=\"" +
                                 boundary + "\"\r\n\r\n--" + boundary +
                                 "\r\n"
                                 "Content-type: text/plain; charset=ISO-8859-1\r\n"
                                 "Content-Transfer-Encoding: 7bit\r\n\r\n"
                                 "Zeile 1\r\n"
                                 "..versteckt\r\n"
                                 "ab\r\n"
                                 "--" +
                                 boundary + "\r\nContent-Type: image/png; name=\"" + name +
                                 "\"\r\n"
                                 "Content-Transfer-Encoding: base64\r\n"
                                 "Content-Disposition: attachment; filename=\"" +
                                 name + "\"\r\n\r\n" + base64Encode(bytes.substr(0, 54)) + "\r\n" +
                                 base64Encode(bytes.substr(54)) + "\r\n\r\n--" + boundary + "--\r\n\r\n";
    EXPECT_EQ(mail.substr(dateEnd + 2), expected);
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

// A line longer than SMTP carries reaches a server that holds to the limit
// folded, every piece dot-stuffed where it begins with '.', and reads back whole.
TEST(SmtpClient, LongLinesAreFoldedToTheLimit) {
    // The peer is set to hold to 998 characters a line, so a client that does not fold fails at
    // the transmission already.
    SmtpPeer::Quirks quirks;
    quirks.lineLimit = 998;
    SmtpPeer peer({"plain", "", "", "", "", {}}, quirks);
    ASSERT_NE(peer.Port(), 0);
    // The 997 x leave room for one dot, so the cut falls among the dots and the next piece begins
    // with one. Its stuffed dot counts towards the limit, which leaves room for 997 of the text's
    // own.
    std::string line(997, 'x');
    line += std::string(998, '.') + std::string(2500, 'y') + "z";
    CSmtp smtp;
    smtp.SetServer("127.0.0.1", peer.Port(), true);
    smtp.SetSenderMail("haus@example.de");
    smtp.AddRecipient("eins@example.de");
    smtp.SetSubject("Lang");
    smtp.AddMessageLine(line);
    // A line of exactly the limit must go out in one piece.
    smtp.AddMessageLine(std::string(998, 'w'));
    ASSERT_NO_THROW(smtp.TransmitMail());
    const std::string mail = peer.Mail(1);
    const std::size_t body = mail.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos) << mail;
    std::string joined;
    std::size_t lines = 0;
    for (std::size_t at = body + 4; at < mail.size();) {
        const std::size_t end = mail.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string piece = mail.substr(at, end - at);
        // Measured before the stuffed dot is removed, because the limit holds for the line as
        // sent.
        EXPECT_LE(piece.size(), 998u);
        if (!piece.empty() && piece[0] == '.') piece.erase(0, 1); // the server takes the stuffed dot away
        joined += piece;
        ++lines;
        at = end + 2;
    }
    // Folding may add line breaks but no characters, so the pieces put together give both texts
    // again.
    EXPECT_EQ(joined, line + std::string(998, 'w'));
    // 997 x and a dot | a stuffed dot and 997 dots | 998 y | 998 y | 504 y and z | 998 w | the empty
    // line before the closing dot.
    EXPECT_EQ(lines, 7u);
}

} // namespace
