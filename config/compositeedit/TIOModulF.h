// "Ein/Ausgabe-Modul": an input/output module whose channels are each a sensor or
// an actuator; the kind switch completes the channel from its device data again.
#pragma once

#include "config/compositeedit/ChannelListShell.h"

class QButtonGroup;

namespace quintor {

class TIOModulF : public TChannelListShell {
    Q_OBJECT
public:
    TIOModulF(ProjectModel& model, const QString& programDir, ChannelEditorHook hook,
              QWidget* parent = nullptr);

private:
    void fillChannels() override;
    void channelSelected() override;
    TDevice* selectedChannel() const override;
    ChannelEdit channelEditor(const TDevice& channel) const override;
    void kindClicked(int id);

    QButtonGroup* DevKindRG;
};

} // namespace quintor
