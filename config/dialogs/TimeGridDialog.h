// The grid both time tables share (fixed macro times, presence simulation): one
// editor per column is laid over the selected cell and writes the cell when it
// is left; Tab moves on to the next cell; a spare empty row always follows the
// data; "Zeile &löschen" moves the rows below up. The table is taken over only
// on OK.
#pragma once

#include <QDialog>
#include <QStringList>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace quintor {

class TimeGridDialog : public QDialog {
    Q_OBJECT
public:
    // Selects a cell: the cell being edited is written first, then the column's
    // editor is laid over the new cell and shown.
    void selectCell(int row, int column);
    // Writes the editor being shown into its cell (what leaving the editor does);
    // false when the entry was refused (the cell keeps its text).
    bool leaveEditor();
    void pressDeleteRow();

    int rowCount() const;
    QString cellText(int row, int column) const;
    // All rows as cell texts.
    std::vector<QStringList> rows() const;

    QTableWidget* steGrid() const { return grid_; }
    QPushButton* delBtn() const { return delBtn_; }
    // The editor of a column.
    QWidget* editor(int column) const { return editors_.at(static_cast<size_t>(column)); }
    int currentRow() const { return row_; }
    int currentColumn() const { return column_; }

protected:
    TimeGridDialog(const QString& caption, const QString& explanation, const QStringList& headers,
                   int designedRows, QWidget* parent);
    // Builds the grid's rows from the list's entries (';'-separated cells).
    void fillRows(const QStringList& entries);
    // A word-wrapped note below the grid.
    QLabel* addNote(const QString& text);
    // Each column's editor; set by the subclass before the first selection.
    void setEditor(int column, QWidget* editor);
    void setCellText(int row, int column, const QString& text);
    // Loads the editor of column from the cell's text; false when the editor stays hidden.
    virtual bool loadEditor(int row, int column, const QString& text) = 0;
    // Writes the editor of column into the cell; false when refused.
    virtual bool storeEditor(int row, int column) = 0;
    // Whether Tab in this column's editor moves on.
    virtual bool tabAdvances(int /*column*/) const { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;

    QTableWidget* grid_;
    QPushButton* delBtn_;
    QPushButton* okBtn_;

private:
    void placeEditor(int row, int column);

    std::vector<QWidget*> editors_;
    int row_ = -1;
    int column_ = -1;
    bool moving_ = false;
};

} // namespace quintor
