// The dialog service behind the model's prompts, answered by a script.

#include "config/editor/DialogService.h"
#include "common/qt/QtTranslations.h"
#include "testsupport/qt/GuiTestApp.h"
#include "testsupport/qt/ScriptedDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTranslator>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest-spi.h>

namespace quintor {

namespace {

// Each row shows one warning and answers it through the script. Closing the box without a button
// gives Cancel where that button is offered, and No for the plain YesNo pair, so the caller gets a
// refusal and never a Yes.
TEST(DialogService, MessageButtonsMapToAnswers) {
    DialogService dialogs;
    struct Row {
        MessageButtons buttons;
        QMessageBox::StandardButton click; // NoButton: closed without one
        MessageAnswer answer;
    };
    const std::vector<Row> rows = {
        {MessageButtons::Ok, QMessageBox::Ok, MessageAnswer::Ok},
        {MessageButtons::YesNoCancel, QMessageBox::No, MessageAnswer::No},
        {MessageButtons::YesNoCancel, QMessageBox::Yes, MessageAnswer::Yes},
        {MessageButtons::YesNoCancel, QMessageBox::NoButton, MessageAnswer::Cancel},
        {MessageButtons::OkCancel, QMessageBox::NoButton, MessageAnswer::Cancel},
        {MessageButtons::YesNo, QMessageBox::NoButton, MessageAnswer::No},
    };
    for (const Row& r : rows) {
        // A new script for each row, so that messages holds just this row's text. It must stand
        // before showMessage, which returns only once the dialog has been answered.
        ScriptedDialogs script;
        if (r.click == QMessageBox::NoButton)
            script.expect([](QDialog&) {});
        else
            script.expectMessage(r.click);
        EXPECT_EQ(dialogs.showMessage(MessageKind::Warning, "Frage", r.buttons), r.answer);
        EXPECT_EQ(script.messages, QStringList{"Frage"});
    }
}

// A question whose Yes or OK cannot be taken back: Return answers No or Cancel.
TEST(DialogService, ReturnInAQuestionThatDeletesKeeps) {
    DialogService dialogs;
    struct Row {
        MessageButtons buttons;
        MessageAnswer answer;
    };
    for (const Row& r : {Row{MessageButtons::YesNoDefaultNo, MessageAnswer::No},
                         Row{MessageButtons::OkCancelDefaultCancel, MessageAnswer::Cancel}}) {
        ScriptedDialogs script;
        // The key goes to the dialog and not to a button, so QDialog presses its default button;
        // the answer therefore shows which button is the default.
        script.expect([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); });
        EXPECT_EQ(dialogs.showMessage(MessageKind::Warning, "Löschen?", r.buttons), r.answer);
    }
}

TEST(DialogService, AnUnscriptedDialogFailsInsteadOfBlocking) {
    DialogService dialogs;
    // The macro wants exactly one non-fatal failure with this text. The inner EXPECT_EQ must
    // therefore hold: the dialog nobody answers still comes back as Cancel. The script lives
    // inside the statement, so a failure reported at its end is caught too.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs script;
            EXPECT_EQ(dialogs.showMessage(MessageKind::Error, "Ohne Antwort", MessageButtons::OkCancel),
                      MessageAnswer::Cancel);
        },
        "unscripted dialog");
}

TEST(DialogService, PromptUsesTheInputDialogWithTheMappedKind) {
    // Declared before the service, which gets its address, and so destroyed after it.
    TEingabeF input;
    DialogService dialogs(nullptr, &input);
    ScriptedDialogs script;
    script.expect([](QDialog& d) {
        // The cast relies on the service showing the input dialog it was given.
        auto& in = static_cast<TEingabeF&>(d);
        // Neither 31 here nor mode 10 below is a number the caller passes (2 and 32): the service
        // and the dialog translate the request.
        EXPECT_EQ(in.request().InpArt, 31);
        auto* field = in.findChild<TExtInpEdt*>("EingFeld");
        // ASSERT leaves only this lambda; the checks after inputText still run.
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->mode(), 10);
        field->setText("Neu_1");
        in.findChild<QPushButton*>("OKBtn")->click();
    });
    QString text = "alt";
    EXPECT_TRUE(dialogs.inputText("Name", "Objektname:", text, 2, 32));
    EXPECT_EQ(text, "Neu_1");
}

