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

namespace quintor {

class TRelObjF : public QDialog {
    Q_OBJECT
public:
    // Opens a macro at a line (counted from 1) when a listed line is double-clicked.
    using OpenAtLine = std::function<void(const PPSObj& macro, int line)>;

    explicit TRelObjF(ProjectModel& m, QWidget* parent = nullptr);

    struct Request {
        QString AktName;          // the name searched for
        bool NoDeleteMsg = false; // true: only lists; false: asks before a deletion
    };

    void setOpenAtLine(OpenAtLine open) { openAtLine_ = std::move(open); }
    // Takes the request and fills the list with the uses of its name.
    void Init(const Request& request);
    const Request& request() const { return request_; }
    // Entries found; -1 after the deletion was confirmed.
    int entryCount() const { return AnzEintr; }
    // For each listed macro entry its line index in the macro.
    const QStringList& entryLines() const { return PosList; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Suche();
    void RelObjLBDblClick(QListWidgetItem* item);

    ProjectModel& model_;
    OpenAtLine openAtLine_;
    Request request_;
    int AnzEintr = 0;
    QStringList PosList; // for each macro entry its line index in the macro

    // Reached by the tests by these object names.
    QLabel* HeadLab = nullptr;
    QPushButton* DelConfirmBt = nullptr;
    QListWidget* RelObjLB = nullptr;
    QLabel* HintLab = nullptr;
    QPushButton* OKBtn = nullptr;
};

// Shows the references of name. offerDelete: asks first with caption, when
// something names it; true when it may go (nothing found, or the user
// confirmed). Without offerDelete: true when nothing names it.
bool RunRelObjF(ProjectModel& m, QWidget* parent, const QString& name, bool offerDelete, const QString& caption,
                TRelObjF::OpenAtLine openAtLine = {});

} // namespace quintor
