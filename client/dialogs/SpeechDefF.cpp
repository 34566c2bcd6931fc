/*
 * Lets the user set voice, volume and rate directly on the speech object passed in, which is held
 * by reference and must outlive the dialog. The constructor fills the controls from that object
 * and connects them only afterwards; from then on each change goes straight to it, so the test
 * button speaks with the settings just made. OK copies volume and rate into the members the caller
 * reads, which otherwise keep their values from opening.
 */
#include "client/dialogs/SpeechDefF.h"

#include "client/dialogs/ClientSpeech.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace lumara {

TSpeechDefF::TSpeechDefF(QWidget* parent, TClientSpeech& speech) : QDialog(parent), speech_(speech) {
    setObjectName(QStringLiteral("SpeechDefF"));
    setWindowTitle(QStringLiteral("Definition Sprachausgabe"));
    auto* layout = new QVBoxLayout(this);
    auto* test = new QHBoxLayout;
    ExampleEdt = new QLineEdit(QStringLiteral("Licht ist eingeschaltet"), this);
    ExampleEdt->setObjectName(QStringLiteral("ExampleEdt"));
    auto* testBt = new QPushButton(QStringLiteral("Teste Sprachausgabe"), this);
    testBt->setObjectName(QStringLiteral("TstSpeechBtn"));
    // Keeps Enter in the test text from starting the speech; it goes to the OK button instead,
    // which is still auto-default.
    testBt->setAutoDefault(false);
    test->addWidget(ExampleEdt, 1);
    test->addWidget(testBt);
    layout->addLayout(test);
    auto* form = new QFormLayout;
    SpeakerCB = new QComboBox(this);
    SpeakerCB->setObjectName(QStringLiteral("SpeakerCB"));
    form->addRow(QStringLiteral("Aktuelle Stimme"), SpeakerCB);
    AktSpeakerLB = new QListWidget(this);
    AktSpeakerLB->setObjectName(QStringLiteral("AktSpeakerLB"));
    AktSpeakerLB->setMaximumHeight(60);
    form->addRow(QString(), AktSpeakerLB);
    VolumeTB = new QSlider(Qt::Horizontal, this);
    VolumeTB->setObjectName(QStringLiteral("VolumeTB"));
    VolumeTB->setRange(0, 100);
    VolumeTB->setTickInterval(10);
    VolumeTB->setTickPosition(QSlider::TicksBelow);
    form->addRow(QStringLiteral("Lautstärke"), VolumeTB);
    RateTB = new QSlider(Qt::Horizontal, this);
    RateTB->setObjectName(QStringLiteral("RateTB"));
    RateTB->setRange(-10, 10);
    RateTB->setTickPosition(QSlider::TicksBelow);
    form->addRow(QStringLiteral("Geschwindigkeit"), RateTB);
    layout->addLayout(form);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkBt"));
    layout->addWidget(ok, 0, Qt::AlignRight);

    // FormCreate: the voices, the chosen one, volume and rate read back from the voice
    SpeakerCB->addItems(speech_.voiceNames());
    if (SpeakerCB->count() > 0) {
        // An index past the list falls back to the first voice: index 5 with 3 voices selects 0.
        // SpeakerCBChange is called by hand because a selection made in code does not emit
        // activated; it also writes the corrected index back to the speech object.
        SpeakerCB->setCurrentIndex(speech_.voiceIndex() < SpeakerCB->count() ? speech_.voiceIndex() : 0);
        SpeakerCBChange();
    }
    volume_ = speech_.volume();
    rate_ = speech_.rate();
    // The sliders are not connected yet, so showing the values does not write them back, not even
    // when a slider has to clamp one to its range.
    VolumeTB->setValue(volume_);
    RateTB->setValue(rate_);

    connect(SpeakerCB, &QComboBox::activated, this, [this] { SpeakerCBChange(); });
    connect(VolumeTB, &QSlider::valueChanged, this, [this](int v) { speech_.setVolume(v); });
    connect(RateTB, &QSlider::valueChanged, this, [this](int v) { speech_.setRate(v); });
    connect(testBt, &QPushButton::clicked, this, &TSpeechDefF::TstSpeechBtnClick);
    connect(ok, &QPushButton::clicked, this, &TSpeechDefF::OkBtClick);
}

int TSpeechDefF::voiceIndex() const {
    return speech_.voiceIndex();
}

void TSpeechDefF::SpeakerCBChange() {
    AktSpeakerLB->clear();
    speech_.setVoiceIndex(SpeakerCB->currentIndex());
    AktSpeakerLB->addItem(QStringLiteral("Name: %1").arg(SpeakerCB->currentText()));
}

void TSpeechDefF::TstSpeechBtnClick() {
    speech_.Speak(ExampleEdt->text());
}

void TSpeechDefF::OkBtClick() {
    // Read from the speech object and not from the sliders, so the caller gets the values the
    // object itself reports.
    volume_ = speech_.volume();
    rate_ = speech_.rate();
    accept();
}

} // namespace lumara
