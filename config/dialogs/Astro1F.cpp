/*
 * Edits the coordinates and the sunrise and sunset corrections held in ProgramSettings. The
 * constructor copies the settings into the controls and keeps the coordinates twice, as exact
 * numbers and as the text shown. OK runs pressOk, which reads the controls back, checks them and
 * only then writes to the settings and closes; cancelling leaves the settings as they were.
 * execute runs the dialog modally and hands on whether the coordinates changed.
 */
#include "config/dialogs/Astro1F.h"

#include "config/model/CheckedNumbers.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileFormat.h"
#include "config/model/UserPrompts.h"
#include "controls/ClockInp.h"
#include "controls/MaskedText.h"
#include "controls/ModalRun.h"
#include "controls/OkCancel.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace quintor {

namespace {
// An untouched time mask: blanks for the digits with the colons still in place. Trimming alone
// would leave ":  :", so timeOf has to compare with this text too.
const QString kBlankTime = QStringLiteral("  :  :  ");

// The spin box limits whatever it is given: a stored offset of 120 is shown as 90, and OK then
// stores 90.
QSpinBox* offsetBox(QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(-90, 90);
    box->setSuffix(QStringLiteral(" Minuten"));
    return box;
}

// The stored form of a time entry: empty for the blank mask, else the text.
QString timeOf(const TClockInp& edit) {
    // An entry such as "06:30:00" comes back unchanged; text beyond these eight characters is cut
    // off.
    const QString t = MaskedText::read(edit);
    return t.trimmed().isEmpty() || t == kBlankTime ? QString() : t.left(8);
}
} // namespace

TAstro1F::TAstro1F(ProgramSettings& settings, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), settings_(settings), prompts_(prompts) {
    setWindowTitle(QStringLiteral("Einstellungen zu Sonnenzeiten"));
    auto* layout = new QVBoxLayout(this);
    auto* place = new QFormLayout;
    geoLangEdt_ = new QLineEdit(this);
    geoBreitEdt_ = new QLineEdit(this);
    place->addRow(QStringLiteral("Geografische Länge : "), geoLangEdt_);
    place->addRow(QStringLiteral("Geografische Breite : "), geoBreitEdt_);
    place->addRow(new QLabel(QStringLiteral("Angaben in Dezimalwerten"), this));
    layout->addLayout(place);

    // Builds one box for a sun event and returns its three controls through the pointer
    // references, so the same code fills the sunrise and the sunset members.
    auto group = [this, layout](const QString& title, QSpinBox*& k, TClockInp*& early, TClockInp*& late) {
        auto* box = new QGroupBox(title, this);
        auto* form = new QFormLayout(box);
        k = offsetBox(box);
        early = new TClockInp(box);
        late = new TClockInp(box);
        form->addRow(QStringLiteral("Individuelle Anpassung"), k);
        form->addRow(QStringLiteral("frühestens"), early);
        form->addRow(QStringLiteral("spätestens"), late);
        layout->addWidget(box);
    };
    group(QStringLiteral("Sonnenaufgang"), sunriseK_, sunriseFrueh_, sunriseSpaet_);
    group(QStringLiteral("Sonnenuntergang"), sunsetK_, sunsetFrueh_, sunsetSpaet_);

    layout->addWidget(
        BuildOkCancelBox(this, [this] { pressOk(); }, QStringLiteral("OK"), QStringLiteral("Abbrechen")).box);

    // The shown text may carry fewer digits than the number, so both are kept; pressOk compares
    // the text to tell whether an entry was edited.
    anfL_ = settings_.GeoLongitude;
    anfB_ = settings_.GeoLatitude;
    shownL_ = DecimalEntryText(anfL_);
    shownB_ = DecimalEntryText(anfB_);
    geoLangEdt_->setText(shownL_);
    geoBreitEdt_->setText(shownB_);
    sunriseK_->setValue(settings_.SunriseOffset);
    sunsetK_->setValue(settings_.SunsetOffset);
    sunriseFrueh_->setText(settings_.SunriseEarliest);
    sunriseSpaet_->setText(settings_.SunriseLatest);
    sunsetFrueh_->setText(settings_.SunsetEarliest);
    sunsetSpaet_->setText(settings_.SunsetLatest);
    // The names the tests reach the controls by.
    geoLangEdt_->setObjectName(QStringLiteral("geoLangEdt"));
    geoBreitEdt_->setObjectName(QStringLiteral("geoBreitEdt"));
    sunriseK_->setObjectName(QStringLiteral("sunriseK"));
    sunsetK_->setObjectName(QStringLiteral("sunsetK"));
    sunriseFrueh_->setObjectName(QStringLiteral("sunriseFrueh"));
    sunriseSpaet_->setObjectName(QStringLiteral("sunriseSpaet"));
    sunsetFrueh_->setObjectName(QStringLiteral("sunsetFrueh"));
    sunsetSpaet_->setObjectName(QStringLiteral("sunsetSpaet"));
}