TEST(DialogService, FileColourAndFontDialogs) {
    QTemporaryDir dir;
    // The temporary QFile creates an empty file and closes it at the end of the statement, so
    // there is something to select.
    QFile(dir.path() + "/Haus.SPG").open(QIODevice::WriteOnly);
    DialogService dialogs;
    ScriptedDialogs script;
    script.expect([&](QDialog& d) {
        auto& files = static_cast<QFileDialog&>(d);
        EXPECT_EQ(files.directory().absolutePath(), QDir(dir.path()).absolutePath());
        // Built from the label and its pattern list: "Projekt" and "*.SPG" become "Projekt
        // (*.SPG)".
        EXPECT_EQ(files.nameFilters().value(0), "Projekt (*.SPG)");
        files.selectFile(dir.path() + "/Haus.SPG");
        // accept() is protected in QFileDialog but public in QDialog; the call through the base
        // still runs the file dialog's own version.
        static_cast<QDialog&>(files).accept();
    });
    EXPECT_EQ(dialogs.openFileName(dir.path(), "SPG", {{"Projekt", {"*.SPG"}}}), dir.path() + "/Haus.SPG");
    // A cancelled save yields an empty string, even though "Neu.SPG" was proposed.
    script.expect([](QDialog& d) { d.reject(); });
    EXPECT_EQ(dialogs.saveFileName(dir.path(), "SPG", {{"Projekt", {"*.SPG"}}}, "Neu.SPG"), "");

    script.expect([](QDialog& d) {
        static_cast<QColorDialog&>(d).setCurrentColor(QColor(10, 20, 30));
        d.accept();
    });
    QColor colour(Qt::white);
    EXPECT_TRUE(dialogs.chooseColor(colour));
    EXPECT_EQ(colour, QColor(10, 20, 30));
    script.expect([](QDialog& d) { d.reject(); });
    EXPECT_FALSE(dialogs.chooseColor(colour));
    // The colour is passed in and out: white became 10, 20, 30 on OK, and the rejected second
    // dialog leaves that value alone.
    EXPECT_EQ(colour, QColor(10, 20, 30));

    script.expect([](QDialog& d) {
        QFont f("DejaVu Sans", 14);
        static_cast<QFontDialog&>(d).setCurrentFont(f);
        d.accept();
    });
    QFont font("DejaVu Sans", 8);
    EXPECT_TRUE(dialogs.chooseFont(font));
    // Only the size is compared, 8 before and 14 after, so the result does not hang on the font
    // family being installed.
    EXPECT_EQ(font.pointSize(), 14);
}

} // namespace

// Message texts carry outside words: "<S>" from a device record is shown as it
// stands. With Qt's German translation the standard buttons read "Ja" and "Nein".
TEST(DialogService, MessagesArePlainTextWithGermanButtons) {
    ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance()));
    DialogService dialogs;
    ScriptedDialogs script;
    script.expect([](QDialog& d) {
        auto& box = static_cast<QMessageBox&>(d);
        // The recorded text would be the same string under rich text too, so the format has to be
        // checked on the box itself.
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        // The label may carry an "&" that marks its shortcut key; it is removed before comparing.
        EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(u'&'), "Ja");
        EXPECT_EQ(box.button(QMessageBox::No)->text().remove(u'&'), "Nein");
        box.button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(dialogs.showMessage(MessageKind::Confirmation, "Gerät <S>HM-LC-Sw1</S> löschen?", MessageButtons::YesNo),
              MessageAnswer::Yes);
    EXPECT_EQ(script.messages, QStringList{"Gerät <S>HM-LC-Sw1</S> löschen?"});
    // The other tests of this program see Qt's texts as they were.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        // findChildren returned a finished list, so deleting translators does not disturb the
        // loop. It reaches those parented to the application object.
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

} // namespace quintor
