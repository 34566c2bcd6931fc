/*
 * Holds three dialogs: program options, the bitmap directory and the version info. The first two
 * work on their own copy of the settings and write the input into it on OK, where the caller can
 * read it. The option check boxes are driven by one table, which both the constructor and
 * OKBtClick walk through, so display and reading back stay in step.
 */
#include "client/dialogs/OptionsF.h"

#include "controls/ModalRun.h"
#include "controls/OkCancel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace lumara {

namespace {

// Ties a check box to its setting: the object name finds the box again, and the member pointer
// says which bool of TConfig it shows and sets.
struct OptionBox {
    const char* name;
    const char* caption;
    bool TConfig::*field;
};

// The order here is the order on screen. A new row is enough to have an option shown and stored,
// but its name must be unique, because box() looks it up by name.
const OptionBox kBoxes[] = {
    {"AllObjectsViewCB", "\"Alle Objekte\" zusätzlich zu anderen Ansichten", &TConfig::ShowAllObjects},
    {"OpenAllViewsCB", "Beim Start alle Ansichten öffnen", &TConfig::ShowAll},
    {"ViewOnTopCB", "Ansichten immer als oberstes Fenster", &TConfig::ViewOnTop},
    {"OnlyOneWinCB", "nur das aktuelle Fenster anzeigen", &TConfig::OnlyOneWin},
    {"OpenFullScreenCB", "Ansichten als Vollbildschirm anzeigen", &TConfig::OpenFullScreen},
    {"FullScreenNoCursorCB", "Cursor bei Vollbildschirm nicht anzeigen", &TConfig::FullScreenNoCursor},
    {"DeactivateHintsCB", "Objektinfo am Mauszeiger deaktivieren", &TConfig::DeactivateHints},
    {"CheckEEAliveCB", "ständige Verbindungsprüfung", &TConfig::CheckAliveConnection},
    {"NoBitmapLockCB", "Bitmapverzeichnis nicht sperren", &TConfig::NoBitmapLock},
    {"ConListEnableCB", "Verbindungsliste für mehrere Zentralen", &TConfig::ConListEnabled},
    {"DisableSpeechCB", "Sprachausgabe deaktivieren", &TConfig::DisableSpeech},
    {"MainActDblClick", "Hauptfenster bei Doppelklick auf Ansicht aktivieren", &TConfig::MainActDblClick},
};

} // namespace

TOptionsF::TOptionsF(QWidget* parent, const TConfig& config, const QStringList& viewNames,
                     std::function<void(bool)> noBitmapLockChanged)
    : QDialog(parent), config_(config) {
    setObjectName(QStringLiteral("OptionsF"));
    setWindowTitle(QStringLiteral("Optionen"));
    auto* layout = new QVBoxLayout(this);
    auto* startRow = new QFormLayout;
    StartViewCB = new QComboBox(this);
    StartViewCB->setObjectName(QStringLiteral("StartViewCB"));
    // The blank item lets the user choose no start view; OKBtClick trims it to an empty text.
    StartViewCB->addItem(QStringLiteral(" "));
    StartViewCB->addItems(viewNames);
    // FormShow: a start view no longer listed selects nothing
    StartViewCB->setCurrentIndex(config_.StartView.isEmpty() ? -1 : StartViewCB->findText(config_.StartView));
    startRow->addRow(QStringLiteral("Ansicht beim Programmstart öffnen"), StartViewCB);
    layout->addLayout(startRow);
    for (const OptionBox& option : kBoxes) {
        // Captions contain umlauts and are read as UTF-8, while the object names are plain ASCII.
        auto* box = new QCheckBox(QString::fromUtf8(option.caption), this);
        box->setObjectName(QString::fromLatin1(option.name));
        box->setChecked(config_.*option.field);
        layout->addWidget(box);
        // The option is recognised by its member pointer, so neither its caption nor its place in
        // the table matters.
        if (option.field == &TConfig::ShowAllObjects) {
            // The engine's view rights decide whether the option can act at all.
            auto* hint = new QLabel(allObjectsHint(), this);
            hint->setObjectName(QStringLiteral("AllObjectsViewHintLb"));
            hint->setWordWrap(true);
            hint->setStyleSheet(QStringLiteral("color: gray;"));
            hint->setContentsMargins(20, 0, 0, 4);
            box->setToolTip(allObjectsHint());
            layout->addWidget(hint);
        }
    }
    // clicked comes from the user and not from setChecked, so filling the dialog does not trigger
    // it. The lambda owns the callback, which may be empty. A click changes config_ at once, and
    // Cancel does not take that back.
    if (QCheckBox* lock = box(QStringLiteral("NoBitmapLockCB")))
        connect(lock, &QCheckBox::clicked, this, [this, changed = std::move(noBitmapLockChanged)](bool on) {
            config_.NoBitmapLock = on; // acts before OK or Cancel
            if (changed) changed(on);
        });
    layout->addWidget(BuildStandardOkCancelBox(this, [this] { OKBtClick(); }).box);
}

