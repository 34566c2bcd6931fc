/*
 * Lets the user pick a picture from a catalogue resource or from a file and holds the choice as a
 * picture text in pictureName. The constructor reads the catalogue into names_ and, in parallel,
 * into the rows of list_. Showing the dialog runs prepare(), which previews the current text and
 * selects its row. chooseEntry() and chooseFile() replace pictureName and the preview at once,
 * before OK, so the caller should use picture() only when the dialog was accepted.
 */
#include "config/viewedit/PictureChooser.h"

#include "common/qt/QtCp1252.h"
#include "common/qt/RawResources.h"
#include "common/qt/TextFields.h"
#include "config/model/ProjectFileDialogs.h"
#include "controls/pictures/PictureLoader.h"
#include "controls/ImageWidget.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace quintor {

PictureChooser::PictureChooser(FileDialogService& dialogs, const QString& bitmapDir, QWidget* parent)
    : QDialog(parent, Qt::Tool), dialogs_(dialogs), bitmapDir_(bitmapDir) {
    setWindowTitle(QStringLiteral("Bild auswählen"));
    resize(361, 242);
    auto* grid = new QGridLayout(this);
    list_ = new QListWidget(this);
    grid->addWidget(list_, 0, 0, 4, 1);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setFixedSize(95, 95);
    image_ = new ImageWidget(frame);
    image_->setGeometry(2, 2, 91, 91);
    image_->setStretch(true);
    grid->addWidget(frame, 0, 1, Qt::AlignCenter);
    fileLb_ = new QLabel(this);
    fileLb_->setFixedWidth(150);
    grid->addWidget(fileLb_, 1, 1);
    auto* fromFile = new QPushButton(QStringLiteral("Bild aus &Datei"), this);
    grid->addWidget(fromFile, 2, 1);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    grid->addWidget(ok, 4, 0);
    grid->addWidget(cancel, 4, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(fromFile, &QPushButton::clicked, this, [this] { chooseFile(); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { chooseEntry(list_->row(item)); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        chooseEntry(list_->row(item));
        accept();
    });

    InitPictureResources();
    QString catalogue;
    try {
        const QByteArray bytes = LoadResourceText(QStringLiteral("ICONSRESLIST"), QStringLiteral("TEXT"));
        catalogue = fromCp1252(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const ResourceError&) {
        catalogue.clear(); // an empty catalogue leaves files only
    }
    // Field 1 of a line goes to names_ and field 2 becomes the visible row: "ABC;Lampe" gives the
    // name ABC and the row Lampe. Blank lines add to neither list, so row i belongs to names_[i];
    // sorting list_ would break this.
    for (const QString& raw : catalogue.split(u'\n')) {
        const QString line = QString(raw).remove(u'\r');
        if (line.trimmed().isEmpty()) continue;
        names_ << GetDelimField(1, line, u';');
        list_->addItem(GetDelimField(2, line, u';'));
    }
}

// The folder given by setFolder() goes before the picture folder of the constructor.
QString PictureChooser::folder() const { return path.isEmpty() ? bitmapDir_ : path; }

// setPicture() and setFolder() only store their values; they take effect here, so they have to be
// called before the dialog is shown.
void PictureChooser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    prepare();
}

void PictureChooser::showFile(const QString& name) {
    fileName_ = name;
    // The label has a fixed width, so a long name loses its middle there; fileName_ keeps the full
    // text for fileLabelText().
    fileLb_->setText(fileLb_->fontMetrics().elidedText(name, Qt::ElideMiddle, fileLb_->width()));
}

void PictureChooser::prepare() {
    // Emptied first, so that the previous picture does not stay if LoadImage() sets none.
    image_->setPicture(QImage());
    LoadImage(pictureName, *image_, folder());
    // Drops the leading type letter: "RABC" is looked up as "ABC", without regard to case. An
    // empty rest matches no entry.
    const QString name = pictureName.mid(1);
    int row = -1;
    for (int i = 0; i < names_.size() && !name.isEmpty(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) {
            row = i;
            break;
        }
    list_->setCurrentRow(row);
    if (row < 0) list_->clearSelection();
    // What is not in the catalogue counts as a file name and goes to the label; a catalogue entry
    // leaves the label empty.
    showFile(row >= 0 ? QString() : name);
}

void PictureChooser::chooseEntry(int row) {
    if (row < 0 || row >= names_.size()) return;
    showFile(QString());
    pictureName = QStringLiteral("R") + names_[row];
    image_->setPicture(QImage());
    LoadImage(pictureName, *image_, folder());
}

// A cancelled file dialog or a name with ';' returns before pictureName, the selection and the
// preview are touched.
bool PictureChooser::chooseFile() {
    const QList<FileFilter> filters = {
        {QStringLiteral("Bild-Datei(*.png *.bmp *.jpg)"),
         {QStringLiteral("*.PNG"), QStringLiteral("*.BMP"), QStringLiteral("*.JPG")}}};
    // A folder that does not exist would open the dialog in the working folder.
    QDir().mkpath(folder());
    const QString chosen = dialogs_.openFileName(folder(), QString(), filters);
    if (chosen.isEmpty()) return false;
    const QFileInfo info(chosen);
    if (info.fileName().contains(u';')) {
        // ';' separates the entries of the picture texts.
        showFile(QStringLiteral("Dateiname mit ';' nicht möglich"));
        return false;
    }
    // Changing the row from code does not emit itemClicked, so chooseEntry() does not run and
    // overwrite the choice of the file.
    list_->setCurrentRow(-1);
    list_->clearSelection();
    // Brings both folders to one spelling, so that "C:\Bilder\" and "C:/Bilder" compare equal. The
    // loop stops at one character to keep the root "/".
    auto norm = [](QString dir) {
        dir = QDir::cleanPath(dir.replace(u'\\', u'/'));
        while (dir.size() > 1 && dir.endsWith(u'/')) dir.chop(1);
        return dir;
    };
    const bool inFolder = norm(info.absolutePath()).compare(norm(folder()), Qt::CaseInsensitive) == 0;
    // With the folder C:/Bilder, C:/Bilder/tor.png is stored as "Ptor.png", while D:/tor.png keeps
    // its path as "PD:/tor.png".
    const QString file = inFolder ? info.fileName() : chosen;
    const QString ext = info.suffix().toUpper();
    const QString letter = ext == QLatin1String("BMP")   ? QStringLiteral("B")
                           : ext == QLatin1String("JPG") ? QStringLiteral("J")
                           : ext == QLatin1String("PNG") ? QStringLiteral("P")
                                                         : QString();
    pictureName = letter + file;
    image_->setPicture(QImage());
    LoadImage(pictureName, *image_, folder());
    showFile(file);
    return true;
}

// Goes by the selection, which chooseFile() clears: -1 means that no catalogue entry is chosen.
int PictureChooser::selectedEntry() const {
    const auto items = list_->selectedItems();
    return items.isEmpty() ? -1 : list_->row(items.first());
}

QString PictureChooser::fileLabelText() const { return fileName_; }

} // namespace quintor
