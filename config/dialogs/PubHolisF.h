// Public holidays and special days: the holiday codes ticked on the first page,
// the special days and date ranges (yyyy-MM-dd) on the second.
#pragma once

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace quintor {

class UserPrompts;

class TfmPubHolis : public QDialog {
    Q_OBJECT
public:
    explicit TfmPubHolis(UserPrompts& prompts, QWidget* parent = nullptr);

    // Shows the dialog on the two texts; true on OK, and the texts then hold the choice.
    static bool execute(QString& feiertage, QString& freieTage, UserPrompts& prompts, QWidget* parent);

    // The texts shown, before prepare: holidays by their codes and free days.
    void setDays(const QString& feiertage, const QString& freieTage);
    // What showing the dialog does with Feiertage and FreieTage.
    void prepare();
    void FillFreeDays();
    void CollectFreeDays();
    void CollectHolidays();

    void pressInsertDays();
    void pressDateOk();
    void pressDateCancel();
    void pressDeleteDays();
    void pressOk();
    // After OK: the texts as chosen.
    const QString& feiertage() const { return Feiertage; }
    const QString& freieTage() const { return FreieTage; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString Feiertage;
    QString FreieTage;
    bool Duration = false;
    UserPrompts& prompts_;
    bool prepared_ = false;
    QList<QCheckBox*> boxes_;
    QListWidget* lbPubHolis_;
    QWidget* pnDate_;
    QDateEdit* von_;
    QDateEdit* bis_;
};

} // namespace quintor