QCheckBox* TOptionsF::box(const QString& name) const {
    // Searches the dialog's children by object name and gives null when there is no such box.
    return findChild<QCheckBox*>(name);
}

void TOptionsF::OKBtClick() {
    // With nothing selected currentText is empty, so a start view that is no longer listed is
    // cleared by OK.
    config_.StartView = StartViewCB->currentText().trimmed();
    // Each name in the table got its box in the constructor, so the lookup finds one for every
    // row.
    for (const OptionBox& option : kBoxes)
        config_.*option.field = box(QString::fromLatin1(option.name))->isChecked();
    accept();
}

// dirBMP_ stays as given until OK; typing or searching changes only the text field.
TSettingsF::TSettingsF(QWidget* parent, const QString& dirBMP) : QDialog(parent), dirBMP_(dirBMP) {
    setObjectName(QStringLiteral("SettingsF"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Verzeichnis für Bitmaps :"), this));
    auto* row = new QHBoxLayout;
    SysLibBMPEdt = new QLineEdit(dirBMP_, this);
    SysLibBMPEdt->setObjectName(QStringLiteral("SysLibBMPEdt"));
    SysLibBMPEdt->setToolTip(QStringLiteral("Hier befinden sich die Bitmaps der Objekte und der Ansichten"));
    SysLibBMPEdt->setMinimumWidth(300);
    auto* search = new QPushButton(QStringLiteral("..."), this);
    search->setObjectName(QStringLiteral("SearchBMPBtn"));
    // Push buttons in a dialog are auto-default, so without this Return in the path field could
    // open the directory search.
    search->setAutoDefault(false);
    row->addWidget(SysLibBMPEdt, 1);
    row->addWidget(search);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    layout->addWidget(buttons);
    connect(search, &QPushButton::clicked, this, &TSettingsF::SearchBMPBtnClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSettingsF::OKBtClick);
}

void TSettingsF::SearchBMPBtnClick() {
    QFileDialog chooser(this, QStringLiteral("Verzeichnis für Bitmaps"), SysLibBMPEdt->text());
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    // A cancelled search leaves the typed path alone. The chosen directory only goes into the
    // field and still needs OK.
    if (ExecModal(chooser) == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
        SysLibBMPEdt->setText(chooser.selectedFiles().first());
}

void TSettingsF::OKBtClick() {
    // The path is taken as typed, apart from spaces at the ends; it may be empty, and whether it
    // exists is not checked.
    dirBMP_ = SysLibBMPEdt->text().trimmed();
    accept();
}

TInfoF::TInfoF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("InfoF"));
    setWindowTitle(QStringLiteral("Info"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QStringLiteral("Lumara"), this);
    // A copy of the label's font is changed and set back, so the other labels keep theirs. A size
    // of 9 points becomes 18.
    QFont big = name->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    name->setFont(big);
    layout->addWidget(name, 0, Qt::AlignHCenter);
    auto* form = new QFormLayout;
    VersionLb = new QLabel(QStringLiteral("2.76"), this);
    VersionLb->setObjectName(QStringLiteral("VersionLb"));
    RelLb = new QLabel(QStringLiteral("201118"), this);
    RelLb->setObjectName(QStringLiteral("RelLb"));
    form->addRow(QStringLiteral("Version"), VersionLb);
    form->addRow(QStringLiteral("Rel. "), RelLb);
    layout->addLayout(form);
    auto* link = new QLabel(QStringLiteral("<a href=\"https://www.zelvaro.example/\">www.zelvaro.example</a>"), this);
    link->setObjectName(QStringLiteral("LinkLb"));
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The label opens the link itself in the system's browser, so no slot is needed for it.
    link->setOpenExternalLinks(true);
    layout->addWidget(link, 0, Qt::AlignHCenter);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // There is nothing to accept here, so the button just closes the window.
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
}

QString TInfoF::versionText() const {
    // Read from the label, so the text returned is the one displayed.
    return VersionLb->text();
}

QString TInfoF::releaseText() const {
    return RelLb->text();
}

} // namespace lumara
