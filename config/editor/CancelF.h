// The cancel window "Meldung" for long waits: a note with "Abbruch" and an
// optional count-down. The caller shows it non-modally and polls cancelState().
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace quintor {

class TCancelF : public QDialog {
    Q_OBJECT
public:
    explicit TCancelF(QWidget* parent = nullptr);

    void ShowNewText();
    void StartTimer();

    // The count-down's start in seconds; StartTimer runs it, the window closes at 0.
    void setCountDown(int seconds) { CountDown = seconds; }
    // The note shown when the window is shown (ShowNewText shows it at once).
    void setText(const QString& text) { Text = text; }
    // "Abbruch" was pressed since the window was last shown.
    bool cancelState() const { return CancelState; }

signals:
    // "Abbruch" was pressed (not sent when the count-down closes the window).
    void cancelPressed();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:

    int CountDown = 0;
    QString Text;
    bool CancelState = false;

    QLabel* TextLb;
    QPushButton* CancelBt;
    QTimer* Timer1;
    QString MemCaption;

    void CancelBtClick();
    friend struct MessageTimersTestAccess;
    // One tick of the count-down (1 s).
    void Timer1Timer();
};

} // namespace quintor
