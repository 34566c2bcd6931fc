// The small statement dialogs of the menu macro editor: wait, file, e-mail and
// macro choice. Each is prepared with Init, shown modally and read through statement()
// (empty: no statement).
#pragma once

#include "config/macro/StatementTexts.h"

#include <QDialog>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TClockInpE;

namespace quintor {

class ProjectModel;

// A statement dialog with OK and Cancel above a status line, which shows the
// time fields' correction notices. It holds the statement its OK builds.
class TimeNoticeDialog : public QDialog {
public:
    using QDialog::QDialog;
    // The statement built on OK (empty: none).
    const QString& statement() const { return AktAnw; }
    // Cancel and Escape: no statement.
    void reject() override;

protected:
    // Initialises a time field whose corrections are noted in the status line.
    void initTimeField(TClockInpE* field, short inputId, unsigned char mode);
    // "&OK" (accept) and "&Abbrechen" (reject), then the status line, at the end of layout.
    void addButtonsAndStatusLine(QBoxLayout* layout);
    // Asks whether to close although the statement is incomplete and is not
    // taken; on "Ja" the dialog closes as cancelled, else it stays open.
    void askCloseIncomplete(ProjectModel& m);
    QString AktAnw;
    QLabel* statusLine_ = nullptr;
};

class TMakroWaitF : public TimeNoticeDialog {
public:
    explicit TMakroWaitF(QWidget* parent = nullptr);
    void Init(const QString& s);
    TClockInpE* durationEntry() const { return DauerEdt; }

    void accept() override;

private:
    TClockInpE* DauerEdt;
};

class TMakroSelectFileF : public QDialog {
public:
    TMakroSelectFileF(ProjectModel& m, QWidget* parent = nullptr);
    void Init(statements::FileMode mode, const QString& s);
    // The statement built on OK (empty: none).
    const QString& statement() const { return AktAnw; }
    QLineEdit* nameEdit() const { return DatNam; }

    void accept() override;

private:
    void browse();
    ProjectModel& m_;
    QString AktAnw;
    QString InitDir;
    statements::FileMode AktModus = statements::FileMode::Sound;
    QLabel* label_;
    QLineEdit* DatNam;
};

class TSendEmailF : public QDialog {
public:
    TSendEmailF(ProjectModel& m, QWidget* parent = nullptr);
    void Init(const QString& s);
    // The statement built on OK (empty: none).
    const QString& statement() const { return AktAnw; }
    QLineEdit* addressEdit() const { return emailAdr; }
    QPlainTextEdit* textEdit() const { return MailTxtB; }

    void accept() override;

private:
    void checkAddress();
    ProjectModel& m_;
    QString AktAnw;
    QLineEdit* emailAdr;
    QPlainTextEdit* MailTxtB;
};

class TSelectMakroF : public QDialog {
public:
    TSelectMakroF(ProjectModel& m, QWidget* parent = nullptr);
    void Init(statements::MacroChoice mode, const QString& s, const QString& objNam);
    void BuildAktAnw();
    // The statement built on OK (empty: none).
    const QString& statement() const { return AktAnw; }
    QListWidget* list() const { return MakroLB; }

    void accept() override;

private:
    ProjectModel& m_;
    QString AktAnw;
    statements::MacroChoice AktModus = statements::MacroChoice::Call;
    QLabel* Txt1Lb;
    QListWidget* MakroLB;
    QPushButton* cancel_;
};

} // namespace quintor
