// "Ein/Ausgabe-Modul": an input/output module whose channels are each a sensor or
// an actuator; the kind switch completes the channel from its device data again.
#pragma once

#include "config/compositeedit/CompositeShell.h"

class QButtonGroup;
class QLabel;
class QListWidget;
class QPushButton;

namespace quintor {

class TIOModulF : public TCompositeShell {
    Q_OBJECT
public:
    TIOModulF(ProjectModel& model, const QString& programDir, ChannelEditorHook hook, QWidget* parent = nullptr);
    void Init(const PPSModul& module) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillChannels();
    void channelSelected();
    void kindClicked(int id);
    void editClick();
    TDevice* selectedChannel() const;

    QString programDir_;
    QListWidget* ChannelBox;
    QButtonGroup* DevKindRG;
    QPushButton* EditBt;
    QPushButton* OKBt;
    QLabel* ChangeHintLb;
};

} // namespace quintor
