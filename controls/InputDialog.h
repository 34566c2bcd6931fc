// The general input dialog "Eingabe": one checked text, a choice from a list or
// a number. The caller sets the public fields, calls Init, places the dialog and
// shows it modally; the result comes back in the same fields.
#pragma once

#include "controls/ExtInpEdt.h"

#include <QDialog>
#include <QPointer>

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
    QPointer<QObject> ParentHandle;
    int VarIdx = 0;

    void Init();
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

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void ExtInputError(qintptr lParam);
    void UsrInpLBoxKeyDown();
};
