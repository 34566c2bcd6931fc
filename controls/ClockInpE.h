// The configurable time field (time of day or duration): corrects impossible
// digits while they are typed and reports each correction, and its clearing,
// with inputError(InpID, 1 or 0).
#pragma once

#include <QLineEdit>

class TClockInpE : public QLineEdit {
    Q_OBJECT
public:
    // Mode bits of Init.
    static constexpr int kSec5 = 1;      // last seconds digit 0 or 5
    static constexpr int kOnlyClock = 2; // a time of day, hours 0..23
    static constexpr int kTimeVal = 4;   // a duration, hours unlimited
    // The dialogs' clock fields: a sun-time reference "SA" or "SU" can be typed too.
    static constexpr const char* kSunTimeMask = ">nn:99:99; ";

    explicit TClockInpE(QWidget* parent = nullptr);

    void Init(short inputId, unsigned char mode);
    // The exit check the owner runs when it takes the text: clears a reported error.
    void MaskEditExit();
    // 0 when the text is a valid time or empty, -1 when not.
    int CheckInp() const;

    // A time of day (hours 0..23) rather than a duration.
    bool onlyClock() const { return OnlyClock; }
    // A correction was made and not cleared yet.
    bool hasError() const { return AktError; }

signals:
    void inputError(short inputId, int state);

private:
    bool Sec5 = false;
    bool OnlyClock = false;
    bool TimeVal = false;
    bool AktError = false;
    short InpID = 0;
    bool wired_ = false;

    void MaskEditChange();
};
