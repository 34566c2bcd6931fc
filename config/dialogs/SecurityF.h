// The security levels: the administrator password ("Normal") and three further
// passwords, each with its locked functions. Edits copies and stores them on OK;
// a password typed here is stored hashed, an empty entry keeps the level's
// password, and stored passwords are never shown.
#pragma once

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace quintor {

class ProjectModel;
class UserPrompts;

class TSecurityF : public QDialog {
    Q_OBJECT
public:
    TSecurityF(ProjectModel& model, UserPrompts& prompts, QWidget* parent = nullptr);

    // Shows the window modally; accessMask becomes 0 on OK or after deleting the protection.
    static bool execute(ProjectModel& model, UserPrompts& prompts, int& accessMask, QWidget* parent);

    static constexpr int BitCount = 8;

    void ShowLevel(int level);
    // False (with a message) when the entered password is too long.
    bool StoreLevel();
    void chooseLevel(int level);
    void pressOk();
    void pressDeleteAll();
    void pressRemovePassword();

    QComboBox* pwBox() const { return pwBox_; }
    QLineEdit* passwEdt() const { return passwEdt_; }
    QLabel* adminLabel() const { return adminLb_; }
    QCheckBox* bitBox(int i) const { return bits_.at(static_cast<size_t>(i)); }

private:
    ProjectModel& model_;
    UserPrompts& prompts_;
    std::array<QString, 4> pw_;
    std::array<int, 4> code_{};
    int mrkIdx_ = 0;
    int ac_ = 0;
    QComboBox* pwBox_;
    QLineEdit* passwEdt_;
    QLabel* adminLb_;
    std::array<QCheckBox*, BitCount> bits_{};
};

} // namespace quintor
