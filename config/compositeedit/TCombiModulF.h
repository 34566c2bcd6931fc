// "Modul": actuators, switch sensors and analog sensors of a combined module, with
// the IP address and port of a CBS module (ModID 1001).
#pragma once

#include "config/compositeedit/CompositeShell.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace quintor {

class TCombiModulF : public TCompositeShell {
    Q_OBJECT
public:
    TCombiModulF(ProjectModel& model, ChannelEditorHook hook, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    QString channelAddress(int index, const QString& newAddress, const QString& old,
                           AddressSuffix suffix) const override;

private:
    void adaptButtons();
    void aktorClick();
    void switchSensorsClick();
    void analogSensorsClick();
    void closeClick();

    QPushButton* AktorBt;
    QPushButton* SwitchSensorsBt;
    QPushButton* AnalogSensorsBt;
    QPushButton* CloseBt;
    QWidget* pnIPAddr;
    QLineEdit* edIPAddr;
    QLineEdit* edPort;
    bool grown_ = false;
};

} // namespace quintor
