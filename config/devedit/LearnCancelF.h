// The cancel window of the address learning: a stay-on-top note "Meldung" with
// the prompt and the button "Abbruch", shown without being modal while an
// editor waits for a device event. CancelState is cleared when it is shown and
// set by "Abbruch", which also closes it and signals cancelled.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace quintor {

class TLearnCancelF : public QDialog {
    Q_OBJECT
public:
    explicit TLearnCancelF(QWidget* parent = nullptr);

    // A new prompt while the window shows.
    void ShowNewText(const QString& text);
    // The prompt the window shows when it opens next.
    void setText(const QString& text) { Text = text; }
    // Whether "Abbruch" was pressed since the window showed.
    bool cancelState() const { return CancelState; }

signals:
    // "Abbruch" was pressed.
    void cancelled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString Text;
    bool CancelState = false;
    QLabel* TextLb;
    QPushButton* CancelBt;
};

} // namespace quintor
