// The connection wizard: three steps that explain the set-up, ask for the
// central's address, store the connection settings (shared with the engine
// control program) and start the engine control program "DravixWin" from the
// program folder with "*A1", waiting without blocking the window until it ends.
#pragma once

#include <QDialog>

#include <functional>
#include <utility>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace quintor {

class ProjectModel;
struct ProgramSettings;
class UserPrompts;

class TConfigAssistF : public QDialog {
    Q_OBJECT
public:
    TConfigAssistF(ProjectModel& model, ProgramSettings& settings, UserPrompts& prompts, QWidget* parent = nullptr);

    // Shows the wizard modally. showHardwareWindow: shows the hardware window to the user.
    static void execute(ProjectModel& model, ProgramSettings& settings, UserPrompts& prompts,
                        std::function<void()> showHardwareWindow, QWidget* parent);

    // What creating the wizard does after the hooks are set: step 1, the
    // connection settings, the own-address check.
    void start();
    void ShowStep();
    void pressNext();
    void pressBack();
    // The step shown (1 to 3).
    int step() const { return ActStep; }

    // The PC's own addresses (loopback left out); the hardware window's by default.
    void setLocalAddresses(std::function<QStringList()> addresses) { localAddresses = std::move(addresses); }
    // Shows the hardware window to the user.
    void setHardwareWindowHandler(std::function<void()> show) { showHardwareWindow = std::move(show); }

private:
    friend struct ConfigAssistFTestAccess; // the starting step, the control program and its wait

    std::function<QStringList()> localAddresses;
    std::function<void()> showHardwareWindow;

    bool ownAddressMissing() const;
    void ShowStepText();
    void startControlProgram();

    int ActStep = 1;
    // The engine control program's path; ProgramDir/DravixWin.
    QString controlProgram;
    ProjectModel& model_;
    ProgramSettings& settings_;
    UserPrompts& prompts_;
    bool closeAfterStep_ = false;
    qint64 pid_ = 0;
    QTimer* waitTimer_;
    QPlainTextEdit* assistTextMm_;
    QWidget* inputPn_;
    QLabel* headerLb_;
    QLineEdit* inputEd_;
    QPushButton* backBt_;
    QPushButton* nextBt_;
};

} // namespace quintor
