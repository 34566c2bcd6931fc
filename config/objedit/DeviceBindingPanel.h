// The general page's hardware binding: the module and address of the object's
// channel, and "Hardwarezuordnung ändern", which binds an object without
// hardware to a new channel of a module or changes the channel's settings. The
// binding takes effect at once (the editor's Cancel does not undo it).
#pragma once

#include "config/model/ProjectModel.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace quintor {

class TfmDevice;
class TfmSelectModule;

class TDeviceBindingPanel : public QWidget {
    Q_OBJECT
public:
    TDeviceBindingPanel(ProjectModel& m, const PPSObj& object, QWidget* parent = nullptr);

    // Shown for objects without channel and for channels on the central's buses.
    static bool Offered(const TPSObj& obj);

    QString hardwareName() const;
    QString hardwareAddress() const;
    QPushButton* connectButton() const { return btConnectToHdw; }
    // A channel was made or its settings changed (kept by the editor's Cancel).
    bool bound() const { return bound_; }

private:
    void showDevice();

    ProjectModel& model_;
    PPSObj obj_;
    bool warningDone_ = false;
    bool bound_ = false;
    QLabel* lbHardwareName;
    QLabel* lbHardwareAddr;
    QPushButton* btConnectToHdw;
    TfmSelectModule* selectModule_;
    TfmDevice* device_;

    void btConnectToHdwClick();
};

} // namespace quintor
