// "Optionen": the client's options on a copy of its settings; the caller takes
// config() after OK. "Bitmapverzeichnis nicht sperren" acts at once.
#pragma once

#include "client/model/ClientTypes.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace lumara {

class TOptionsF : public QDialog {
    Q_OBJECT
public:
    // viewNames: the view list (a first entry " " stands for no start view);
    // noBitmapLockChanged: told at once when that box is clicked.
    TOptionsF(QWidget* parent, const TConfig& config, const QStringList& viewNames,
              std::function<void(bool)> noBitmapLockChanged = {});

    const TConfig& config() const { return config_; }
    QComboBox* startViewChoice() const { return StartViewCB; }
    // The check box of a setting by its control name ("OnlyOneWinCB" ...).
    QCheckBox* box(const QString& name) const;
    // When "Alle Objekte" is offered besides the views (beside its option).
    static QString allObjectsHint() {
        return QStringLiteral("Nur ohne Benutzer oder für Benutzer ohne eingetragene Ansichtsrechte "
                              "(die alle Ansichten sehen)");
    }

private:
    TConfig config_;
    QComboBox* StartViewCB = nullptr;

    void OKBtClick();
};

// "Einstellungen": the bitmap folder (its case kept: Linux file names keep it).
class TSettingsF : public QDialog {
    Q_OBJECT
public:
    TSettingsF(QWidget* parent, const QString& dirBMP);
    QString dirBMP() const { return dirBMP_; }
    class QLineEdit* folderEdit() const { return SysLibBMPEdt; }

private:
    QString dirBMP_;
    class QLineEdit* SysLibBMPEdt = nullptr;

    void SearchBMPBtnClick();
    void OKBtClick();
};

// "Info": the about box, shown non-modally.
class TInfoF : public QDialog {
    Q_OBJECT
public:
    explicit TInfoF(QWidget* parent = nullptr);
    QString versionText() const;
    QString releaseText() const;

private:
    class QLabel* VersionLb = nullptr;
    class QLabel* RelLb = nullptr;
};

} // namespace lumara
