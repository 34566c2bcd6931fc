// The object picker of the view editor: the project's objects not yet on the
// edited view (no macros, no unused objects), sorted; an entry is handed over by
// dragging it onto the view or by "Übertragen" / a double click.
#pragma once

#include "config/model/ProjectModel.h"

#include <QDialog>
#include <QListWidget>

class QLabel;
class QPushButton;

namespace quintor {

// The drag data of a picker entry: the object's index in ObjList as text.
inline constexpr const char* kPickerMimeType = "application/x-quintordesk-object-index";

class PickerList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};

class SelectObjF : public QDialog {
    Q_OBJECT
public:
    SelectObjF(ProjectModel& m, QWidget* parent = nullptr);

    // The edited view.
    void setView(const QString& view) { ANam = view; }
    // Rebuilds the list for the view, keeping the selected position.
    void RefreshView();

    QListWidget* list() const { return list_; }
    QPushButton* selectButton() const { return selectBt_; }
    QString statusText() const;
    // "Übertragen": the selected object, or the status text when none.
    void transfer();

signals:
    // The chosen object's index in ObjList (the place message).
    void placeObject(int objIdx);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString ANam;
    ProjectModel& m_;
    PickerList* list_;
    QPushButton* selectBt_;
    QLabel* panel1_;
};

} // namespace quintor
