// The general input dialog "Eingabe": one checked text, a choice from a list or
// a number. The caller passes its request to Init, places the dialog and shows
// it modally; the result comes back through inputResult().
#pragma once

#include "controls/ExtInpEdt.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QFrame;
class TRangeValidator;

class TEingabeF : public QDialog {
    Q_OBJECT
public:
    explicit TEingabeF(QWidget* parent = nullptr);

    // What one use asks for; every use gives all of it.
    struct Request {
        int InpArt = 0;      // the input kind
        int InpAnz = 0;      // maximum length of the text kinds that fix none (low 16 bits)
        int InpWert = 0;     // start value of the spin edit
        int MinVal = 0;      // spin edit minimum
        int MaxVal = 0;      // spin edit maximum
        int Step = 1;        // spin edit increment
        QString InpBez;      // the prompt
        QString InpStr;      // the start text
        QString ACaption;    // carried for the caller
        int VarIdx = 0;      // carried for the caller
        QStringList Choices; // the list of the kinds 90..100
        // The number kinds (20 whole, 30 decimal): the range the number must keep.
        // The dialog shows it and OK refuses a number outside it, naming it.
        struct NumberRange {
            double minimum = 0;
            double maximum = 0;
        };
        std::optional<NumberRange> Range;
    };
    // What the dialog gives back.
    struct Result {
        int InpArt = 0;  // the kind asked for; 0 after Cancel
        int InpWert = 0; // the spin value or the chosen list index (-1: none)
        QString InpStr;  // the entered text
    };

    // Takes the request and prepares the controls for its kind; call it before showing.
    void Init(const Request& request);
    const Request& request() const { return request_; }
    Result inputResult() const { return {InpArt, InpWert, InpStr}; }
    // Shows the dialog without making it modal.
    void InputRequest() { show(); }

    // The status texts of rejected characters.
    static QString invalidObjectNameText() { return QStringLiteral("Ungültiges Zeichen für Objektname"); }
    static QString invalidCharacterText() { return QStringLiteral("Ungültiges Zeichen eingegeben"); }
    // The refusal of a number outside the request's range; empty without one.
    QString rangeRefusalText() const;
    // The number kinds' refusals of a text that is no (whole) number.
    static QString wholeNumberRefusalText() { return QStringLiteral("Bitte eine ganze Zahl eingeben"); }
    static QString numberRefusalText() { return QStringLiteral("Bitte eine Zahl eingeben"); }
    // The start text start (the value now) shown instead while the user has not
    // changed the entry: the box follows a value that changes while it is open.
    void followStartText(const QString& start);
    // The start text as last shown (the request's, or the last followed one).
    QString startText() const { return request_.InpStr; }

signals:
    // Return in the choice list: the result's InpWert holds the chosen row (-1: none).
    void inputChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Init();
    void FormShow();
    void ExtInputError(int state);
    void UsrInpLBoxKeyDown();

    Request request_;
    int InpArt = 0;
    int InpAnz = 0;
    int InpWert = 0;
    int MinVal = 0;
    int MaxVal = 0;
    int Step = 1;
    QString InpBez;
    QString InpStr;

    // Reached by the tests by these object names.
    QFrame* EingPnl;
    QLabel* BezLb;
    TExtInpEdt* EingFeld;
    QSpinBox* ValueSE;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QStatusBar* StatusBar;
    QListWidget* UsrInpLBox;

    QLabel* RangeLb;
    TRangeValidator* rangeValidator_ = nullptr;

    // False when the entry is refused (no number, a mark in a whole number, a number
    // outside the range): the dialog stays.
    bool OKBtnClick();
    // Why the entry of a number kind is refused; empty when it is taken.
    QString numberRefusal() const;
    void CancelBtnClick();
    void UsrInpLBoxClick();
};
