// The client's speech output: texts from the engine ("SA=") spoken with the voice,
// volume and rate of the settings (SPKIDX, VOLUME, RATE), through QTextToSpeech.
#pragma once

#include <QObject>
#include <QStringList>

#include <deque>

class QTextToSpeech;

namespace lumara {

// What the view windows speak through.
class ISpeechOutput {
public:
    virtual ~ISpeechOutput() = default;
    // Speaks MakeSpeakable(text) without waiting; texts still being spoken go on.
    virtual void Speak(const QString& text) = 0;
};

class TClientSpeech : public QObject, public ISpeechOutput {
    Q_OBJECT
public:
    // voiceIndex indexes the available voices (out of range: the first); volume
    // 0..100; rate -10..10.
    TClientSpeech(int voiceIndex, int volume, int rate, QObject* parent = nullptr);
    ~TClientSpeech() override;

    void Speak(const QString& text) override;

    // False when no speech engine could be made (nothing is spoken then).
    bool available() const;
    QString engineName() const;
    QStringList voiceNames() const;
    int voiceIndex() const { return voiceIndex_; }
    void setVoiceIndex(int index);
    int volume() const;
    void setVolume(int volume);
    int rate() const;
    void setRate(int rate);
    // "Ready", "Speaking", "Paused", "Error" or "None" without an engine.
    QString stateText() const;

signals:
    void stateChanged(const QString& state);

private:
    void sayNext();

    QTextToSpeech* speech_ = nullptr;
    int voiceIndex_ = 0;
    std::deque<QString> waiting_;
};

} // namespace lumara
