/*
 * Speaks texts one after another through QTextToSpeech, or does nothing when built without it.
 * Speak puts a text into a queue; the engine's change to Ready takes the next one out, so a new
 * text does not cut off the one being spoken. The second half of the conditional gives the same
 * class empty bodies, so callers need no condition of their own.
 */
#include "client/dialogs/ClientSpeech.h"

#include "client/model/SpeakableText.h"

#include <algorithm>
#include <cmath>

#ifdef HA_WITH_TEXTTOSPEECH
#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

namespace lumara {

namespace {
QString StateName(QTextToSpeech::State state) {
    switch (state) {
    case QTextToSpeech::Ready: return QStringLiteral("Ready");
    case QTextToSpeech::Speaking: return QStringLiteral("Speaking");
    case QTextToSpeech::Paused: return QStringLiteral("Paused");
    // The states not named above, Error among them, read as "Error".
    default: return QStringLiteral("Error");
    }
}
} // namespace

TClientSpeech::TClientSpeech(int voiceIndex, int volume, int rate, QObject* parent) : QObject(parent) {
    const QStringList engines = QTextToSpeech::availableEngines();
    // speechd is preferred where Qt offers it; otherwise Qt picks its default engine.
    speech_ = engines.contains(QStringLiteral("speechd")) ? new QTextToSpeech(QStringLiteral("speechd"), this)
                                                          : new QTextToSpeech(this);
    connect(speech_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        emit stateChanged(StateName(state));
        // Ready also comes when a text has ended, and this is what keeps the queue moving.
        if (state == QTextToSpeech::Ready) sayNext();
    });
    // the German voices ("German", "German+…") where the engine has them
    for (const QLocale& locale : speech_->availableLocales())
        if (locale.language() == QLocale::German) {
            speech_->setLocale(locale);
            break;
        }
    // Set after the locale, because the engine lists the voices of the current locale and the
    // index counts within that list.
    setVoiceIndex(voiceIndex);
    setVolume(volume);
    setRate(rate);
}

TClientSpeech::~TClientSpeech() = default;

bool TClientSpeech::available() const {
    return speech_ && speech_->state() != QTextToSpeech::Error;
}

QString TClientSpeech::engineName() const {
    return speech_ ? speech_->engine() : QString();
}

QStringList TClientSpeech::voiceNames() const {
    QStringList names;
    if (speech_)
        for (const QVoice& voice : speech_->availableVoices())
            names << voice.name();
    return names;
}

void TClientSpeech::setVoiceIndex(int index) {
    if (!speech_) return;
    const QList<QVoice> voices = speech_->availableVoices();
    // An index out of range falls back to 0, and voiceIndex_ then holds 0 and not the number asked
    // for.
    voiceIndex_ = index >= 0 && index < voices.size() ? index : 0;
    if (!voices.isEmpty()) speech_->setVoice(voices.at(voiceIndex_)); // else the engine's default voice
}

int TClientSpeech::volume() const {
    // Qt's volume runs from 0 to 1. Rounding is needed on the way back: 0.29 * 100 is slightly
    // below 29 and a plain cast would give 28.
    return speech_ ? static_cast<int>(std::lround(speech_->volume() * 100)) : 100;
}

void TClientSpeech::setVolume(int volume) {
    if (speech_) speech_->setVolume(std::clamp(volume, 0, 100) / 100.0);
}

int TClientSpeech::rate() const {
    return speech_ ? static_cast<int>(std::lround(speech_->rate() * 10)) : 0;
}

void TClientSpeech::setRate(int rate) {
    // Qt's rate runs from -1 to 1, so 5 becomes 0.5, and 15 is first cut to 10 and becomes 1.
    if (speech_) speech_->setRate(std::clamp(rate, -10, 10) / 10.0);
}

QString TClientSpeech::stateText() const {
    return speech_ ? StateName(speech_->state()) : QStringLiteral("None");
}

void TClientSpeech::Speak(const QString& text) {
    if (!speech_) return;
    waiting_.push_back(MakeSpeakable(text));
    // When the engine is not Ready the text stays queued until the stateChanged handler fetches
    // it.
    if (speech_->state() == QTextToSpeech::Ready) sayNext();
}

void TClientSpeech::sayNext() {
    if (waiting_.empty()) return;
    const QString text = waiting_.front();
    // Taken out before say(), so that a state change during that call finds the next text and not
    // this one again.
    waiting_.pop_front();
    speech_->say(text);
}

#else // built without QTextToSpeech: nothing is spoken

// Without the engine the voice index is merely kept, unchecked, since there is no voice list to
// check it against.
TClientSpeech::TClientSpeech(int voiceIndex, int, int, QObject* parent) : QObject(parent), voiceIndex_(voiceIndex) {}
TClientSpeech::~TClientSpeech() = default;
bool TClientSpeech::available() const { return false; }
QString TClientSpeech::engineName() const { return {}; }
QStringList TClientSpeech::voiceNames() const { return {}; }
void TClientSpeech::setVoiceIndex(int index) { voiceIndex_ = index; }
// The same figures as the speaking build gives when it has no engine: volume 100 and rate 0.
int TClientSpeech::volume() const { return 100; }
void TClientSpeech::setVolume(int) {}
int TClientSpeech::rate() const { return 0; }
void TClientSpeech::setRate(int) {}
QString TClientSpeech::stateText() const { return QStringLiteral("None"); }
void TClientSpeech::Speak(const QString&) {}
void TClientSpeech::sayNext() {}

#endif

} // namespace lumara
