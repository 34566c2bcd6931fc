// An entry field with a character mode and a length limit: each forbidden
// character is removed while it is typed, with the error beep and
// inputError(InpID, state): 1 a character was removed, 2 the text was cut, 0 the
// earlier error is cleared.
#pragma once

#include <QLineEdit>

class TExtInpEdt : public QLineEdit {
    Q_OBJECT
public:
    explicit TExtInpEdt(QWidget* parent = nullptr);

    // cCase is accepted and not used.
    void Init(short inputId, short cnt, int aMode, int cCase);
    // The final check before the owner accepts the text.
    bool CheckInp();

    // Character rules of a mode (characters are tested by code; above 0xFF only
    // "any" admits them).
    static bool HasFirstRule(int mode);
    static bool FirstAllowed(int mode, QChar c);
    static bool OtherAllowed(int mode, QChar c);
    static bool RemovesLeadingDigit(int mode);

    int mode() const { return Mode; }
    int maxCount() const { return maxcnt; }
    // A character was removed and the next change has not cleared it yet.
    bool hasError() const { return AktError; }

signals:
    void inputError(short inputId, int state);

private:
    bool AktError = false;
    short InpID = 0;
    int maxcnt = 0;
    int Mode = 0;

    void report(int state);
    void removeAt(int index, int caret, bool setError);
    // The index of the first character not allowed from start on, or -1.
    int firstOffending(const QString& text, int start, int mode) const;

    void EditChange();
};
