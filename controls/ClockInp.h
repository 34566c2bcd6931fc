// A time-of-day field ("99:99:99") that corrects impossible digits while they are
// typed, with a plain beep; it reports to nobody.
#pragma once

#include <QLineEdit>

class TClockInp : public QLineEdit {
    Q_OBJECT
public:
    explicit TClockInp(QWidget* parent = nullptr);

private:
    void MaskEditEnter();
    void MaskEditChange();
    // A check no event calls by default: the error beep for an impossible time.
    void xMaskEditExit();
};
