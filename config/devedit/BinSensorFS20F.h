// The key and switch sensor editor "Tast/Schaltsensoren": one module of FS20
// remote controls and switch sensors, or of EnOcean sensors. Each key is a row
// with its macro summary and its radio address; the key layout (automatic, key
// pairs, single keys) decides the rows; addresses are learned from the keys'
// telegrams or, once the address fields are released, typed.
#pragma once

#include "config/devedit/KeyTableEditor.h"
#include "config/model/ObjectEditing.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

class TELVSpezInp;
class QComboBox;
class QGroupBox;
class QRadioButton;

namespace quintor {

class TBinSensorFS20F : public TKeyTableEditor {
    Q_OBJECT
public:
    TBinSensorFS20F(DevEditServices& services, QWidget* parent = nullptr);
    ~TBinSensorFS20F() override;

    void Init(const DeviceEditorRequest& request);


    // The key layout group: 0 "Auto (nach Empfang)", 1 "Tastenpaar (aus/an)",
    // 2 "Einzeltasten".
    int keyLayout() const;
    // Rows of the key table (header row included) and the rows shown.
    int rowCount() const;
    int dataRows() const;

protected:
    void done(int result) override;

private slots:
    // "Adresse empfangen": the interface programs or the EnOcean gateway, then the wait.
    void RecAdrBtClick();
    void DelAllAddrBtClick();
    void OKBtnClick();

private:
    // The wait for the keys, from the target row on.
    void learnKeys();
    // Setting the key layout acts as a click.
    void setKeyLayout(int item);
    QGroupBox* RCModeRG;
    QList<QRadioButton*> RCModeItems;
    QPushButton* DelAllAddrBt;
    QWidget* pnEnoConfig;
    QComboBox* InterfCB;

    void ShowChannel() override;
    void StoreChannel() override;
    void SetKeyLayout();
    void RCModeRGClick(int item);
    // The address cell of a row; the channel's cleared mark goes.
    void setAddressCell(int row, const QString& text);
    TELVSpezInp& digits() const;
    int macroRow() const override;
    void openAddressField(int row) override;
    // The stored form of a row's address cell for the channel.
    QString storedAddress(int channel, int row) const;

    std::unique_ptr<AddressLearning> learning_;
    int AktModulBtns = 0;
    bool IsFS20 = true;
    bool IsEnOcean = false;
    // Channels whose address "Alle Adressen löschen" emptied and nothing set since.
    std::set<int> cleared_;
    // The EnOcean gateway chosen for a channel (picked, or the one its key was
    // learned through), written at OK. A learning that gets no address for its
    // channel drops that channel's choice: it binds nothing.
    std::map<int, QString> chosenGateways_;
    QString learnGateway_; // the gateway of the running EnOcean learning
    int learnChannel_ = -1; // the channel it started on
    bool learnedStart_ = false; // it got an address for that channel
    void learningEnded();
    // The objects' type fields and use as Init found them; a key layout the user set
    // changes them at once, and closing without OK puts them back.
    struct HeldKey {
        PPSObj obj;
        ObjectEditSnapshot type;
        bool used = true;
        int devCode = 0;
    };
    std::vector<HeldKey> heldKeys_;
    bool layoutSet_ = false;

    void AdrInpExit() override;
};

} // namespace quintor
