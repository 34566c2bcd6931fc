// "Objektbezüge": the macro lines and list views that name an object; also the
// question before such an object is deleted.
#pragma once

#include "config/model/ProjectModel.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TRelObjF : public QDialog {
    Q_OBJECT
public:
    // Opens a macro at a line (counted from 1) when a listed line is double-clicked.
    using OpenAtLine = std::function<void(const PPSObj& macro, int line)>;

    explicit TRelObjF(ProjectModel& m, QWidget* parent = nullptr);

    void setOpenAtLine(OpenAtLine open) { openAtLine_ = std::move(open); }
    // Fills the list with the uses of AktName.
    void Suche();

    QString AktName;      // the name searched for
    int AnzEintr = 0;     // entries found; -1 after the deletion was confirmed
    bool NoDeleteMsg = false; // true: only lists; false: asks before a deletion
    QStringList PosList;  // for each macro entry its line index in the macro

    QLabel* HeadLab = nullptr;
    QPushButton* DelConfirmBt = nullptr;
    QListWidget* RelObjLB = nullptr;
    QLabel* HintLab = nullptr;
    QPushButton* OKBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RelObjLBDblClick(QListWidgetItem* item);

    ProjectModel& model_;
    OpenAtLine openAtLine_;
};

// Shows the references of name. offerDelete: asks first with caption, when
// something names it; true when it may go (nothing found, or the user
// confirmed). Without offerDelete: true when nothing names it.
bool RunRelObjF(ProjectModel& m, QWidget* parent, const QString& name, bool offerDelete, const QString& caption,
                TRelObjF::OpenAtLine openAtLine = {});
