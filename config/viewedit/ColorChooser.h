// The colour chooser: a Windows system colour from a list, or any colour through
// the colour dialog the caller lends (a click on the sample panel).
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;

namespace quintor {

// Opens a colour dialog with the colour; true and the chosen colour on OK.
using ColorDialogHook = std::function<bool(QColor&)>;

class ColorChooser : public QDialog {
public:
    explicit ColorChooser(ColorDialogHook colorDialog, QWidget* parent = nullptr);

    // The colour shown at first and the one chosen (stored value, may be a system colour).
    void setColor(std::int32_t color) { aktColor = color; }
    std::int32_t color() const { return aktColor; }

    // The system colour of a list entry; a number text is that number.
    static std::int32_t ColorOfItem(const QString& item);
    static const QStringList& Items();

    // Shows the colour on the sample (done on show).
    void prepare();
    void chooseItem(int index);
    void clickSample();
    QComboBox* list() const { return list_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSample();
    std::int32_t aktColor = 0;
    ColorDialogHook colorDialog_;
    QComboBox* list_;
    QLabel* sample_;
};

} // namespace quintor
