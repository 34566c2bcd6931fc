// "Gerätedefinition": the address, datapoint, kind and bus of one channel.
#pragma once

#include "config/model/ProjectModel.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace quintor {

class TfmDevice : public QDialog {
    Q_OBJECT
public:
    explicit TfmDevice(QWidget* parent = nullptr);

    // Shows the channel device of the module; OK stores the entries into it.
    void Init(const PPSModul& module, const PDevice& device);

    QComboBox* kindBox() const { return cbHdwTyp; }

private:
    void Init();

    PPSModul CurModuleP;
    PDevice CurDeviceP;
    QLabel* lbModuleName;
    QLabel* lbModAddr;
    QLineEdit* edChannel;
    QLineEdit* edValueKey;
    QComboBox* cbHdwTyp;
    QComboBox* cbBusType;

    void btOKClick();
};

} // namespace quintor
