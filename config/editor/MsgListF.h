// The message list window "Meldungen": the system message list, which the user
// can empty.
#pragma once

#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace quintor {

class ProjectModel;

class TMsgListF : public QDialog {
    Q_OBJECT
public:
    explicit TMsgListF(ProjectModel& model, QWidget* parent = nullptr);

    // Refills the memo from the chosen list.
    void Fill();

protected:
    void showEvent(QShowEvent* event) override;

private:

    ProjectModel& model_;
    QPlainTextEdit* MsgBoxMe;
    QComboBox* MsgAuswCB;
    QPushButton* DelBtn;
    QPushButton* OKBtn;

    void DelBtnClick();
};

} // namespace quintor
