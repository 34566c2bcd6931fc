// The picture chooser: one picture from the catalogue of built-in pictures, or a
// picture file. The picture text is "R" + resource name, or a type letter ('B',
// 'J', 'P') and a file name (bare when the file lies in the picture folder).
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class ImageWidget;
class QLabel;
class QListWidget;

namespace quintor {

class FileDialogService;

// Asks for a picture: in the current picture text, out the chosen one; false when cancelled.
using PictureHook = std::function<bool(QString& pictureName)>;

class PictureChooser : public QDialog {
public:
    PictureChooser(FileDialogService& dialogs, const QString& bitmapDir, QWidget* parent = nullptr);

    // The folder of file pictures (empty: the picture folder).
    void setFolder(const QString& folder) { path = folder; }
    // The picture text shown at first; picture() is the one chosen.
    void setPicture(const QString& picture) { pictureName = picture; }
    const QString& picture() const { return pictureName; }

    // Shows pictureName and selects its catalogue entry (done on show).
    void prepare();
    void chooseEntry(int row);
    // Asks for a file; false when none was chosen or the name cannot be used.
    bool chooseFile();
    int selectedEntry() const;
    QString fileLabelText() const;
    const QStringList& resourceNames() const { return names_; }
    QListWidget* list() const { return list_; }
    ImageWidget* image() const { return image_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString folder() const;
    void showFile(const QString& name);
    FileDialogService& dialogs_;
    QString path;
    QString pictureName;
    QString bitmapDir_;
    QStringList names_;
    QString fileName_;
    QListWidget* list_;
    ImageWidget* image_;
    QLabel* fileLb_;
};

} // namespace quintor
