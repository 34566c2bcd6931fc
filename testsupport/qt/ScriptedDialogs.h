// Answers the program's modal dialogs in a test: each expected dialog gets the
// next step of the script; a dialog nobody scripted fails the test and is
// rejected instead of blocking.
#pragma once

#include "controls/ModalRun.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

class ScriptedDialogs {
public:
    using Step = std::function<void(QDialog&)>;

    ScriptedDialogs() {
        SetModalHook([this](QDialog& dialog) { return answer(dialog); });
    }
    ~ScriptedDialogs() {
        SetModalHook({});
        if (unusedFails) {
            EXPECT_TRUE(steps_.empty()) << steps_.size() << " scripted dialog(s) never came";
        }
    }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The step acts on the shown dialog (fills it, clicks a button); a dialog the
    // step leaves open is rejected.
    void expect(Step step) { steps_.push_back(std::move(step)); }
    // A message box: its text is recorded and the button is clicked.
    void expectMessage(QMessageBox::StandardButton button = QMessageBox::Ok) {
        expect([this, button](QDialog& d) {
            auto* box = qobject_cast<QMessageBox*>(&d);
            ASSERT_NE(box, nullptr) << "expected a message box, got " << d.windowTitle().toStdString();
            QAbstractButton* b = box->button(button);
            ASSERT_NE(b, nullptr) << "the box has no such button: " << box->text().toStdString();
            b->click();
        });
    }

    // Steps waiting for a dialog; those beyond keep (expected for a dialog that did
    // not come) are dropped.
    std::size_t pending() const { return steps_.size(); }
    void dropUnused(std::size_t keep) {
        while (steps_.size() > keep) steps_.pop_back();
    }

    // Texts of the message boxes shown so far, in order.
    QStringList messages;
    int shown = 0;
    // Runs after each step, before the dialog's result is taken (a dialog that
    // still works on may be waited for here).
    Step afterStep;
    // Steps that never met their dialog fail the test at the end (a script that
    // asks pending() itself may turn this off).
    bool unusedFails = true;

private:
    int answer(QDialog& dialog) {
        ++shown;
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) messages << box->text();
        if (steps_.empty()) {
            ADD_FAILURE() << "unscripted dialog: " << dialog.windowTitle().toStdString() << " "
                          << (qobject_cast<QMessageBox*>(&dialog) ? messages.last().toStdString() : "");
            return QDialog::Rejected;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        step(dialog);
        if (afterStep) afterStep(dialog);
        if (dialog.isVisible()) dialog.reject();
        return dialog.result();
    }

    std::deque<Step> steps_;
};
