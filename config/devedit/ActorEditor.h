// The actuator editors' channel choice and switching table: the channel spin
// box over the module's channels (hidden with one), the switching table of the
// channel shown, the macro page of its object, and the channel switch that
// stores the shown channel and shows the chosen one.
#pragma once

#include "config/devedit/DeviceEditor.h"

class QHBoxLayout;
class QSpinBox;

namespace quintor {

class TSwitchTable;

class TActorEditor : public TDeviceEditor {
    Q_OBJECT
public:
    ~TActorEditor() override;

protected:
    using TDeviceEditor::TDeviceEditor;

    // The channel of the spin box: the shown one stored (unless its object's
    // name is refused: the spin box goes back) and the chosen one shown.
    void ChannelChange();

    // The label and the spin box of the channel choice, from 1.
    void buildChannelChoice(const QString& label);
    // The label and the spin box in a row, left.
    QHBoxLayout* channelChoiceRow() const;
    // The switching table.
    void buildSwitchTable();
    // The macro button: its tip; opening the macro page shows the channel again.
    void takeMacroButton(QPushButton* button);
    // The channel choice, the switching table's time errors in the status text
    // and the visualisation page.
    void connectActorFields();

    // The module's names and its channels, the first of them shown.
    void takeActorChannels(const TPSModul& module);
    // The spin box at the first channel up to the count; with one channel it
    // and the module name go; the labels follow their fields.
    void showChannelChoice(const TPSModul& module);
    // The rights on the fields; the address field as a module field, the table's editing by its own right.
    void applyActorRights(QWidget* address);

    QLabel* channelLb_ = nullptr;
    QSpinBox* AktChannelSE = nullptr;
    TSwitchTable* SteGrid = nullptr;
    QPushButton* MakroBtn = nullptr;
    int ActChannelCnt = 0;
    bool Channelchanging = false;
};

} // namespace quintor
