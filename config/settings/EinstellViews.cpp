// The views page of the settings window.
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileDialogs.h"
#include "config/settings/EinstellF.h"
#include "config/settings/ProjectEdits.h"
#include "config/viewedit/FrameDefaultsDialog.h"
#include "controls/ExtListBox.h"
#include "controls/ModalRun.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

namespace {

// TColor keeps red in the lowest byte and blue in the third, the reverse of the usual notation:
// 0x336699 gives red 153, green 102 and blue 51. The top byte is ignored.
QColor toQColor(TColor c) {
    const auto u = static_cast<std::uint32_t>(c);
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}
// Exact counterpart of toQColor for the three colour bytes: red 153, green 102 and blue 51 give
// 0x336699 again. An alpha value is lost.
TColor fromQColor(const QColor& c) {
    return colorFromBgr(std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16);
}

} // namespace

QWidget* TEinstellF::buildViewsPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    // The list order is the order of the views in the project: a dragged entry
    // moves its view in ViewList at once.
    auto* views = new TExtListBox(page);
    connect(views, &TExtListBox::entryMoved, this, &TEinstellF::moveView);
    // The local variable keeps the TExtListBox type that the entryMoved signal needs; the
    // remaining code works with the box as a plain list widget.
    AnsichtLB = views;
    AnsichtLB->setToolTip(QStringLiteral("Liste der selbst erstellten Ansichten"));
    AnsichtLB->installEventFilter(this);
    NewAnsBtn = new QPushButton(QStringLiteral("&Neu"), page);
    RenameBtn = new QPushButton(QStringLiteral("&Umbenennen"), page);
    AnsDelBtn = new QPushButton(QStringLiteral("&Löschen"), page);
    AnsDelBtn->setAutoDefault(false); // Return never deletes
    LayOutBtn = new QPushButton(QStringLiteral("Ansicht &bearbeiten"), page);
    BitmapBtn = new QPushButton(QStringLiteral("B&ild auswählen"), page);
    DelBitMBtn = new QPushButton(QStringLiteral("Bild en&tfernen"), page);
    DelBitMBtn->setAutoDefault(false); // Return never deletes
    BKColorBtn = new QPushButton(QStringLiteral("Hinter&grundfarbe"), page);
    ColorPnl = new QLabel(page);
    ColorPnl->setFixedSize(40, 20);
    ColorPnl->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The colour sample is painted through the Window colour of its palette, which AnsichtLBClick
    // sets; without automatic filling the label would not show it.
    ColorPnl->setAutoFillBackground(true);
    PreviewIm = new QLabel(page);
    PreviewIm->setMinimumSize(240, 180);
    PreviewIm->setAlignment(Qt::AlignCenter);
    PreviewIm->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PreviewIm->installEventFilter(this);
    PictPath = new QLabel(page);
    DefaultVisuBtn = new QPushButton(QStringLiteral("Standard-Darstellung der Objekte"), page);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {NewAnsBtn, RenameBtn, AnsDelBtn, LayOutBtn, BitmapBtn, DelBitMBtn})
        buttons->addWidget(b);
    auto* colour = new QHBoxLayout;
    colour->addWidget(BKColorBtn);
    colour->addWidget(ColorPnl);
    buttons->addLayout(colour);
    buttons->addStretch(1);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("Datei :"), page));
    pathRow->addWidget(PictPath, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ansichten"), page), 0, 0);
    grid->addWidget(AnsichtLB, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(PreviewIm, 1, 2);
    grid->addWidget(DefaultVisuBtn, 2, 0, 1, 2);
    grid->addLayout(pathRow, 2, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 2);

    connect(NewAnsBtn, &QPushButton::clicked, this, &TEinstellF::NewAnsBtnClick);
    connect(RenameBtn, &QPushButton::clicked, this, &TEinstellF::RenameBtnClick);
    connect(AnsDelBtn, &QPushButton::clicked, this, &TEinstellF::AnsDelBtnClick);
    connect(LayOutBtn, &QPushButton::clicked, this, &TEinstellF::LayOutBtnClick);
    connect(BitmapBtn, &QPushButton::clicked, this, &TEinstellF::BitmapBtnClick);
    connect(DelBitMBtn, &QPushButton::clicked, this, &TEinstellF::DelBitMBtnClick);
    connect(BKColorBtn, &QPushButton::clicked, this, &TEinstellF::BKColorBtnClick);
    connect(DefaultVisuBtn, &QPushButton::clicked, this, &TEinstellF::DefaultVisuBtnClick);
    connect(AnsichtLB, &QListWidget::itemClicked, this, [this] { AnsichtLBClick(); });
    // A row set by code raises this signal but not itemClicked, so only the buttons follow.
    // Methods that select a row themselves must call AnsichtLBClick to refresh the picture and the
    // colour as well.
    connect(AnsichtLB, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(AnsichtLB, &QListWidget::itemDoubleClicked, this, [this] { LayOutBtnClick(); });
    return page;
}

// Row n of the list box stands for view n in ViewList. The check against ViewList keeps callers
// from reaching past its end while the two differ in length; -1 means no usable selection.
int TEinstellF::selectedView() const {
    const int row = AnsichtLB->currentRow();
    return row >= 0 && row < model_.ViewList.count() ? row : -1;
}

// to is the row the view has in the end. Moving 0 to 2 in A, B, C takes out A, leaves B, C and
// inserts at 2, giving B, C, A. The list box has already moved its own entry, so it is not
// refilled.
void TEinstellF::moveView(int from, int to) {
    if (from < 0 || to < 0 || from >= model_.ViewList.count() || to >= model_.ViewList.count() || from == to)
        return;
    // The name is read first, because after takeAt the index belongs to the next view or to none.
    const QString name = model_.ViewList.text(from);
    TViewInfo* view = model_.ViewList.takeAt(from);
    model_.ViewList.insert(to, name, view);
    model_.ProjectChanged = true;
    AnsichtLBClick();
}

void TEinstellF::FillViewLb() {
    // clear also drops the selection, so the row is remembered and set again if it still exists.
    // It is the position that is restored, not the view: after a deletion the same row may hold
    // another one.
    const int row = AnsichtLB->currentRow();
    AnsichtLB->clear();
    AnsichtLB->addItems(model_.ViewList.texts());
    if (row >= 0 && row < AnsichtLB->count()) AnsichtLB->setCurrentRow(row);
}

void TEinstellF::showPicture(const QString& path) {
    QPixmap picture(path);
    if (picture.isNull()) {
        PreviewIm->clear();
        return;
    }
    // Fits the picture into the label without distorting it: in an area of 240 by 180, a picture
    // of 800 by 400 is shown as 240 by 120.
    PreviewIm->setPixmap(picture.scaled(PreviewIm->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Brings preview, path, colour and buttons in line with the selected view. Everything is reset
// first, so a view without a picture, or no selection at all, leaves no traces of the view shown
// before.
void TEinstellF::AnsichtLBClick() {
    PreviewIm->clear();
    PictPath->clear();
    DelBitMBtn->setEnabled(false);
    BitMapPath.clear();
    const int index = selectedView();
    if (index >= 0) {
        const TViewInfo* view = model_.ViewList.object(index);
        QPalette palette = ColorPnl->palette();
        palette.setColor(QPalette::Window, toQColor(view->BKColor));
        ColorPnl->setPalette(palette);
        ColorPnl->show();
        if (!view->BitmapNam.isEmpty()) {
            // StdDir 1 marks a bare file name inside the bitmap folder; otherwise BitmapNam is
            // used as a path by itself. The folder comes from the edit field and not from
            // settings_, so a change not yet applied is already followed.
            BitMapPath = view->StdDir == 1 ? QDir(SysLibBMPEdt->text()).filePath(view->BitmapNam) : view->BitmapNam;
            // Names above 50 characters are shortened in the middle, which keeps the start of the
            // path and the file name readable. The lower limit of 200 pixels helps while the label
            // is still narrow or not laid out.
            PictPath->setText(view->BitmapNam.size() > 50
                                  ? PictPath->fontMetrics().elidedText(view->BitmapNam, Qt::ElideMiddle,
                                                                       qMax(PictPath->width(), 200))
                                  : view->BitmapNam);
            if (QPixmap(BitMapPath).isNull()) {
                model_.prompts().showMessage(MessageKind::Error,
                                             QStringLiteral("Die Datei %1").arg(BitMapPath) + u'\n' +
                                                 QStringLiteral("ist fehlerhaft oder nicht vorhanden"));
            } else {
                showPicture(BitMapPath);
                DelBitMBtn->setEnabled(true);
            }
        }
        if (!later_.contains(LayOutBtn)) LayOutBtn->setEnabled(true);
    }
    // Runs after the buttons have been enabled above, so what the access rights decide is not
    // overwritten here.
    ApplyAccessRights();
}

void TEinstellF::NewAnsBtnClick() {
    model_.ProjectChanged = true;
    QString name;
    // Asks again until the name is accepted or the user cancels. CheckViewName answers with the
    // reason for a refusal, or with an empty text for a valid name. Each round starts with an
    // empty field.
    for (;;) {
        name.clear();
        if (!model_.prompts().inputText(QStringLiteral("Eingabe"),
                                        QStringLiteral("Bezeichnung für neue Ansicht") + u'\n' +
                                            QStringLiteral("(z.B. Erdgeschoss):"),
                                        name, 1, 64))
            return;
        const QString refusal = CheckViewName(model_, name);
        if (refusal.isEmpty()) break;
        error(refusal);
    }
    AddView(model_, name.trimmed(), services_.screenSize.width(), services_.screenSize.height());
    FillViewLb();
    // FillViewLb has restored the old row, so the new view, expected at the end of the list, must
    // be selected here. The call that follows loads its colour and picture.
    AnsichtLB->setCurrentRow(AnsichtLB->count() - 1);
    AnsichtLBClick();
    UpdateButtons();
}

void TEinstellF::RenameBtnClick() {
    const int index = selectedView();
    if (index < 0) {
        error(SettingsTexts::noViewSelected());
        return;
    }
    // The same checks as for a new view: views are told apart by their names.
    QString name = model_.ViewList.text(index);
    for (;;) {
        if (!model_.prompts().inputText(QStringLiteral("Eingabe"),
                                        QStringLiteral("Bitte geben Sie die neue Bezeichnung ein:"), name, 1, 64))
            return;
        // Passing the index tells the check which view is being renamed. A refused name stays in
        // the field, so it can be corrected instead of typed again.
        const QString refusal = CheckViewName(model_, name, index);
        if (refusal.isEmpty()) break;
        error(refusal);
    }
    RenameView(model_, index, name.trimmed());
    FillViewLb();
    AnsichtLB->setCurrentRow(index);
}

void TEinstellF::AnsDelBtnClick() {
    const int index = selectedView();
    if (index < 0) {
        error(SettingsTexts::noViewSelected());
        return;
    }
    // No is the default answer, so pressing Return at once does not delete the view.
    if (model_.prompts().showMessage(MessageKind::Warning, QStringLiteral("Soll die Ansicht wirklich gelöscht werden?"),
                                     MessageButtons::YesNoDefaultNo) != MessageAnswer::Yes)
        return;
    DeleteView(model_, index);
    FillViewLb();
    if (AnsichtLB->count() > 0) AnsichtLB->setCurrentRow(0);
    NewAnsBtn->setEnabled(true);
    UpdateButtons();
    // Also needed when the last view is gone: without a selection it just empties the preview.
    // Coming after the two calls above, it lets the access rights have the last word on the
    // buttons.
    AnsichtLBClick();
}

void TEinstellF::LayOutBtnClick() {
    if (!hooks_.openViewEditor || AnsichtLB->count() == 0) return;
    // With views present but none selected, the first one is opened, so the editor does not
    // receive -1.
    if (selectedView() < 0) AnsichtLB->setCurrentRow(0);
    hooks_.openViewEditor(selectedView());
    model_.ProjectChanged = true;
    // The editor may have changed the views, so the names are read from the model again.
    FillViewLb();
}

void TEinstellF::BitmapBtnClick() {
    if (selectedView() < 0 && AnsichtLB->count() > 0) AnsichtLB->setCurrentRow(0);
    const int index = selectedView();
    if (index < 0) {
        error(SettingsTexts::noViewSelected());
        return;
    }
    if (!services_.files) return;
    TViewInfo* view = model_.ViewList.object(index);
    QString current = view->BitmapNam;
    // A name without a slash lies in the bitmap folder and needs that folder in front before its
    // existence can be tested. The file dialog then opens beside the present picture, or in
    // BitmapDir if there is none or it is missing.
    if (!current.isEmpty() && !current.contains(u'/')) current = QDir(SysLibBMPEdt->text()).filePath(current);
    const QString start = QFileInfo::exists(current) ? QFileInfo(current).absolutePath() : settings_.BitmapDir;
    const QString chosen = services_.files->openFileName(
        start, QStringLiteral("png"),
        {{QStringLiteral("Bild-Datei (*.png *.bmp *.jpg)"),
          {QStringLiteral("*.PNG"), QStringLiteral("*.BMP"), QStringLiteral("*.JPG")}}});
    if (chosen.isEmpty()) return;
    model_.ProjectChanged = true;
    // The file is loaded once as a test before the view is touched, so an unreadable one leaves
    // the old picture in place.
    if (QPixmap(chosen).isNull()) {
        error(QStringLiteral("Die Datei %1").arg(chosen) + u'\n' +
              QStringLiteral("ist fehlerhaft oder nicht vorhanden"));
        return;
    }
    // Both folders are cleaned and put in capitals, so case and a closing slash make no
    // difference. With "D:/Bilder" as the folder, "d:/bilder/eg.png" is stored as "eg.png" with
    // StdDir 1 and moves along when the folder changes. "D:/Bilder/alt/eg.png" lies in a subfolder
    // and keeps its full path with StdDir 0.
    const QString dir = QDir::cleanPath(QFileInfo(chosen).absolutePath()).toUpper();
    if (!SysLibBMPEdt->text().isEmpty() && dir == QDir::cleanPath(SysLibBMPEdt->text()).toUpper()) {
        view->BitmapNam = QFileInfo(chosen).fileName();
        view->StdDir = 1;
    } else {
        view->BitmapNam = chosen;
        view->StdDir = 0;
    }
    AnsichtLBClick();
}

void TEinstellF::DelBitMBtnClick() {
    const int index = selectedView();
    if (index < 0) {
        error(SettingsTexts::noViewSelected());
        return;
    }
    // Only the reference goes; the file stays on disk. StdDir may keep its value, since
    // AnsichtLBClick looks at it only when a name is set.
    model_.ViewList.object(index)->BitmapNam.clear();
    model_.ProjectChanged = true;
    Clear();
    DelBitMBtn->setEnabled(false);
}

void TEinstellF::BKColorBtnClick() {
    const int index = selectedView();
    if (index < 0) {
        error(SettingsTexts::noViewSelected());
        return;
    }
    TViewInfo* view = model_.ViewList.object(index);
    QColor colour = toQColor(view->BKColor);
    // The chooser starts from the present colour and changes the variable passed to it. A false
    // result leaves the view and the changed flag alone.
    if (!services_.chooseColor || !services_.chooseColor(colour)) return;
    view->BKColor = fromQColor(colour);
    model_.ProjectChanged = true;
    AnsichtLBClick();
}

void TEinstellF::DefaultVisuBtnClick() {
    // The two hooks translate between the colour and font types of the dialog and those of Qt, so
    // the dialog can use the same choosers as this window. On a cancelled choice they return false
    // and leave the value passed in unchanged.
    FrameColourHook colourHook = [this](TColor& c) {
        QColor q = toQColor(c);
        if (!services_.chooseColor || !services_.chooseColor(q)) return false;
        c = fromQColor(q);
        return true;
    };
    FrameFontHook fontHook = [this](TFontInfo& info) {
        QFont font(info.Name, info.Size > 0 ? info.Size : 10);
        if (!services_.chooseFont || !services_.chooseFont(font)) return false;
        info.Name = font.family();
        info.Size = font.pointSize();
        return true;
    };
    FrameDefaultsDialog dialog(model_.ElementKindDefaults, colourHook, fontHook, this);
    ExecModal(dialog);
}

} // namespace quintor
