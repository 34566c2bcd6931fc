// "Verbindungsliste": the list of named engines the main window offers; entries are
// made, changed, deleted and reordered by dragging. The list given is replaced by
// the list box's entries, in its order, when the dialog closes.
#pragma once

#include "client/model/ClientTypes.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lumara {

class TConListF : public QDialog {
    Q_OBJECT
public:
    TConListF(QWidget* parent, std::vector<TConnectionEntry>& connectionList);

    QListWidget* connections() const { return ConnectionsLB; }
    QLineEdit* nameEdit() const { return ConNameEd; }
    QLineEdit* urlEdit() const { return URLEd; }
    QString modeText() const;
    bool newMode() const { return newMode_; }
    bool editMode() const { return editMode_; }

    void done(int result) override; // FormClose
    ~TConListF() override;

private:
    void showMode();
    // The list box's entries back into the list, once.
    void handBack();
    TConObj* selectedObject() const;

    std::vector<TConnectionEntry>& list_;
    std::vector<std::unique_ptr<TConObj>> objects_; // owned while the dialog is open
    bool newMode_ = false;
    bool editMode_ = false;
    bool filling_ = false;
    bool handedBack_ = false;
    QListWidget* ConnectionsLB = nullptr;
    QLabel* ModeLb = nullptr;
    QLineEdit* ConNameEd = nullptr;
    QLineEdit* URLEd = nullptr;
    QPushButton* SaveBt = nullptr;
    QPushButton* CancelBt = nullptr;
    QPushButton* NewBt = nullptr;
    QPushButton* DeleteBt = nullptr;

    void ConnectionsLBClick();
    void NewBtClick();
    void SaveBtClick();
    void CancelBtClick();
    void DeleteBtClick();
};

} // namespace lumara
