// The object statement dialog: switch, set or compare one object.
#pragma once

#include "config/macro/ObjectOffers.h"
#include "config/macroedit/StatementDialogs.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QWidget;

namespace quintor {

class TObjActionF : public TimeNoticeDialog {
public:
    TObjActionF(ProjectModel& m, QWidget* parent = nullptr);
    // parObj: the object whose macro is edited; obj: the object the statement acts on;
    // nam: the name shown (may carry a "." part); s: an existing statement or empty.
    void Init(TPSObj* parObj, TPSObj& obj, const QString& nam, const QString& s);

    QComboBox* actionList() const { return AktionCB; }
    QComboBox* valueList() const { return NewValCB; }
    QComboBox* setValueList() const { return NewZValCB; }
    TClockInpE* durationEntry() const { return DauerEdt; }
    QPlainTextEdit* memo() const { return Memo; }

    void accept() override;

private:
    void chooseAction(int index);
    offers::ObjStatement form() const;

    ProjectModel& m_;
    TPSObj* obj_ = nullptr;
    offers::ActionOffer offer_;
    QWidget* Panel1;
    QWidget* Panel2;
    QLabel* ObjNamLb;
    QComboBox* AktionCB;
    QLabel* AktionLb;
    QLabel* NewValLb;
    QLabel* DauerTxtLb;
    TClockInpE* DauerEdt;
    QComboBox* NewValCB;
    QPlainTextEdit* Memo;
    QLabel* ObjZNamLb;
    QLabel* AktionLb2;
    QComboBox* NewZValCB;
};

} // namespace quintor
