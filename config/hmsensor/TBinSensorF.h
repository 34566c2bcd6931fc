// The key and binary sensor editor "Taster- und Binärsensoren" of a HomeMatic
// module: one row per key with its macro summary and its channel address, and
// for the channel shown its object's name, description, note, room and gateway.
// Addresses are typed (once the address fields are released) or learned from the
// key's own press; a key or the whole module is registered at the gateway so that
// its presses are reported. The caller runs Init on the module (and a channel
// range), shows it modally and frees it.
#pragma once

#include "config/devedit/KeyTableEditor.h"
#include "config/hmkeys/KeySensorSetup.h"

#include <functional>
#include <memory>

class QComboBox;

namespace quintor {

class AddressLearning;
enum class TValueUsageReport;

class TBinSensorF : public TKeyTableEditor {
    Q_OBJECT
public:
    TBinSensorF(DevEditServices& services, QWidget* parent = nullptr);
    ~TBinSensorF() override;

    // Mode 1: names read-only; modId: the module's ModID.
    void Init(const DeviceEditorRequest& request);

    void AdrInpExit() override;

    // The key table: rows including the header row, and its columns.
    int rowCount() const;
    int columnCount() const;
    // The DeviceList index of the channel shown.
    int shownChannel() const { return AktDevIdx; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // "Adresse empfangen": the connection, then the wait for the key's press.
    void RecAdrBtClick();
    // The key's value usage at the gateway, then (by module type) the wait for its press.
    void RegisterButtonBtClick();
    // Every channel's value usage, one after the other.
    void RegisterModulBtClick();
    void ChangeAddrBtClick();
    void OKBtnClick();

private:
    // The connection to the chosen gateway and the PC's BidCoS service;
    // done(false) after the error message.
    void EnsureConnection(std::function<void(bool)> done);
    QComboBox* InterfCB;
    QPushButton* RegisterButtonBt;
    QPushButton* RegisterModulBt;
    QPushButton* ChangeAddrBt;

    void FormShow();
    void ShowChannel() override;
    void StoreChannel() override;
    void SetKeyLayout();
    void FillAddressColumn();
    void InterfCBEnter();
    void AdrInpEnter();
    void WorkMakroClick();
    // The table row of channel i (0: none).
    int rowOfChannel(int i) const;
    // The DeviceList index of row's own channel; -1 for a key row without one
    // (such a row shows the module's last channel, whose address it must not take).
    int channelOfRow(int row) const;
    // False, with a message, for a row without a channel of its own.
    bool rowHasChannel(int row);
    // The address written into row as a typed one is: the cell and the row's own channel.
    void takeAddress(int row, const QString& address);
    int macroRow() const override;
    bool keepsCell(int column, int row) const override;
    void openAddressField(int row) override;
    void enableDeviceButtons(bool enabled);
    // A registration call with the cancel window showing prompt: "Abbruch" gives
    // the buttons back and ends the talk at once, done never follows.
    void registerStep(const QString& prompt, std::function<void(std::function<void(TValueUsageReport)>)> step,
                      std::function<void(TValueUsageReport)> done);
    int channelCount() const;

    std::unique_ptr<AddressLearning> learning_;
    hmkeys::KeySetup setup_;
    int AktModulBtns = 0;
    bool shown_ = false;
};

} // namespace quintor
