// "Profile für Temperatursteuerung über Schaltaktoren": the seven switching
// profiles (OFF and ON offset from the set temperature) of the program settings'
// HeatProfs. A click on an AUS or EIN cell lays the offset list over it; OK
// writes all seven profiles back, Cancel keeps the text as it was.
#pragma once

#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace quintor {

class TManageHeatProfsF : public QDialog {
    Q_OBJECT
public:
    // heatProfs is the settings' text; it changes only on OK.
    explicit TManageHeatProfsF(QString& heatProfs, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HeatProfGdClick(int row, int column);
    void TempDiffCBExit();
    void OKBtClick();

    QString& heatProfs_;

    QString shownText_; // the table as it was shown, formatted
    QTableWidget* HeatProfGd;
    QPlainTextEdit* Memo1;
    QComboBox* TempDiffCB;
    QPushButton* OKBt;
    QPushButton* BitBtn1;
    int editRow_ = -1;
    int editColumn_ = -1;
};

} // namespace quintor
