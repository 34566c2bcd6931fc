// Speech through speech-dispatcher against a private PulseAudio null sink. Skips,
// saying why, where the machine has no sound server or no voice.

#include "client/dialogs/ClientSpeech.h"
#include "client/dialogs/SpeechDefF.h"
#include "client/dialogs/tests/DialogTestSupport.h"
#include "testsupport/qt/WindowChild.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

namespace lumara {

namespace {

// The PID in a PID file, 0 when none.
pid_t PidIn(const QString& path) {
    // A missing file and a text that is no number both give 0. Callers must check for a positive
    // value before kill, because PID 0 would signal the whole process group of the tests.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return static_cast<pid_t>(file.readAll().trimmed().toInt());
}

// Points the sound and speech servers at a temporary directory through the environment, so their
// sockets and PID files land there and not in the user's session. TearDown also runs after a skip
// in SetUp, so the stored PID stays 0 until a server has really started.
class SpeechTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        const QString pulse = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (pulse.isEmpty()) GTEST_SKIP() << "no sound server: pulseaudio is not installed";
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(runtime_.path() + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(runtime_.path() + QStringLiteral("/data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(runtime_.path() + QStringLiteral("/cache")));
        qputenv("PULSE_RUNTIME_PATH", QFile::encodeName(runtime_.path() + QStringLiteral("/pulse")));
        QProcess start;
        // The server loads no default script. The null sink swallows the sound, the unix module
        // lets clients connect, and the idle time of -1 keeps the server alive between them.
        start.start(pulse, {QStringLiteral("-n"), QStringLiteral("--daemonize=yes"), QStringLiteral("--exit-idle-time=-1"),
                            QStringLiteral("--load=module-null-sink sink_name=null"),
                            QStringLiteral("--load=module-native-protocol-unix")});
        if (!start.waitForFinished(30000) || start.exitCode() != 0)
            GTEST_SKIP() << "no sound server: pulseaudio did not start: "
                         << start.readAllStandardError().toStdString();
        // The daemon detaches from the started process, so its PID has to come from its own file.
        pulsePid_ = PidIn(runtime_.path() + QStringLiteral("/pulse/pid"));
    }
    void TearDown() override {
        // only the servers this test started, by their PIDs
        const pid_t speechd = PidIn(runtime_.path() + QStringLiteral("/speech-dispatcher/pid/speech-dispatcher.pid"));
        if (speechd > 0) ::kill(speechd, SIGTERM);
        if (pulsePid_ > 0) ::kill(pulsePid_, SIGTERM);
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("PULSE_RUNTIME_PATH");
    }

    QTemporaryDir runtime_;
    pid_t pulsePid_ = 0;
};

TEST_F(SpeechTest, PushedTextIsSpokenAndTheGermanVoicesAreListed) {
    TClientSpeech speech(100000, 80, 3); // an index beyond the voices takes the first
    if (!speech.available()) GTEST_SKIP() << "no speech engine could be made";
    const QStringList voices = speech.voiceNames();
    if (voices.isEmpty()) GTEST_SKIP() << "no voice found (engine " << speech.engineName().toStdString() << ")";
    EXPECT_EQ(speech.voiceIndex(), 0);
    EXPECT_EQ(speech.volume(), 80);
    EXPECT_EQ(speech.rate(), 3);
    QStringList states;
    // Connected before Speak, so that no state change is missed.
    QObject::connect(&speech, &TClientSpeech::stateChanged, [&](const QString& s) { states << s; });
    speech.Speak(QStringLiteral("*Es ist 17 Uhr"));
    // "Speaking" may be over before the next poll, so the recorded states are searched. Waiting
    // for it first also keeps the "Ready" from before the speech from ending the second wait too
    // early.
    EXPECT_TRUE(DialogTest::WaitFor([&] { return states.contains(QStringLiteral("Speaking")); }, 30000))
        << states.join(u',').toStdString();
    EXPECT_TRUE(DialogTest::WaitFor([&] { return speech.stateText() == QStringLiteral("Ready"); }, 60000))
        << states.join(u',').toStdString();

    TSpeechDefF dialog(nullptr, speech);
    dialog.show();
    QStringList german;
    for (int i = 0; i < dialog.speakerChoice()->count(); ++i)
        if (dialog.speakerChoice()->itemText(i).startsWith(QStringLiteral("German")))
            german << dialog.speakerChoice()->itemText(i);
    EXPECT_FALSE(german.isEmpty()) << voices.mid(0, 5).join(u',').toStdString();
    // value(0) gives an empty text when no German voice was found, where an index would fail; the
    // expectation above does not stop the test.
    const int index = static_cast<int>(dialog.speakerChoice()->findText(german.value(0)));
    dialog.speakerChoice()->setCurrentIndex(index);
    ChooseShown(child<QComboBox>(dialog, "SpeakerCB"));
    // The dialog's rows and the engine's voices share one index.
    EXPECT_EQ(speech.voiceIndex(), index);
    EXPECT_EQ(dialog.speakerDetails()->item(0)->text(), QStringLiteral("Name: ") + german.value(0));
    DialogTest::Shoot(dialog, QStringLiteral("lumara-speechdef"));
    dialog.volumeSlider()->setValue(60);
    ClickChild(dialog, "OkBt");
    EXPECT_EQ(dialog.volume(), 60);
}

} // namespace

} // namespace lumara
