// The general input dialog "Eingabe": one checked text, a choice from a list or
// a number. The caller sets the public fields, calls Init, places the dialog and
// shows it modally; the result comes back in the same fields.
#pragma once

#include "controls/ExtInpEdt.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QFrame;

class TEingabeF : public QDialog {
    Q_OBJECT
public:
    explicit TEingabeF(QWidget* parent = nullptr);

    int InpArt = 0;
    int InpAnz = 0;
    int InpWert = 0;
    int MinVal = 0;
    int MaxVal = 0;
    int Step = 1;
    QString InpBez;
    QString InpStr;
    QString ACaption;
    int VarIdx = 0;

    void Init();
    // Shows the dialog without making it modal.
    void InputRequest() { show(); }
    void OKBtnClick();
    void CancelBtnClick();
    void UsrInpLBoxClick();

    QFrame* EingPnl;
    QLabel* BezLb;
    TExtInpEdt* EingFeld;
    QSpinBox* ValueSE;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QStatusBar* StatusBar;
    QListWidget* UsrInpLBox;

    // The status texts of rejected characters.
    static QString invalidObjectNameText() { return QStringLiteral("Ungültiges Zeichen für Objektname"); }
    static QString invalidCharacterText() { return QStringLiteral("Ungültiges Zeichen eingegeben"); }

signals:
    // Return in the choice list: InpWert holds the chosen row (-1: none).
    void inputChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void ExtInputError(int state);
    void UsrInpLBoxKeyDown();
};
