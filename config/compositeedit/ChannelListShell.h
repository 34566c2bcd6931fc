// The common part of the two input/output module editors: below the module's
// name the list of its channels ("name - kind"), the first one chosen when the
// window shows; a double click or "&Bearbeiten" edits the chosen channel in the
// editor its kind asks for, and a change of kind fills the list again; at the
// bottom the hint that the module's own configuration must follow a change, and
// OK. Each editor fills the list and lays its kind choice below it.
#pragma once

#include "config/compositeedit/CompositeShell.h"

class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace quintor {

class TChannelListShell : public TCompositeShell {
    Q_OBJECT
public:
    // Stores the module and fills the list.
    void Init(const PPSModul& module) override;

protected:
    // The window titled title with the name row and the list laid out; the
    // editor adds its widgets, then addEditButton and addChangeHintAndOk.
    TChannelListShell(ProjectModel& model, const QString& programDir, ChannelEditorHook hook,
                      const QString& title, QWidget* parent);
    void showEvent(QShowEvent* event) override;

    // "&Bearbeiten" below what the editor laid in so far.
    void addEditButton();
    // The change hint and OK, last.
    void addChangeHintAndOk();
    // The first row chosen when none is.
    void chooseFirstChannel();
    // After the list was filled again: the row chosen before while the list still
    // has it, else the first.
    void chooseRowAgain(int previous);

    // The editor a channel opens in, and its index among the module's channels.
    struct ChannelEdit {
        ChannelEditorKind kind;
        int index;
    };

    virtual void fillChannels() = 0;
    virtual void channelSelected() = 0;
    virtual TDevice* selectedChannel() const = 0;
    virtual ChannelEdit channelEditor(const TDevice& channel) const = 0;
    // The chosen channel (the first when none is) in its editor, then the list again.
    void editClick();
    // After the chosen channel's kind changed: the project counts as changed and
    // the list is filled again.
    void channelKindChanged();

    QString programDir_;
    QVBoxLayout* layout_;
    QListWidget* ChannelBox;
    QPushButton* EditBt = nullptr;
    QPushButton* OKBt = nullptr;
    QLabel* ChangeHintLb = nullptr;
};

} // namespace quintor
