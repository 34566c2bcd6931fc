#pragma once
// Helpers of the dialog tests: pictures under build/dialog-shots, modal dialogs
// answered by script, and waiting on the event loop.

#include "controls/ModalRun.h"
#include "testsupport/qt/WritePicture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

#include <deque>
#include <functional>

namespace lumara {

namespace DialogTest {

inline bool Shoot(QWidget& widget, const QString& name) {
    return WritePicture(widget, QStringLiteral("dialog-shots"), name);
}

inline bool WaitFor(const std::function<bool()>& condition, int ms = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Answers modal dialogs in order; records message texts. Unscripted ones fail.
class Script {
public:
    using Step = std::function<void(QDialog&)>;
    Script() {
        SetModalHook([this](QDialog& d) { return answer(d); });
    }
    ~Script() {
        SetModalHook({});
        EXPECT_TRUE(steps_.empty()) << "a scripted dialog never came";
    }
    void expect(Step step) { steps_.push_back(std::move(step)); }
    // A message box answered with the button (OK by default).
    void expectMessage(QMessageBox::StandardButton button = QMessageBox::Ok) {
        expect([button](QDialog& d) {
            auto* box = qobject_cast<QMessageBox*>(&d);
            ASSERT_NE(box, nullptr);
            box->button(button)->click();
        });
    }
    QStringList messages;

private:
    int answer(QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) messages << box->text();
        if (steps_.empty()) {
            ADD_FAILURE() << "unscripted dialog " << dialog.windowTitle().toStdString();
            return QDialog::Rejected;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        step(dialog);
        if (dialog.isVisible()) dialog.reject();
        return dialog.result();
    }
    std::deque<Step> steps_;
};

} // namespace DialogTest

} // namespace lumara
