// The entry field of FS20 and FHT addresses (FS20 address, HMS address, FHT code,
// FS20 house code). FS20 digits run from 1 to 4: a 0, a gap or a digit above 4 is
// corrected while it is typed, with the error beep and inputError(InpID, 1); the
// next change clears the error first (inputError(InpID, 0)). HMS addresses and FHT codes take any digit.
#pragma once

#include <QLineEdit>

class TELVSpezInp : public QLineEdit {
    Q_OBJECT
public:
    // The kinds of Init's mode.
    enum Mode : unsigned char { FS20Address = 1, HMSAddress = 2, FHTCode = 3, FS20HouseCode = 4 };

    explicit TELVSpezInp(QWidget* parent = nullptr);

    void Init(short inputId, unsigned char mode);
    // The digits alone, without the mask's literals; an empty place before the
    // last typed digit reads as a blank.
    QString Digits() const;
    // Shows digits (without literals) in the mask's places.
    void SetDigits(const QString& digits);

    // The exit check the owner runs when it takes the text: Error set for an
    // incomplete FS20 address or house code or a digit outside 1..4 (then the
    // notice of an invalid address).
    void MaskEditExit();
    // 0 for an empty field or digits 1..4 alone, -1 otherwise.
    int CheckInp() const;

    // The exit check found an invalid address.
    bool hasError() const { return Error; }

signals:
    void inputError(short inputId, int state);

private:
    bool FS20Adr = false;
    bool HMSAdr = false;
    bool FHTAdr = false;
    bool FS20Hauscode = false;
    bool AktError = false;
    bool Error = false;
    short InpID = 0;

    // Positions of the digit places in the shown text.
    QList<int> places() const;
    // Shown position of digit index p.
    int shownPosition(int p) const;
    bool wired_ = false;

    void MaskEditChange();
};
