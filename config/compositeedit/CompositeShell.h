// The common part of the composite module editors: the module name in ModNamEd,
// the channel editors opened on a channel range through a hook, and the address
// change with its warning.
#pragma once

#include "config/model/ProjectModel.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QBoxLayout;
class QLineEdit;
class QPushButton;

namespace quintor {

enum class ChannelEditorKind { BinAktor, BinSensor, AnalogSensor };

// A channel editor to open modally on the module's channels minChannel..maxChannel
// (-1 and -1: all), with Init(mode, modId).
struct ChannelEditorRequest {
    ChannelEditorKind kind;
    PPSModul module;
    int minChannel;
    int maxChannel;
    int mode;
    std::uint32_t modId;
    QWidget* owner;
};
// Opens the editor and returns once it is closed; gives the editor's Init result
// (an editor may refuse to show with a result above 0). Without a hook nothing opens.
using ChannelEditorHook = std::function<int(const ChannelEditorRequest&)>;

class TCompositeShell : public QDialog {
    Q_OBJECT
public:
    TCompositeShell(ProjectModel& model, ChannelEditorHook hook, QWidget* parent = nullptr);

    // Stores the module and shows its name.
    virtual void Init(const PPSModul& module);
    const PPSModul& modulP() const { return ModulP; }

protected:
    enum class AddressSuffix { Question, ChannelNumber };

    // ModNamEd's text becomes the module's name (and its ModulList entry).
    void storeName();
    void showName();
    // Runs the editor on a..b: the name stored before and shown again after when storeAndShow.
    int openEditor(ChannelEditorKind kind, int minChannel, int maxChannel, bool storeAndShow = true);
    // The warning, the new address, and every channel's address rebuilt.
    void changeAddress(AddressSuffix suffix);
    // A channel's new address; index counts from 0.
    virtual QString channelAddress(int index, const QString& newAddress, const QString& oldChannelAddress,
                                   AddressSuffix suffix) const;
    // Stores the name, sets ProjectChanged and closes.
    void finish();

    QPushButton* addButton(QBoxLayout* layout, const QString& objectName, const QString& text);
    // Name edit and address button on top of the given layout.
    void addNameRow(QBoxLayout* layout);

    ProjectModel& model_;
    PPSModul ModulP;
    QLineEdit* ModNamEd = nullptr;
    QPushButton* ChangeAddrBt = nullptr;
    AddressSuffix suffix_ = AddressSuffix::Question;

private:
    ChannelEditorHook hook_;
};

} // namespace quintor
