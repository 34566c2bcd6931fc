// The sun-time settings: the exact place (decimal degrees) and the corrections
// and limits of sunrise and sunset. Coordinates and times are checked before
// anything is stored; a bad entry keeps the dialog open.
#pragma once

#include <QDialog>

class QLineEdit;
class QSpinBox;
class TClockInp;

namespace quintor {

struct ProgramSettings;
class UserPrompts;

class TAstro1F : public QDialog {
    Q_OBJECT
public:
    TAstro1F(ProgramSettings& settings, UserPrompts& prompts, QWidget* parent = nullptr);

    // Shows the dialog modally; true on OK. userGeoKo: the coordinates were changed
    // (the caller then switches the place to "Benutzerdefiniert").
    static bool execute(ProgramSettings& settings, UserPrompts& prompts, bool& userGeoKo, QWidget* parent);

    void pressOk();
    // After OK: the coordinates were changed.
    bool userGeoKo() const { return UserGeoKo; }

private:
    bool UserGeoKo = false;
    ProgramSettings& settings_;
    UserPrompts& prompts_;
    double anfL_ = 0, anfB_ = 0;
    QString shownL_, shownB_;
    QLineEdit* geoLangEdt_;
    QLineEdit* geoBreitEdt_;
    QSpinBox* sunriseK_;
    QSpinBox* sunsetK_;
    TClockInp* sunriseFrueh_;
    TClockInp* sunriseSpaet_;
    TClockInp* sunsetFrueh_;
    TClockInp* sunsetSpaet_;
};

} // namespace quintor
