// The timed message window "Meldung": a short note shown without waiting that
// closes itself after a number of 100-ms ticks, optionally kept in the system
// message list.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QTimer;

namespace quintor {

class ProjectModel;

class TShowMesF : public QDialog {
    Q_OBJECT
public:
    explicit TShowMesF(ProjectModel& model, QWidget* parent = nullptr);

    // Mode above 0 or Tics 0 show the OK button; Tics above 0 close the window
    // after about Tics x 100 ms; ToSysList appends "date time >s" to SysMsgList.
    void ShowPgmMessage(const QString& s, int Mode, int Tics, bool ToSysList);
    // Shown modally; true when OK was pressed.
    bool ShowPgmModal(const QString& s, int Tics);

    // The window made visible again when this one closes.
    void setMainWindow(QWidget* window) { MainWindow = window; }

    // The line SysMsgList gets for a message: date and time, " >" and the text.
    static QString SysMsgLine(const QString& s);

protected:
    void done(int result) override;

private:

    void centreOnScreen();

    QPointer<QWidget> MainWindow;
    QLabel* MsgTextLb;
    QPushButton* OKBtn;
    QTimer* Timer1;

    ProjectModel& model_;
    int DelayTics = 0;
    int AktTics = 0;
    int Answer = 0;

    friend struct MessageTimersTestAccess;
    // One tick of Timer1 (100 ms).
    void Timer1Timer();
    void OKBtnClick();
};

} // namespace quintor
