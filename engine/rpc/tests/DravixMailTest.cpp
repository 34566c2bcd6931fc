// Mail from the real engine to a mail server on loopback: a program's mail
// statement and the alarm notifier's "NotifyAlert" arrive as built, over
// STARTTLS and TLS with their logins; refusals and a wrong password show in
// the mail results that programs read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ByteCodeAssembler.h"
#include "common/EngineFileBuilder.h"
#include "testsupport/ServedEngineFixture.h"
#include "testsupport/SmtpPeer.h"

namespace {

using namespace EngineTest;
using enginefile::ValueType;
using XmlRpc::XmlRpcValue;

// The engine's account sends this password, and a peer that is meant to accept the login gets the
// same one. The tests also search output and files for it, so it has to be a text that appears
// nowhere else in them.
constexpr const char* kPassword = "Geheim-42";

// Builds a project in memory, saves it as an engine file and starts the engine on it. Launch
// writes the file, so objects, programs and settings must be in place before Launch or Start. The
// constructor takes indices 0 to 4, and what a test adds follows from 5.
class MailHome {
public:
    // The tests pair security 0 with a "plain" peer, 1 with "tls" and 2 with "starttls"; a new
    // test has to keep both sides matched.
    MailHome(int port, int smtpPort, int security) {
        project.versionLine = enginefile::versionLineFor(false, "mail");
        project.config.centralAddress = "127.0.0.1";
        project.config.ownAddress = "127.0.0.1";
        project.config.ownRpcPort = port;
        project.config.noCentralRegistration = true;
        project.mailAccount = {
            "SMS=127.0.0.1", "SMP=" + std::to_string(smtpPort), "SSL=" + std::to_string(security),
            "US=haus",       std::string("PW=") + kPassword,    "MA=<Haus Anlage>anlage@haus.de"};
        results = Add("ERG1", 'T', ValueType::Text, "-");
        Add("ERG2", 'T', ValueType::Text, "-");
        // The program addresses the second result as results + 1, and WaitForResult reads it the
        // same way, so ERG2 has to be added directly after ERG1.
        reader = Add("LESEN", 'M', ValueType::Bool, {},
                     "set " + V(results) + " = mailresult(1)\nset " + V(results + 1) + " = mailresult(2)");
        ready = Add("BEREIT", 'N', ValueType::Int, "0");
        // No test starts this program by a call; the engine runs it during its own start. BEREIT
        // going from 0 to 1 is the sign WaitReady polls for.
        Add("INIT_BEREIT", 'M', ValueType::Bool, {}, "set " + V(ready) + " = 1");
    }
    int Add(const std::string& name, char kind, ValueType type, const std::string& start = {},
            const std::string& program = {}) {
        // Each call appends one variable and one object, so both lists stay equally long and one
        // number serves as the index of both. Pushing to only one of them elsewhere would break
        // the owner and valueVar links of everything added later.
        const int index = static_cast<int>(project.objects.size());
        enginefile::Variable var;
        var.name = name;
        var.owner = index;
        var.objectValue = true;
        var.type = type;
        var.startValue = start;
        project.variables.push_back(var);
        enginefile::Object object;
        object.name = name;
        object.kind = kind;
        object.valueVar = index;
        if (!program.empty()) object.code = bytecode::assemble(program);
        project.objects.push_back(object);
        return index;
    }
    // A program that mails the three texts.
    void AddMailProgram(const std::string& to, const std::string& subject, const std::string& body) {
        // The three texts get consecutive indices. Added right after the constructor they are 5, 6
        // and 7, and the program reads "mail v5, v6, v7".
        const int first = Add("AN", 'T', ValueType::Text, to);
        Add("BETREFF", 'T', ValueType::Text, subject);
        Add("TEXT", 'T', ValueType::Text, body);
        Add("INIT_MAIL", 'M', ValueType::Bool, {},
            "mail " + V(first) + ", " + V(first + 1) + ", " + V(first + 2));
    }
    // A failed Launch ends it at once, without the 15 second wait for an engine that is not there.
    bool Start(EngineProcess& engine, const TempFolder& folder) {
        return Launch(engine, folder) && WaitReady(engine);
    }
    // Up to the moment the engine's port answers.
    bool Launch(EngineProcess& engine, const TempFolder& folder) {
        const fs::path file = folder.path() / "haus.QVP";
        std::string failure;
        if (!enginefile::saveEngineFile(file.string(), project, {}, &failure)) return false;
        // The variable has to be in the list before start, because a process receives its
        // environment when it is created.
        engine.extraEnvironment.push_back("DRAVIX_CA_FILE=" + SmtpPeer::CertPath("test-ca.pem"));
        return engine.start(folder.path(), file, *project.config.ownRpcPort);
    }
    bool WaitReady(EngineProcess& engine) {
        // Running: the engine has initialised (and emptied the mail queue).
        for (int waited = 0; waited < 15000; waited += 20) {
            // The value comes back as text although BEREIT is an Int, hence the comparison with
            // "1". Any other answer just leads to the next poll.
            if (engine.call("getvarvali", Params({ready})) == Params({"1"})) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Runs the reader program until the newest result holds the text; the
    // newest and the one before it.
    std::vector<std::string> WaitForResult(EngineProcess& engine, const std::string& text) const {
        std::vector<std::string> lines(2);
        for (int waited = 0; waited < 15000; waited += 100) {
            // A result reaches ERG1 and ERG2 only when the reader program runs, so each round
            // starts it again and gives it 100 ms before reading.
            engine.call("startmacroidx", Params({reader}));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            for (int i = 0; i < 2; ++i)
                lines[static_cast<std::size_t>(i)] =
                    engine.call("getvarvali", Params({results + i}))[0].asString();
            // Only the newest result decides; the older one comes from the same round. After 150
            // rounds without a match the last values read are returned, so the caller's check
            // fails and can print them.
            if (lines[0].find(text) != std::string::npos) break;
        }
        return lines;
    }
    static std::string V(int index) { return "v" + std::to_string(index); }

    enginefile::Project project;
    int results = 0;
    int reader = 0;
    int ready = 0;
};

// Waits up to ms for the engine's output (standard error while the system log
// is off) to hold every text.
bool OutputHolds(const EngineProcess& engine, const std::vector<std::string>& texts, int ms = 90000) {
    // The texts are checked before the time, so they are looked at once even with ms = 0 and once
    // more after the last sleep. Each round searches the whole output, so the order in which the
    // texts appear does not matter.
    for (int waited = 0;; waited += 100) {
        const std::string output = engine.output();
        if (std::all_of(texts.begin(), texts.end(),
                        [&output](const std::string& t) { return output.find(t) != std::string::npos; }))
            return true;
        if (waited >= ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The mail after its Date line.
std::string WithoutDate(const std::string& mail) {
    // The date changes with each run, so only its presence is checked. rfind from position 0 can
    // match only at the very start. EXPECT is needed here because a fatal ASSERT works only in
    // functions returning void.
    EXPECT_EQ(mail.rfind("Date: ", 0), 0u) << mail;
    const std::size_t end = mail.find("\r\n");
    return end == std::string::npos ? mail : mail.substr(end + 2);
}

// The comparison covers every header and its order. One line end is added after the body, so a
// body passed with its own "\r\n" ends in two.
std::string Expected(const std::string& to, const std::string& subject, const std::string& body) {
    return "From: Haus Anlage <anlage@haus.de>\r\nX-Mailer: PC\r\nTo: <" + to + ">\r\nSubject: " + subject +
           "\r\nMIME-Version: 1.0\r\nContent-type: text/plain; charset=\"ISO-8859-1\"\r\n"
           "Content-Transfer-Encoding: 7bit\r\n\r\n" +
           body + "\r\n";
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(DravixMail, ProgramMailArrivesOverStartTlsAndARefusalShowsInTheResults) {
    SmtpPeer peer({"starttls", "server-local.pem", "PLAIN LOGIN", "haus", kPassword, {"weg@haus.de"}});
    ASSERT_NE(peer.Port(), 0);
    TempFolder folder;
    MailHome home(FreePort(), peer.Port(), 2);
    home.project.config.alarmMailAddress = "alarm@haus.de";
    // The "<<" becomes a line break in the mail. The second line then starts with a dot, which
    // SMTP doubles because a lone dot ends the message, so the peer holds "..Zeile 2".
    home.AddMailProgram("weg@haus.de;eins@haus.de", "Fenster", "Zeile 1<<.Zeile 2");
    EngineProcess engine;
    ASSERT_TRUE(home.Start(engine, folder)) << engine.output();

    // One connection per recipient: the refused one, then the one that takes it.
    EXPECT_EQ(WithoutDate(peer.Mail(1)), Expected("eins@haus.de", "Fenster", "Zeile 1\r\n..Zeile 2\r\n"));
    // Mails and sessions are counted apart: the first mail came in the second session.
    for (int session = 1; session <= 2; ++session) {
        const std::string lines = peer.Session(session);
        // The EHLO straight after STARTTLS shows that the engine greets again once the connection
        // is encrypted, as the protocol demands.
        EXPECT_NE(lines.find("STARTTLS\r\nEHLO "), std::string::npos) << lines;
        EXPECT_NE(lines.find("AUTH LOGIN\r\n"), std::string::npos) << lines;
    }
    // The program's mail is one job with one result line, which names the whole recipient list.
    // The refusal shows there although the second recipient got the mail.
    const std::vector<std::string> results = home.WaitForResult(engine, "Fenster");
    EXPECT_TRUE(EndsWith(results[0],
                         "->Server returned error after sending RCPT TO<<weg@haus.de;eins@haus.de<<Fenster"))
        << results[0];
}

TEST(DravixMail, AlertGoesToEachAlarmRecipientOverTlsAndToTheAlertObject) {
    SmtpPeer peer({"tls", "server-local.pem", "CRAM-MD5", "haus", kPassword, {}});
    ASSERT_NE(peer.Port(), 0);
    TempFolder folder;
    MailHome home(FreePort(), peer.Port(), 1);
    home.project.config.alarmMailAddress = "eins@haus.de; zwei@haus.de";
    // The spelling differs from the object's name ALARM on purpose of the check below: the object
    // is found regardless of case.
    home.project.config.alarmObject = "Alarm";
    const int alert = home.Add("ALARM", 'T', ValueType::Text, "-");
    EngineProcess engine;
    ASSERT_TRUE(home.Start(engine, folder)) << engine.output();

    bool fault = false;
    // The first argument is a text instead of a number. The call must fault and send nothing,
    // since the first mail is expected to be that of the next call.
    engine.call("NotifyAlert", Params({"3", 7, "a", "b"}), &fault);
    EXPECT_TRUE(fault) << "a text where a number belongs";
    // Numbers and third text, joined by " / ", form the subject, the fourth text is the body, and
    // the alert object gets all four. In such literals \xfc must not be followed by a hex digit,
    // which would become part of the escape.
    EXPECT_EQ(engine.call("NotifyAlert", Params({3, 7, "T\xfcr offen", "Haust\xfcr"})), Params({1}));
    EXPECT_EQ(engine.call("getvarvali", Params({alert})), Params({"3 / 7 / T\xfcr offen / Haust\xfcr"}));

    // Two recipients, two jobs, each with its own mail.
    EXPECT_EQ(WithoutDate(peer.Mail(1)), Expected("eins@haus.de", "3 / 7 / T\xfcr offen", "Haust\xfcr\r\n"));
    EXPECT_EQ(WithoutDate(peer.Mail(2)), Expected("zwei@haus.de", "3 / 7 / T\xfcr offen", "Haust\xfcr\r\n"));
    EXPECT_NE(peer.Session(1).find("AUTH CRAM-MD5\r\n"), std::string::npos) << peer.Session(1);
    // Waiting for the second recipient means both jobs are done, so the first one's result is the
    // older line.
    const std::vector<std::string> results = home.WaitForResult(engine, "zwei@haus.de");
    EXPECT_TRUE(EndsWith(results[0], "-> OK<<zwei@haus.de<<3 / 7 / T\xfcr offen")) << results[0];
    EXPECT_TRUE(EndsWith(results[1], "-> OK<<eins@haus.de<<3 / 7 / T\xfcr offen")) << results[1];
}

TEST(DravixMail, WrongPasswordShowsInTheResultsAndNowhereElse) {
    // The peer expects "anders" while the engine logs in with kPassword.
    SmtpPeer peer({"plain", "", "LOGIN", "haus", "anders", {}});
    ASSERT_NE(peer.Port(), 0);
    TempFolder folder;
    MailHome home(FreePort(), peer.Port(), 0);
    home.project.config.alarmMailAddress = "alarm@haus.de";
    home.AddMailProgram("eins@haus.de", "Test", "Hallo");
    EngineProcess engine;
    ASSERT_TRUE(home.Start(engine, folder)) << engine.output();

    const std::vector<std::string> results = home.WaitForResult(engine, "eins@haus.de");
    EXPECT_TRUE(EndsWith(results[0], "->Bad login or password<<eins@haus.de<<Test")) << results[0];
    EXPECT_EQ(peer.MailCount(), 0);
    // The engine is stopped first, so the output and the files searched below are final.
    ASSERT_EQ(engine.stop(), EngineProcess::kQuitStatus);
    EXPECT_EQ(engine.output().find(kPassword), std::string::npos);
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        // The engine file is built from the account including its password, so it is left out of
        // the search.
        if (!entry.is_regular_file() || entry.path().extension() == ".QVP") continue;
        EXPECT_EQ(ReadFile(entry.path()).find(kPassword), std::string::npos) << entry.path();
    }
}

// A greylisting server (451) and one closing with 421 get the alarm on a later
// session, a 554 is final after one; each fate is one line, without the password.
TEST(DravixMail, AlarmMailRefusedForNowIsTriedAgainAndEachFateIsSaid) {
    SmtpPeer::Quirks quirks;
    // Each entry holds address, reply and a number. With 1 the reply is given once and the next
    // try is taken, which makes two RCPT lines for that address.
    quirks.rcptReplies = {"grau@haus.de|451 4.7.1 greylisted, come back later|1",
                          "zu@haus.de|421 4.3.2 closing for now|1", "nein@haus.de|554 5.7.1 not here|0"};
    SmtpPeer peer({"plain", "", "LOGIN", "haus", kPassword, {}}, quirks);
    ASSERT_NE(peer.Port(), 0);
    TempFolder folder;
    MailHome home(FreePort(), peer.Port(), 0);
    home.project.config.alarmMailAddress = "grau@haus.de;zu@haus.de;nein@haus.de";
    EngineProcess engine;
    ASSERT_TRUE(home.Start(engine, folder)) << engine.output();

    EXPECT_EQ(engine.call("NotifyAlert", Params({1, 2, "Rauch", "Keller"})), Params({1}));
    // The refusal is matched in two pieces, so the wording between the bracket and the server's
    // reply stays open.
    EXPECT_TRUE(OutputHolds(engine, {"Alarm mail to grau@haus.de sent: 1 / 2 / Rauch",
                                     "Alarm mail to zu@haus.de sent: 1 / 2 / Rauch",
                                     "Alarm mail to nein@haus.de refused: 1 / 2 / Rauch (",
                                     "554 5.7.1 not here"}))
        << engine.output();
    EXPECT_EQ(peer.MailCount(), 2);
    std::string sessions;
    // Sessions count from 1. Joining them keeps the counts below independent of which session
    // carried which try.
    for (int n = 1; n <= peer.SessionCount(); ++n)
        sessions += peer.Session(n);
    EXPECT_EQ(Occurrences(sessions, "RCPT TO:<grau@haus.de>"), 2u) << sessions;
    EXPECT_EQ(Occurrences(sessions, "RCPT TO:<zu@haus.de>"), 2u) << sessions;
    EXPECT_EQ(Occurrences(sessions, "RCPT TO:<nein@haus.de>"), 1u) << sessions;
    ASSERT_EQ(engine.stop(), EngineProcess::kQuitStatus);
    EXPECT_EQ(engine.output().find(kPassword), std::string::npos);
    // Counted after the stop, so a late extra line would show: three recipients, three lines, none
    // for a try that is repeated.
    EXPECT_EQ(Occurrences(engine.output(), "Alarm mail to "), 3u) << engine.output();
}

// A server whose certificate does not prove its name is refused before any
// login, once, and the line says why.
TEST(DravixMail, AlarmMailToAnUntrustedServerIsRefusedWithTheReason) {
    SmtpPeer peer({"tls", "server-other.pem", "LOGIN", "haus", kPassword, {}});
    ASSERT_NE(peer.Port(), 0);
    TempFolder folder;
    MailHome home(FreePort(), peer.Port(), 1);
    home.project.config.alarmMailAddress = "eins@haus.de";
    EngineProcess engine;
    ASSERT_TRUE(home.Start(engine, folder)) << engine.output();

    EXPECT_EQ(engine.call("NotifyAlert", Params({1, 2, "Wasser", "Bad"})), Params({1}));
    EXPECT_TRUE(OutputHolds(engine, {"Alarm mail to eins@haus.de refused: 1 / 2 / Wasser (SSL problem: "}))
        << engine.output();
    EXPECT_EQ(peer.MailCount(), 0);
}

// A burst of alarms against a server that never answers: the full queue
// refuses the rest and says so in a few lines; the quit gives the waiting
// mails a short grace, then drops them and says how many.
TEST(DravixMail, BurstIntoASilentServerAndAQuitSayWhatWasDropped) {
    SmtpPeer::Quirks quirks;
    quirks.silent = true;
    SmtpPeer peer({"plain", "", "", "", "", {}}, quirks);
    ASSERT_NE(peer.Port(), 0);
    TempFolder folder;
    MailHome home(FreePort(), peer.Port(), 0);
    home.project.config.alarmMailAddress = "eins@haus.de";
    EngineProcess engine;
    ASSERT_TRUE(home.Start(engine, folder)) << engine.output();

    int accepted = 0, refused = 0;
    for (int i = 0; i < 100; ++i) {
        const XmlRpcValue answer = engine.call("NotifyAlert", Params({i, 0, "Einbruch", "Flur"}));
        // 1 means the alarm was queued, -411 that the queue was full. The sum of 100 below rules
        // out any other answer.
        if (answer == Params({1})) ++accepted;
        if (answer == Params({-411})) ++refused;
    }
    EXPECT_EQ(accepted + refused, 100);
    EXPECT_GE(refused, 1);
    const std::string burst = engine.output();
    EXPECT_GE(Occurrences(burst, "dropped, the mail queue is full"), 1u) << burst;
    EXPECT_LE(Occurrences(burst, "dropped, the mail queue is full"), 21u) << "a few lines, not one per alarm";

    // Whether the first mail is with the silent server yet or still waits, the
    // quit counts every accepted one.
    ASSERT_EQ(engine.stop(), EngineProcess::kQuitStatus);
    const std::string output = engine.output();
    EXPECT_NE(output.find("waiting mails dropped by the quit: " + std::to_string(accepted)), std::string::npos)
        << output;
    // The summary line contains the searched words as well. With 30 accepted mails, 30 lines of
    // their own and the summary make 31.
    EXPECT_EQ(Occurrences(output, "dropped by the quit: "), static_cast<std::size_t>(accepted) + 1) << output;
}

// An alarm the moment the engine's port answers, before the project is ready:
// its mail goes out, and the alert object is set and its program runs once
// the project is ready.
TEST(DravixMail, AlertAsSoonAsThePortAnswersSetsTheAlertObject) {
    SmtpPeer peer({"plain", "", "", "", "", {}});
    ASSERT_NE(peer.Port(), 0);
    TempFolder folder;
    MailHome home(FreePort(), peer.Port(), 0);
    home.project.config.alarmMailAddress = "eins@haus.de";
    home.project.config.alarmObject = "Alarm";
    const int alert = home.Add("ALARM", 'T', ValueType::Text, "-");
    const int ran = home.Add("GELAUFEN", 'N', ValueType::Int, "0");
    // The program needs the index of GELAUFEN, which is added after the alert object, so it is
    // attached afterwards. With indices 5 and 6 it reads "set v6 = 1".
    home.project.objects[static_cast<std::size_t>(alert)].code =
        bytecode::assemble("set " + MailHome::V(ran) + " = 1");
    EngineProcess engine;
    // Launch instead of Start, because Start would wait until the project is ready and the early
    // alarm could not be tested.
    ASSERT_TRUE(home.Launch(engine, folder)) << engine.output();
    EXPECT_EQ(engine.call("NotifyAlert", Params({5, 6, "Sturm", "Dach"})), Params({1}));
    ASSERT_TRUE(home.WaitReady(engine)) << engine.output();

    EXPECT_EQ(engine.call("getvarvali", Params({alert})), Params({"5 / 6 / Sturm / Dach"}));
    bool programRan = false;
    // The object's value is expected as soon as the project is ready, but its program may run a
    // little later, so this is polled for up to 15 seconds.
    for (int waited = 0; waited < 15000 && !programRan; waited += 50) {
        programRan = engine.call("getvarvali", Params({ran})) == Params({"1"});
        if (!programRan) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(programRan);
    EXPECT_NE(peer.Mail(1).find("Subject: 5 / 6 / Sturm"), std::string::npos);
}

} // namespace
