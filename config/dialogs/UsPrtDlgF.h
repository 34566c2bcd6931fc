// The printout dialog: the object or module list to print (marked entries or
// all), what to print of each, the font, the printer set-up and printing. With
// no printer on the system, "&Drucken" writes a PDF file chosen by the user.
#pragma once

#include "config/dialogs/ProjectPrinter.h"

#include <QDialog>
#include <QFont>

#include <functional>
#include <memory>

class QCheckBox;
class QListWidget;
class QPrinter;
class QTabWidget;

namespace quintor {

class FileDialogService;
class ProjectModel;
class UserPrompts;

class TUsPrtDlgF : public QDialog {
    Q_OBJECT
public:
    TUsPrtDlgF(ProjectModel& model, UserPrompts& prompts, FileDialogService& files, QWidget* parent = nullptr);
    ~TUsPrtDlgF() override;

    // The main window's "&Drucken...": shows the dialog modally.
    static void execute(ProjectModel& model, UserPrompts& prompts, FileDialogService& files, QWidget* parent);

    // The options the checkboxes and lists give now.
    PrintOptions options() const;
    // Prints to a PDF file; the number of pages, 0 on failure (reported).
    int printToPdf(const QString& fileName);
    void pressPrint();
    void pressFont();
    void pressPrinterSetup();
    void choosePage(int page);

    QTabWidget* pages() const { return pages_; }
    QListWidget* objListBox() const { return objListBox_; }
    QListWidget* modListBox() const { return modListBox_; }
    QCheckBox* prtObjDefCB() const { return prtObjDefCB_; }
    QCheckBox* prtMakroCB() const { return prtMakroCB_; }
    QCheckBox* prtHdwCB() const { return prtHdwCB_; }
    QCheckBox* prtRoomCB() const { return prtRoomCB_; }
    QCheckBox* prtNoteCB() const { return prtNoteCB_; }
    QCheckBox* prtAktEintrCB() const { return prtAktEintrCB_; }

private:
    // The font dialog (true and the font on OK).
    std::function<bool(QFont&)> chooseFont;
    QFont AktPrtFont;
    bool fontSet = false;
    int printOn(QPrinter& printer);

    ProjectModel& model_;
    UserPrompts& prompts_;
    FileDialogService& files_;
    std::unique_ptr<QPrinter> printer_;
    QTabWidget* pages_;
    QListWidget* objListBox_;
    QListWidget* modListBox_;
    QCheckBox* prtObjDefCB_;
    QCheckBox* prtMakroCB_;
    QCheckBox* prtHdwCB_;
    QCheckBox* prtRoomCB_;
    QCheckBox* prtNoteCB_;
    QCheckBox* prtAktEintrCB_;
};

} // namespace quintor
