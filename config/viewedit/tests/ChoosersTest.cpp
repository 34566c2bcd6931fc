#include "config/model/ProjectFileDialogs.h"
#include "config/viewedit/ColorChooser.h"
#include "config/viewedit/DialogHooks.h"
#include "config/viewedit/PictureChooser.h"
#include "controls/ImageWidget.h"
#include "controls/StoredColor.h"
#include "testsupport/qt/WidgetTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quintor {

namespace {

// Returns the prepared answer at once and notes the start folder; an empty answer plays the part
// of a cancelled dialog.
struct FakeDialogs : FileDialogService {
    QString answer;
    QString askedDir;
    QString openFileName(const QString& dir, const QString&, const QList<FileFilter>&) override {
        askedDir = dir;
        return answer;
    }
    QString saveFileName(const QString&, const QString&, const QList<FileFilter>&, const QString&) override {
        return {};
    }
};

} // namespace

TEST(PictureChooser, OpensOnTheCatalogueEntryOrTheFile) {
    testApp();
    FakeDialogs dialogs;
    PictureChooser c(dialogs, QStringLiteral("/pictures"));
    ASSERT_GT(c.resourceNames().size(), 100);
    c.setPicture(QStringLiteral("RUP_BulbSe"));
    c.prepare();
    // Must be an assertion that ends the test, since item(-1) would give a null pointer to the
    // next line.
    ASSERT_GE(c.selectedEntry(), 0);
    EXPECT_EQ(c.list()->item(c.selectedEntry())->text(), QStringLiteral("Licht an"));
    EXPECT_TRUE(c.fileLabelText().isEmpty());
    EXPECT_FALSE(c.image()->picture().isNull());

    c.setPicture(QStringLiteral("Pgarten.png"));
    c.prepare();
    // A file is no catalogue entry: nothing is selected, and the label shows the name without its
    // leading letter.
    EXPECT_EQ(c.selectedEntry(), -1);
    EXPECT_EQ(c.fileLabelText(), QStringLiteral("garten.png"));

    c.chooseEntry(0);
    EXPECT_EQ(c.picture(), QStringLiteral("RUP_BulbSa"));
    EXPECT_TRUE(c.fileLabelText().isEmpty());
}

TEST(PictureChooser, FilesKeepTheirFolderUnlessInThePictureFolder) {
    testApp();
    QTemporaryDir pictures, other;
    // Real image files are needed because the last check wants the chosen picture to be loaded.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.save(pictures.filePath(QStringLiteral("lampe.png")));
    img.save(other.filePath(QStringLiteral("tor.bmp")));
    FakeDialogs dialogs;
    PictureChooser c(dialogs, pictures.path());
    c.setPicture(QStringLiteral("RUP_BulbSe"));
    c.prepare();

    struct Case { QString answer; QString path; bool ok; QString picture; };
    // In the picture folder the result is P and the bare name, with or without a trailing slash on
    // the folder; elsewhere it is B and the full path. The last two rows, a cancelled dialog and a
    // name with a semicolon, fail and must leave the third row's picture standing, so the order of
    // the rows matters.
    const Case cases[] = {
        {pictures.filePath(QStringLiteral("lampe.png")), QString(), true, QStringLiteral("Plampe.png")},
        {pictures.filePath(QStringLiteral("lampe.png")), pictures.path() + u'/', true, QStringLiteral("Plampe.png")},
        {other.filePath(QStringLiteral("tor.bmp")), pictures.path(), true,
         QStringLiteral("B") + other.filePath(QStringLiteral("tor.bmp"))},
        {QString(), pictures.path(), false, QStringLiteral("B") + other.filePath(QStringLiteral("tor.bmp"))},
        {pictures.filePath(QStringLiteral("a;b.png")), pictures.path(), false,
         QStringLiteral("B") + other.filePath(QStringLiteral("tor.bmp"))},
    };
    for (const Case& k : cases) {
        dialogs.answer = k.answer;
        c.setFolder(k.path);
        EXPECT_EQ(c.chooseFile(), k.ok) << qPrintable(k.answer);
        EXPECT_EQ(c.picture(), k.picture) << qPrintable(k.answer);
        // With no folder set, the dialog starts in the picture folder.
        EXPECT_EQ(dialogs.askedDir, k.path.isEmpty() ? pictures.path() : k.path);
    }
    EXPECT_EQ(c.selectedEntry(), -1);
    EXPECT_FALSE(c.image()->picture().isNull());
}