// Checks longitude, latitude and then the four time limits, stopping at the first bad entry with a
// message and the focus on that field.
void TAstro1F::pressOk() {
    // Everything is checked first, so a refusal stores nothing.
    // An entry left as shown keeps the exact value it shows (the text may be rounded).
    const std::optional<double> lon =
        geoLangEdt_->text() == shownL_ ? std::optional<double>(anfL_) : ParseDecimalEntry(geoLangEdt_->text());
    const std::optional<double> lat =
        geoBreitEdt_->text() == shownB_ ? std::optional<double>(anfB_) : ParseDecimalEntry(geoBreitEdt_->text());
    // An entry that can't be parsed gives an empty optional, which must be tested before the value
    // is read. The limits themselves are accepted: 180 passes, 180.1 is refused.
    if (!lon || *lon < -180 || *lon > 180) {
        prompts_.showMessage(MessageKind::Error,
                             QStringLiteral("Ungültige geografische Länge (Dezimalwert von -180 bis 180)."));
        geoLangEdt_->setFocus();
        return;
    }
    if (!lat || *lat < -90 || *lat > 90) {
        prompts_.showMessage(MessageKind::Error,
                             QStringLiteral("Ungültige geografische Breite (Dezimalwert von -90 bis 90)."));
        geoBreitEdt_->setFocus();
        return;
    }
    // A blank time is allowed and is stored as an empty string; only a filled one has to be a
    // valid time.
    TClockInp* times[] = {sunriseFrueh_, sunriseSpaet_, sunsetFrueh_, sunsetSpaet_};
    for (TClockInp* t : times) {
        const QString text = timeOf(*t);
        if (!text.isEmpty() && !ValidTimeText(text)) {
            prompts_.showMessage(MessageKind::Error, QStringLiteral("Ungültige Uhrzeit"));
            t->setFocus();
            return;
        }
    }
    settings_.GeoLongitude = *lon;
    settings_.GeoLatitude = *lat;
    // The exact comparison works because an untouched entry yields the very number loaded. If
    // 8.68214 is shown as 8.682 and left alone, the flag stays false; typing 8.7 sets it.
    if (*lon != anfL_ || *lat != anfB_) UserGeoKo = true;
    settings_.SunriseOffset = std::min(sunriseK_->value(), 240);
    settings_.SunsetOffset = std::min(sunsetK_->value(), 240);
    settings_.SunriseEarliest = timeOf(*sunriseFrueh_);
    settings_.SunriseLatest = timeOf(*sunriseSpaet_);
    settings_.SunsetEarliest = timeOf(*sunsetFrueh_);
    settings_.SunsetLatest = timeOf(*sunsetSpaet_);
    accept();
}

// userGeoKo is written on both outcomes, so after a cancel the caller gets false and not an old
// value.
bool TAstro1F::execute(ProgramSettings& settings, UserPrompts& prompts, bool& userGeoKo, QWidget* parent) {
    TAstro1F dialog(settings, prompts, parent);
    const bool ok = ExecModal(dialog) == QDialog::Accepted;
    userGeoKo = ok && dialog.UserGeoKo;
    return ok;
}

} // namespace quintor
