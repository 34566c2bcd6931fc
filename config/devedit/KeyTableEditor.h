// The key editors' table: a row per key with its macro summary and its address
// (rows count from 1 below the header row), the address field laid over the
// address cell once the address fields are released, the macro buttons, and the
// channel switch as the table cursor moves from key to key.
#pragma once

#include "config/devedit/DeviceEditor.h"

#include <initializer_list>

class QCheckBox;
class QHBoxLayout;
class QLayout;
class QTableWidget;

namespace quintor {

class TKeyTableEditor : public TDeviceEditor {
    Q_OBJECT
public:
    ~TKeyTableEditor() override;

    // The table cursor to (column, row), as a click on the cell does.
    void SelectCell(int column, int row);

    // A cell's text (row 1 the first key; empty outside the table) and a column's header.
    QString cell(int column, int row) const;
    QString headerText(int column) const;

protected:
    using TDeviceEditor::TDeviceEditor;

    // The table: three columns of the given widths, no row header, one cell selected.
    void buildKeyTable(std::initializer_list<int> widths, int minimumWidth);
    // "Makro bearbeiten", "Makro auswählen" and the delete button of the given text.
    void buildMacroButtons(const QString& deleteText);
    // "Adressfelder freigeben"; "Adresse empfangen".
    void buildAddressCheck();
    void buildReceiveButton();
    // The address field over the table (its parent the table's viewport), hidden until a cell opens it.
    void takeAddressField(QLineEdit* field);
    // The shown channel's texts stored (storeChannelTexts) and its object's states taken from the type
    // of its picture set; the shown channel's device, or nullptr without a shown channel.
    TDevice* storeShownTexts();
    // The body: the fields, the table and the buttons in a column, top down.
    QHBoxLayout* keyTableBody(QLayout* fields, std::initializer_list<QWidget*> buttons);
    // The cursor selects the cell; the address fields' release opens and closes
    // the field; the macro choice and delete and the visualisation page.
    void connectKeyTable();

    void setCell(int column, int row, const QString& text);
    // The cursor to (column, row) without acting on it.
    void moveCursor(int column, int row);
    // The cursor's row as last selected.
    int currentRow() const;
    // The channel of the row NewChannel: the shown one stored, the new one shown.
    // False when the shown object's name is refused.
    bool SwitchChannel();
    void refreshMacroCell();

    // The row whose macro summary refreshMacroCell rewrites.
    virtual int macroRow() const = 0;
    // True when selecting (column, row) again does nothing.
    virtual bool keepsCell(int column, int row) const;
    // The address field shows the cell's address; it is placed, to be shown and focused.
    virtual void openAddressField(int row) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

    QTableWidget* SteGrid = nullptr;
    QLineEdit* AdrInp = nullptr;
    QCheckBox* AdressEditCB = nullptr;
    QPushButton* WorkMakro = nullptr;
    QPushButton* SelectMakroBtn = nullptr;
    QPushButton* DelMakroBtn = nullptr;
    QPushButton* RecAdrBt = nullptr;
    int NewChannel = 0;
    int AktSteGridCol = 0;
    int AktSteGridRow = 1;
    bool Initialisation = false;

private:
    bool selecting_ = false;

    void SelectMakroBtnClick();
    void DelMakroBtnClick();
    // The address field's text into its cell; the field is hidden.
    virtual void AdrInpExit() = 0;
};

} // namespace quintor
