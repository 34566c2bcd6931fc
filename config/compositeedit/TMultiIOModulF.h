// "Multi-IO-Modul": a module whose inputs and outputs each have a kind chosen from
// the kinds its device data allows (digital, frequency, analog).
#pragma once

#include "config/compositeedit/ChannelListShell.h"

class QComboBox;

namespace quintor {

class TMultiIOModulF : public TChannelListShell {
    Q_OBJECT
public:
    TMultiIOModulF(ProjectModel& model, const QString& programDir, ChannelEditorHook hook,
                   QWidget* parent = nullptr);

    // The kind text of a letter: 'O' "Digitalausgang", 'K' "Ausgang Freq.", 'I'
    // "Digitaleingang", 'F' "Eingang Frequenz", 'V' "Analogeingang".
    static QString KindText(QChar kind);

private:
    void fillChannels() override;
    void channelSelected() override;
    TDevice* selectedChannel() const override;
    ChannelEdit channelEditor(const TDevice& channel) const override;
    void kindChosen(int index);

    QComboBox* DeviceTypeCB;
    QPushButton* BinActuatorBt;
    QPushButton* BinSensorsBt;
    bool filling_ = false;
};

} // namespace quintor
