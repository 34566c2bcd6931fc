/*
 * Runs a dialog around a channel list whose contents and editors come from virtual methods of the
 * derived class. Derived constructors add to one vertical layout, so the order of their calls is
 * the order on screen. Init has to come before the list is used, since it stores the module and
 * then fills the list; each edit ends by filling it again.
 */
#include "config/compositeedit/ChannelListShell.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

TChannelListShell::TChannelListShell(ProjectModel& model, const QString& programDir, ChannelEditorHook hook,
                                     const QString& title, QWidget* parent)
    : TCompositeShell(model, std::move(hook), parent), programDir_(programDir) {
    setWindowTitle(title);
    suffix_ = AddressSuffix::ChannelNumber;
    layout_ = new QVBoxLayout(this);
    addNameRow(layout_);
    ChannelBox = new QListWidget(this);
    ChannelBox->setObjectName(QStringLiteral("ChannelBox"));
    layout_->addWidget(ChannelBox, 1);
    // The virtual handlers are called from lambdas, so they run only on a signal and reach the
    // derived class.
    connect(ChannelBox, &QListWidget::currentRowChanged, this, [this] { channelSelected(); });
    connect(ChannelBox, &QListWidget::itemDoubleClicked, this, [this] { editClick(); });
}

void TChannelListShell::addEditButton() {
    EditBt = addButton(layout_, QStringLiteral("EditBt"), QStringLiteral("&Bearbeiten"));
    connect(EditBt, &QPushButton::clicked, this, [this] { editClick(); });
}

void TChannelListShell::addChangeHintAndOk() {
    ChangeHintLb =
        new QLabel(QStringLiteral("Bitte beachten:  Bei Änderungen muss die Belegung der Kanäle auch in der "
                                  "Modulkonfiguration (WEB-UI) angepasst werden!"),
                   this);
    ChangeHintLb->setWordWrap(true);
    layout_->addWidget(ChangeHintLb);
    OKBt = addButton(layout_, QStringLiteral("OKBt"), QStringLiteral("&OK"));
    connect(OKBt, &QPushButton::clicked, this, &TChannelListShell::finish);
}

void TChannelListShell::Init(const PPSModul& module) {
    TCompositeShell::Init(module);
    fillChannels();
}

void TChannelListShell::showEvent(QShowEvent* event) {
    chooseFirstChannel();
    TCompositeShell::showEvent(event);
}

void TChannelListShell::editClick() {
    chooseFirstChannel();
    const TDevice* d = selectedChannel();
    if (!d) return;
    const ChannelEdit edit = channelEditor(*d);
    // The same index is passed as lower and upper bound, so the editor opens on this one channel.
    openEditor(edit.kind, edit.index, edit.index);
    fillChannels();
}

void TChannelListShell::channelKindChanged() {
    model_.ProjectChanged = true;
    fillChannels();
}

void TChannelListShell::chooseFirstChannel() {
    if (ChannelBox->currentRow() < 0 && ChannelBox->count() > 0) ChannelBox->setCurrentRow(0);
}

// With three rows, a previous row 2 is kept, while -1 or 5 falls back to row 0. An empty list is
// left without a choice.
void TChannelListShell::chooseRowAgain(int previous) {
    if (ChannelBox->count() > 0)
        ChannelBox->setCurrentRow(previous >= 0 && previous < ChannelBox->count() ? previous : 0);
}

} // namespace quintor
