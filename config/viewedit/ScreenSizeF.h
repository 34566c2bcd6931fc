// The size of the visualisation screen that the view editor draws as a red border.
#pragma once

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace quintor {

class ScreenSizeF : public QDialog {
public:
    explicit ScreenSizeF(QWidget* parent = nullptr);

    QSpinBox* xvalSE() const { return x_; }
    QSpinBox* yvalSE() const { return y_; }
    QComboBox* screenSizeCB() const { return box_; }
    // What showing does: the entry of the spins' size, or none.
    void selectCurrentSize();
    void chooseEntry(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSpinBox* x_;
    QSpinBox* y_;
    QComboBox* box_;
};

} // namespace quintor
