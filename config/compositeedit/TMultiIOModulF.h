// "Multi-IO-Modul": a module whose inputs and outputs each have a kind chosen from
// the kinds its device data allows (digital, frequency, analog).
#pragma once

#include "config/compositeedit/CompositeShell.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace quintor {

class TMultiIOModulF : public TCompositeShell {
    Q_OBJECT
public:
    TMultiIOModulF(ProjectModel& model, const QString& programDir, ChannelEditorHook hook, QWidget* parent = nullptr);
    void Init(const PPSModul& module) override;

    // The kind text of a letter: 'O' "Digitalausgang", 'K' "Ausgang Freq.", 'I'
    // "Digitaleingang", 'F' "Eingang Frequenz", 'V' "Analogeingang".
    static QString KindText(QChar kind);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillChannels();
    void channelSelected();
    void kindChosen(int index);
    void editClick();
    TDevice* selectedChannel() const;

    QString programDir_;
    QListWidget* ChannelBox;
    QComboBox* DeviceTypeCB;
    QPushButton* EditBt;
    QPushButton* BinActuatorBt;
    QPushButton* BinSensorsBt;
    QPushButton* OKBt;
    QLabel* ChangeHintLb;
    bool filling_ = false;
};

} // namespace quintor
