// "Gerätedefinition": the address, datapoint, kind and bus of one channel.
#pragma once

#include "config/model/ProjectModel.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

class TfmDevice : public QDialog {
    Q_OBJECT
public:
    explicit TfmDevice(QWidget* parent = nullptr);

    // Set before Init.
    PPSModul CurModuleP;
    PDevice CurDeviceP;

    void Init();
    void btOKClick();

    QLineEdit* channelEdit() const { return edChannel; }
    QLineEdit* valueKeyEdit() const { return edValueKey; }
    QComboBox* kindBox() const { return cbHdwTyp; }
    QComboBox* busBox() const { return cbBusType; }
    QString moduleName() const;

private:
    QLabel* lbModuleName;
    QLabel* lbModAddr;
    QLineEdit* edChannel;
    QLineEdit* edValueKey;
    QComboBox* cbHdwTyp;
    QComboBox* cbBusType;
};
