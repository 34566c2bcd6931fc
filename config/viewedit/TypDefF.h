// "Typendefinition": the user-defined object types, their states in order and
// a default picture per state. While the window is open the user types live in
// its list; they return to TypDefList when it closes (also when it is destroyed
// without closing). The pictures are edited in TypPictList directly.
#pragma once

#include "config/model/ProjectModel.h"
#include "config/viewedit/PictureChooser.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class ImageWidget;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

namespace quintor {

class FileDialogService;

class TTypDefF : public QDialog {
    Q_OBJECT
public:
    TTypDefF(ProjectModel& m, PictureHook choosePicture, QWidget* parent = nullptr);
    ~TTypDefF() override;
    // Shows the window modally with the picture chooser on bitmapDir; the types
    // are back in TypDefList afterwards.
    static bool execute(ProjectModel& m, FileDialogService& files, const QString& bitmapDir, QWidget* parent);

    QListWidget* typBox() const { return TypBox; }
    QListWidget* statesBox() const { return TypZustLB; }
    QWidget* statePanel() const { return ZustPnl; }
    QPushButton* deleteTypeButton() const { return DelTypBtn; }
    QPushButton* pictureButton() const { return ZustBitBtn; }
    QPushButton* removePictureButton() const { return ZustBitDelBtn; }
    ImageWidget* picture() const { return TypIm; }
    QString fileLabel() const;
    // The state text of the type shown.
    QString aktTypInfo() const { return aktTypInfoB_; }
    // Selects the entry with this text (as listed, reserved suffix included).
    bool selectType(const QString& text);

protected:
    void done(int result) override;

private:
    struct Entry {
        QString name;
        std::unique_ptr<TStrObj> own; // a user type, held while the window is open
        const TStrObj* builtIn = nullptr;
        bool reserved = false;
    };
    Entry* current() const;
    void addEntry(std::unique_ptr<Entry> e, bool select);
    void rebuildTypInfo();
    void clearPicture();
    QString typeName() const;
    void returnTypes();
    bool error(const QString& text);

    ProjectModel& model_;
    PictureHook choosePicture_;
    std::vector<std::unique_ptr<Entry>> entries_;
    QString aktTypInfoB_;
    bool returned_ = false;
    QListWidget* TypBox;
    QPushButton* NeuTypBtn;
    QPushButton* DelTypBtn;
    QListWidget* TypZustLB;
    QWidget* ZustPnl;
    QPushButton* NeuZustBtn;
    QPushButton* DltZustBtn;
    QToolButton* ZustUpBtn;
    QToolButton* ZustDownBtn;
    QPushButton* ZustBitBtn;
    QPushButton* ZustBitDelBtn;
    ImageWidget* TypIm;
    QLabel* BitmapFileLb;
    QPushButton* OKBtn;

    void TypBoxClick();
    void TypZustLBClick();
    void NeuTypBtnClick();
    void DelTypBtnClick();
    void NeuZustBtnClick();
    void DltZustBtnClick();
    void ZustUpBtnClick();
    void ZustDownBtnClick();
    void ZustBitBtnClick();
    void ZustBitDelBtnClick();
};

} // namespace quintor
