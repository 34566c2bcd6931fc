// "Neues Objekt anlegen": an empty object of a chosen type.
#pragma once

#include "config/model/ProjectModel.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TExtInpEdt;

namespace quintor {

class TNewObjF : public QDialog {
    Q_OBJECT
public:
    explicit TNewObjF(ProjectModel& m, QWidget* parent = nullptr);

    // The view the new object is placed in (empty: none) and whether its
    // representation is a picture; set before showing.
    void setPlan(const QString& view, bool hasBitmap);
    // Keeps the window open after the next OK.
    void setNoClose(bool noClose) { NoClose = noClose; }
    // The new object's name after OK.
    QString AktObjName() const { return aktObjName_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OKBtnClick();
    void FormActivate();
    void selectType(const QString& type);

    ProjectModel& model_;
    // Reached by the tests by these object names.
    TExtInpEdt* ObjNam = nullptr;
    QLineEdit* ObjDescr = nullptr;
    QListWidget* ObjTypBox = nullptr;
    QLabel* LbHinwBez = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    bool NoClose = false;
    QString Plan;
    bool HasBitmap = false;
    QString aktObjName_;
};

// Runs the dialog modally; true with the new object's name when one was made.
bool RunNewObjF(ProjectModel& m, QWidget* parent, QString& newName);

} // namespace quintor
