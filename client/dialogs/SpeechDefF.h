// "Definition Sprachausgabe": the voice, volume and rate of the client's speech,
// with a test text. The voice changes at once; volume and rate are taken on OK.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QSlider;

namespace lumara {

class TClientSpeech;

class TSpeechDefF : public QDialog {
    Q_OBJECT
public:
    TSpeechDefF(QWidget* parent, TClientSpeech& speech);

    // The settings after OK.
    int voiceIndex() const;
    int volume() const { return volume_; }
    int rate() const { return rate_; }

    QComboBox* speakerChoice() const { return SpeakerCB; }
    QListWidget* speakerDetails() const { return AktSpeakerLB; }
    QSlider* volumeSlider() const { return VolumeTB; }
    QSlider* rateSlider() const { return RateTB; }

private:
    TClientSpeech& speech_;
    int volume_ = 100;
    int rate_ = 0;
    QLineEdit* ExampleEdt = nullptr;
    QComboBox* SpeakerCB = nullptr;
    QListWidget* AktSpeakerLB = nullptr;
    QSlider* VolumeTB = nullptr;
    QSlider* RateTB = nullptr;

    void SpeakerCBChange();
    void TstSpeechBtnClick();
    void OkBtClick();
};

} // namespace lumara
