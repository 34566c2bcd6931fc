// "Meldung": the client's timed message window for message objects; stays on top
// and closes by itself after Tics ticks of 100 ms.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace lumara {

class TShowMesF : public QDialog {
    Q_OBJECT
public:
    explicit TShowMesF(QWidget* parent = nullptr);

    // Shows s non-modally. Tics 0: until OK; else closes itself on the first tick
    // after the Tics-th. The OK button shows for Tics 0 or Mode above 0. ToSysList
    // is ignored: the client keeps no system message list.
    void ShowPgmMessage(const QString& s, short Mode, short Tics, bool ToSysList = false);

    QString messageText() const;
    bool okShown() const;

private:
    void Timer1Timer();

    QLabel* MsgTextLb = nullptr;
    QPushButton* OKBtn = nullptr;
    QTimer* Timer1 = nullptr;
    short DelayTics = 0;
    short AktTics = 0;
};

} // namespace lumara
