// The one table through which the main window and the settings window open the
// windows that other folders build (object, macro and view editors, the small
// dialogs, compile and run). An unset entry leaves its command disabled with a
// tooltip saying it comes later; each is set in one place, InstallEditorHooks.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace quintor {

struct EditorHooks {
    // The object editor on an object, at a page and a line.
    std::function<void(const PPSObj& object, int page, int line)> openObjectEditor;
    // The object editor where the caller's start record says (code, page, position,
    // mode; 'C' hides the rename button), at a representation and view index.
    std::function<void(const PPSObj& object, const TDefStart& start, int visuIdx, int viewIdx)> openObjectEditorAt;
    // The macro editor on a macro object.
    std::function<void(const PPSObj& macro)> openMacroEditor;
    // The view editor on the view of that index in ViewList.
    std::function<void(int viewIndex)> openViewEditor;
    // A new object; true with the new object's name when one was made.
    std::function<bool(QString& newName)> newObject;
    // Copies the object; true when copies were made.
    std::function<bool(const PPSObj& object)> copyObject;
    // The references window; true when the object may go (no uses left).
    std::function<bool(const QString& name, bool offerDelete)> showReferences;
    // One of the small dialogs, by name (see DialogNames); true on OK.
    std::function<bool(const QString& name)> openDialog;
    // Compile (mode as the run commands give it), start, stop, the client.
    std::function<void(int mode)> compileProject;
    std::function<void()> startExecution;
    std::function<void()> stopExecution;
    std::function<void()> startVisualisation;
    // Ends the client this program started (at the program's end): SIGTERM, SIGKILL
    // when it has not ended within a bound; ended follows once it has ended, at
    // once when none runs.
    std::function<void(std::function<void()> ended)> closeVisualisation;
    // An engine answered the start's version request: the run commands decide whether
    // it is this project's; another project was opened.
    std::function<void(const QString& version)> engineFound;
    std::function<void()> projectOpened;

    // True when the named dialog can be opened.
    bool hasDialog(const QString& name) const { return openDialog && dialogNames.contains(name); }
    // The dialogs that openDialog serves (each added where its window lands).
    QStringList dialogNames;
};

// The names openDialog takes.
namespace DialogNames {
inline const QString Print = QStringLiteral("Drucken");
inline const QString Security = QStringLiteral("Sicherheit");
inline const QString Users = QStringLiteral("Benutzerverwaltung");
inline const QString PresenceSimulation = QStringLiteral("Anwesenheitssimulation");
inline const QString ConnectionWizard = QStringLiteral("Zentralenverbindung");
inline const QString SunTimes = QStringLiteral("Sonnenzeiten");
inline const QString Email = QStringLiteral("EMail");
inline const QString Holidays = QStringLiteral("Feiertage");
inline const QString SpecialObjects = QStringLiteral("SpezielleObjekte");
inline const QString MacroTimes = QStringLiteral("Makrozeiten");
inline const QString TypeDefinitions = QStringLiteral("Typdefinition");
// Setting the project password from the menu (the check after loading works without it).
inline const QString ProjectPassword = QStringLiteral("Projekt-Kennwort");
} // namespace DialogNames

// The tooltip of a command whose window comes with a later version.
inline QString ComesLaterHint() { return QStringLiteral("Dieses Fenster folgt in einer späteren Version."); }

} // namespace quintor
