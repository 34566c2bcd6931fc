// "LED Status-Anzeige": the LEDs and keys of a status display; the LED channels of ModID 6320 carry "@" addresses.
#pragma once

#include "config/compositeedit/CompositeShell.h"

class QPushButton;

namespace quintor {

class TBinSensorAktorF : public TCompositeShell {
    Q_OBJECT
public:
    TBinSensorAktorF(ProjectModel& model, ChannelEditorHook hook, QWidget* parent = nullptr);
    void Init(const PPSModul& module) override;

protected:
    QString channelAddress(int index, const QString& newAddress, const QString& old,
                           AddressSuffix suffix) const override;

private:
    QPushButton* AktorBt;
    QPushButton* SwitchSensorsBt;
    QPushButton* CloseBt;
};

} // namespace quintor
