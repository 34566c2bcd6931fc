// An entry field with a character mode and a length limit: each forbidden
// character is removed while it is typed, with the error beep and
// WM_EXTINPUTERROR to the owner window (wParam InpID; lParam 1 a character was
// removed, 2 the text was cut, 0 the earlier error is cleared).
#pragma once

#include <QLineEdit>
#include <QPointer>

class TExtInpEdt : public QLineEdit {
    Q_OBJECT
public:
    explicit TExtInpEdt(QWidget* parent = nullptr);

    // cCase is accepted and not used.
    void Init(short inputId, short cnt, int aMode, int cCase, QObject* aktHandle);
    void EditChange();
    // The final check before the owner accepts the text.
    bool CheckInp();

    // Character rules of a mode (characters are tested by code; above 0xFF only
    // "any" admits them).
    static bool HasFirstRule(int mode);
    static bool FirstAllowed(int mode, QChar c);
    static bool OtherAllowed(int mode, QChar c);
    static bool RemovesLeadingDigit(int mode);

    bool AktError = false;
    short InpID = 0;
    QPointer<QObject> Parenthandle;
    int maxcnt = 0;
    int Mode = 0;

private:
    void report(int lParam);
    void removeAt(int index, int caret, bool setError);
    // The index of the first character not allowed from start on, or -1.
    int firstOffending(const QString& text, int start, int mode) const;
};
