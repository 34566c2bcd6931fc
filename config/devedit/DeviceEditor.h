// What the device editors share: the dialog on the editor services, the
// module's head and the bound object's fields, the status text with Help and
// OK, the request's module and channel range, the channel shown and its
// object, the name checks and module renames, storing a channel's texts and
// the access rights that lock the fields. Each editor builds its widgets in
// its own order (the focus chain) and takes the shared ones over.
#pragma once

#include "config/devedit/DevEditServices.h"
#include "config/devedit/DeviceEditorRequest.h"
#include "config/model/ModelObjects.h"
#include "config/model/UserPrompts.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

class TExtInpEdt;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quintor {

struct EditorFoot;
struct ModuleHead;
struct ObjectFields;
class AddressLearning;

class TDeviceEditor : public QDialog, protected EditedModule {
    Q_OBJECT
public:
    ~TDeviceEditor() override;

    // The status text below the fields.
    QString statusText() const;
    // The shown object's name field checked (true without an object).
    bool CheckObjName();

protected:
    TDeviceEditor(DevEditServices& services, const QString& name, const QString& title, QWidget* parent);
    // Return presses OK wherever the focus is (a memo keeps it), never another button.
    void showEvent(QShowEvent* event) override;
    // The editor closes: the fields it leaves are no longer taken (Escape and the
    // close button write nothing as the focus goes), and without OK the channels'
    // addresses and gateways and the module's gateway and key layout are put back as
    // the editor found them (learned or cleared addresses, chosen gateways).
    void done(int result) override;

    // The shared widgets from the editor's builders: the module's head (BuildModuleHead with the
    // editor's own picture, if any; its layout returned), the object's fields and the foot
    // (BuildEditorFoot; the status text shows the object-name field's input errors).
    QGridLayout* buildHead(QWidget* picture = nullptr);
    void takeObjectFields(const ObjectFields& fields);
    void buildFoot(bool helpFirst = false);
    // The editor's layout: the head, the body, the foot (and a last button of the editor's own).
    void stackEditor(QLayout* body, QWidget* lastButton = nullptr);
    // Where the place row stands among the object's rows of the channel form.
    enum class PlaceRow {
        AfterOwnRows,  // FS20, FHT, HMS: the address rows, then the place
        BeforeOwnRows, // HomeMatic: the place, then the interface and address rows
    };
    // The object's rows of the channel form: "Objektname", "Bezeichnung", the place (labelled
    // placeLabel: "Standort" or "Raum") and the editor's own rows in the given order, "Notiz" last.
    void addObjectRows(QFormLayout& form, const QString& placeLabel, PlaceRow order,
                       const std::function<void(QFormLayout&)>& ownRows = {}) const;
    // The description field is made safe as it is left.
    void connectDescription();
    // Leaving the module name renames the module (safeText: through SafeText),
    // leaving the object name names a whole module by it, and the description.
    void connectNameFields(bool safeModuleName);

    // The request's module and channel range; mode 1 locks the module and
    // object names. The module, or nullptr without one.
    TPSModul* takeEditorRequest(const DeviceEditorRequest& request);
    // As above, with the module's names shown (showModuleNames).
    TPSModul* showEditorRequest(const DeviceEditorRequest& request);
    // OK: the project is marked as changed (and with asEdited the module as edited in an
    // editor, AktModus 2) when OK changed the module, its channels or their objects.
    void markChanged(bool asEdited = false);
    // The module's name (field, remembered, bold label), type and picture.
    void showModuleNames(const TPSModul& module);
    // The channels edited: the request's range, or 0 to lastChannel.
    void takeChannelRange(int lastChannel);
    // The module-name label follows its field.
    void showModuleNameLabel();

    // The channel's object into the name, description, location and note fields.
    void showObjectTexts(const TPSObj& obj, const TDevice& dev, const QString& name);
    // The object's texts and the device's name, description and location from the fields.
    void storeChannelTexts(TDevice& dev, TPSObj& obj);
    // As above for the actuators: an empty note clears it, the device takes the object's name.
    void storeActorTexts(TDevice& dev, TPSObj& obj);
    // The module renamed from its field; the bold label follows. True when it took the name.
    bool renameModule(bool safeText);
    // A whole module of one shown object takes the object's name when its name field is hidden.
    bool nameModuleByObject();

    // The access rights: macro widgets locked by the macro right, module
    // widgets (with the module name, note and location) by the module rights;
    // the object name by both, the description by its own.
    void applyRights(std::initializer_list<QWidget*> macroWidgets, std::initializer_list<QWidget*> moduleWidgets);
    // The warning on entering a gateway field, unless a device editor showed it
    // before in this program run (services_.gatewayWarningShown).
    void warnGatewayChange();
    // The warning on entering an address field.
    void warnAddressChange(MessageKind kind);
    // A focus the user gave (click, tab, shortcut): not the one that comes back when
    // a message box closes, so a warning on entering a field is shown once.
    static bool EnteredByUser(const QEvent* event);
    // The project's gateways of the given system (EnOcean: 14000).
    QStringList gatewayNames(int sysId) const;
    // The EnOcean gateway chosen in the field into teach-in mode, the field
    // locked; done(false) (after the message) when none is chosen or it refused.
    void connectEnoGateway(AddressLearning& learning, QComboBox& gateway, std::function<void(bool)> done);

    virtual void ShowChannel() = 0;
    virtual void StoreChannel() = 0;

    DevEditServices& services_;
    ProjectModel& model_;

    QLabel* BezLb = nullptr;
    QLabel* ModTypLb = nullptr;
    QLabel* Image1 = nullptr; // the module's picture, when the editor shows one in its head
    QLineEdit* ModNamEdt = nullptr;
    QLabel* modNamLb_ = nullptr;
    QGridLayout* headLayout_ = nullptr;
    TExtInpEdt* ObjNamEdt = nullptr;
    QLineEdit* ObjDescrEdt = nullptr;
    QLineEdit* LocationEd = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* VisuBt = nullptr;
    QPushButton* HelpBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QLabel* status_ = nullptr;

    std::uint32_t ModulID = 0;
    int AktDevIdx = 0;
    int ActChannelFrom = 0;
    int ActChannelTo = -1;
    int OldChannel = -1;
    TPSObj* AktObj = nullptr;
    QString MrkObjNam;
    QString MrkModNam;
    bool closing_ = false; // done: fields left from here on are not taken
    std::string storedModuleText_; // the module's lines as the editor found it

private:
    // The bindings as the editor found them, put back by done without OK.
    struct HeldBinding {
        PDevice cell;
        QString address, gateway;
    };
    QList<HeldBinding> heldBindings_;
    QString heldModuleGateway_;
    int heldKeyLayout_ = 0;
    // The module's name, address and serial as the editor found them: a rename written
    // when the field is left, a module address moved with a channel and a new address
    // ("Adresse ändern") are taken back on any close without OK.
    QString heldModuleName_;
    QString heldModuleAddress_;
    QString heldModuleSerial_;
};

} // namespace quintor