// The picture folder of a fresh installation may not exist yet: the dialog opens
// there all the same, not in the working folder.
TEST(PictureChooser, TheFileDialogOpensInThePictureFolderEvenAFreshOne) {
    testApp();
    QTemporaryDir program;
    // filePath only composes the name, so the folder does not exist yet.
    const QString pictures = program.filePath(QStringLiteral("BMP"));
    bool existed = false;
    // Looks for the folder at the moment the dialog is asked for, which proves that it was made
    // before and not after. A local class cannot use the function's variables, hence the pointer.
    struct Probe : FakeDialogs {
        bool* existed = nullptr;
        QString openFileName(const QString& dir, const QString& suffix, const QList<FileFilter>& f) override {
            *existed = QFileInfo(dir).isDir();
            return FakeDialogs::openFileName(dir, suffix, f);
        }
    } probe;
    probe.existed = &existed;
    PictureChooser chooser(probe, pictures);
    // No answer is set, so the choice counts as cancelled, yet the folder must have been created.
    EXPECT_FALSE(chooser.chooseFile());
    EXPECT_EQ(probe.askedDir, pictures);
    EXPECT_TRUE(existed);
}

TEST(ColorChooser, SystemColoursAndTheColourDialog) {
    testApp();
    EXPECT_EQ(ColorChooser::ColorOfItem(QStringLiteral("Fenster")), static_cast<std::int32_t>(0xFF000005));
    EXPECT_EQ(ColorChooser::ColorOfItem(QStringLiteral("Buttonfläche")), stored::clBtnFace);
    EXPECT_EQ(ColorChooser::ColorOfItem(QStringLiteral("255")), 255);

    QColor offered;
    bool confirm = true;
    // Writes blue even when it reports a cancel, so the chooser has to go by the result and not by
    // the changed colour.
    ColorChooser c([&](QColor& col) {
        offered = col;
        col = QColor(0, 0, 255);
        return confirm;
    });
    c.setColor(stored::clRed);
    c.prepare();
    c.chooseItem(3);
    EXPECT_EQ(c.color(), stored::clWindow);
    c.clickSample();
    EXPECT_EQ(offered, StoredColorToQColor(stored::clWindow));
    EXPECT_EQ(c.color(), stored::clBlue);
    // A colour taken from the dialog leaves no list item selected.
    EXPECT_EQ(c.list()->currentIndex(), -1);
    confirm = false;
    c.setColor(stored::clRed);
    c.clickSample();
    EXPECT_EQ(c.color(), stored::clRed);

    // Without a dialog hook a click on the sample must leave the colour alone.
    ColorChooser without{ColorDialogHook{}};
    without.setColor(stored::clLime);
    without.clickSample();
    EXPECT_EQ(without.color(), stored::clLime);
}

TEST(DialogHooks, FontsKeepNameSizeAndStyleBits) {
    testApp();
    // Style 5 is 1 + 4, which has to come out as bold and underlined but not italic.
    TFontInfo info{QStringLiteral("Arial"), 12, 0x0000FF, 5};
    const QFont f = FontOfInfo(info);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.underline());
    EXPECT_FALSE(f.italic());
    // Name, size and style start out empty so that they can only come from the font. The colour is
    // preset because a QFont carries none and TakeFont must leave it as it was.
    TFontInfo back{QString(), 0, 0x0000FF, 0};
    TakeFont(f, back);
    EXPECT_EQ(back.Name, QStringLiteral("Arial"));
    EXPECT_EQ(back.Size, 12);
    EXPECT_EQ(back.StyleByte, 5);
    EXPECT_EQ(back.Color, 0x0000FF);
}

} // namespace quintor
