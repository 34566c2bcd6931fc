// "Objekttyp / Objektdarstellung auswählen": an object's representation (a
// picture per state, bound to a type) from the built-in picture sets, the
// default pictures of user types and the user's own copied representations
// (UsrBMPList). Entry texts are "kind;name;representation": "O" the object's
// current one, "S" a built-in set, "X" a user type's pictures, "U" + type mask
// a user representation.
#pragma once

#include "config/model/ProjectModel.h"
#include "config/viewedit/PictureChooser.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class ImageWidget;
class QLabel;
class QListWidget;
class QPushButton;

namespace quintor {

class TGetBitmapF : public QDialog {
    Q_OBJECT
public:
    TGetBitmapF(ProjectModel& m, PictureHook choosePicture, const QString& bitmapDir, QWidget* parent = nullptr);

    // In (before SetType): "O;" + object name + ";" + its representation, or empty.
    void setAktTypInfoB(const QString& info) { AktTypInfoB = info; }
    // Out after OK: the chosen entry's text without its kind, or empty without a selection.
    const QString& aktTypInfoB() const { return AktTypInfoB; }

    void SetType(int typeId, std::uint32_t typeMask);
    void ClearAll();

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend struct GetBitmapFTestAccess;

    // The text of entry row ("kind;name;representation").
    QString entryText(int row) const;
    bool selectEntry(const QString& shown);

    struct Entry {
        QString text;                 // own entries
        TStrObj* user = nullptr;      // "U" entries live in UsrBMPList
        QString& value() { return user ? user->s : text; }
        const QString& value() const { return user ? user->s : text; }
    };
    void addEntry(const QString& shown, Entry e);
    Entry* current();
    void showSpec(const QString& pictureRef);
    bool error(const QString& text);

    QString AktTypInfoB;

    bool userChose_ = false;      // a row was picked after the window showed

    bool watchingChoice_ = false;
    ProjectModel& model_;
    PictureHook choosePicture_;
    QString bitmapDir_;
    std::vector<Entry> entries_;
    std::uint32_t aktGesTypMaske_ = 0;
    int aktTypId_ = 0;
    QListWidget* TypPictLB;
    QListWidget* ZustLB;
    ImageWidget* Image;
    QPushButton* ChgBMP;
    QPushButton* MoreBmpsBtn;
    QPushButton* NewTypViewBtn;
    QPushButton* DelTypViewBtn;

    void TypPictLBClick();
    void ZustLBClick();
    void ChgBMPClick();
    void NewTypViewBtnClick();
    void MoreBmpsBtnClick();
    void DelTypViewBtnClick();
    void OKBtnClick();
};

} // namespace quintor
