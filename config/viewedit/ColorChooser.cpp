/*
 * Lets the user pick a colour, kept as a stored 32-bit number, from a fixed list of system colours
 * or through a colour dialog lent by the caller. Both ways write aktColor and then repaint the
 * sample panel, so the sample and color() agree after a pick. setColor() stores the value without
 * repainting; the sample catches up in showEvent(), so the colour has to be set before the dialog
 * is shown.
 */
#include "config/viewedit/ColorChooser.h"

#include "common/qt/QtNumbers.h"
#include "controls/StoredColor.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace quintor {

namespace {

// A panel that reports a left click.
class ClickLabel : public QLabel {
public:
    ClickLabel(QWidget* parent, std::function<void()> click) : QLabel(parent), click_(std::move(click)) {}

protected:
    void mouseReleaseEvent(QMouseEvent*) override { click_(); }

private:
    std::function<void()> click_;
};

} // namespace

const QStringList& ColorChooser::Items() {
    static const QStringList items = {
        QStringLiteral("Buttonfläche"), QStringLiteral("Hintergrund"), QStringLiteral("Infohintergrund"),
        QStringLiteral("Fenster"),      QStringLiteral("Fensterrahmen"), QStringLiteral("Menü"),
        QStringLiteral("Menübalken")};
    return items;
}

// A text that parses as a number wins over the names. Otherwise the position in Items() picks the
// constant: "Fenster" is at index 3 and gives clWindow. Unknown text gives index -1 and so black.
std::int32_t ColorChooser::ColorOfItem(const QString& item) {
    if (const auto n = ParseIntText(item)) return *n;
    // Runs parallel to Items(): an entry added or moved there must be added or moved here too, or
    // names get the wrong colour.
    static const std::int32_t colours[] = {stored::clBtnFace, stored::clBackground, stored::clInfoBk,
                                           stored::clWindow,  stored::clWindowFrame, stored::clMenu,
                                           stored::clMenuBar};
    const int i = static_cast<int>(Items().indexOf(item));
    return i >= 0 ? colours[i] : stored::clBlack;
}

ColorChooser::ColorChooser(ColorDialogHook colorDialog, QWidget* parent)
    : QDialog(parent, Qt::Tool), colorDialog_(std::move(colorDialog)) {
    setWindowTitle(QStringLiteral("Farbauswahl"));
    resize(197, 102);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Alle Farben"), this), 0, 0);
    sample_ = new ClickLabel(this, [this] { clickSample(); });
    sample_->setCursor(Qt::PointingHandCursor);
    sample_->setFrameShape(QFrame::Panel);
    // Without this the label would not paint the palette's Window colour, which is what
    // showSample() changes.
    sample_->setAutoFillBackground(true);
    sample_->setMinimumSize(40, 24);
    grid->addWidget(sample_, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Windowsfarben"), this), 0, 1);
    list_ = new QComboBox(this);
    list_->addItems(Items());
    list_->setCurrentIndex(-1);
    grid->addWidget(list_, 1, 1);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    ok->setDefault(true);
    grid->addWidget(ok, 2, 0);
    grid->addWidget(cancel, 2, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated comes from a pick by the user, not from setCurrentIndex(), so clearing the list in
    // clickSample() does not lead back into chooseItem().
    connect(list_, &QComboBox::activated, this, [this](int i) { chooseItem(i); });
}

void ColorChooser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    prepare();
}

void ColorChooser::prepare() { showSample(); }

void ColorChooser::showSample() {
    QPalette pal = sample_->palette();
    pal.setColor(QPalette::Window, StoredColorToQColor(aktColor));
    sample_->setPalette(pal);
}

void ColorChooser::chooseItem(int index) {
    if (index < 0 || index >= list_->count()) return;
    aktColor = ColorOfItem(list_->itemText(index));
    showSample();
}

void ColorChooser::clickSample() {
    if (!colorDialog_) return;
    QColor c = StoredColorToQColor(aktColor);
    if (!colorDialog_(c)) return;
    aktColor = QColorToStoredColor(c);
    showSample();
    // The colour now comes from the dialog, so the list must not go on naming a system colour.
    list_->setCurrentIndex(-1);
}

} // namespace quintor
