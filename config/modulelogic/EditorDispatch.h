// Which editor window opens a module: a registry keyed by the catalogue's editor
// number (EditPgm), with the module's own EditPgm text for types missing from the
// catalogue. An editor registers once with RegisterModuleEditor; a number without
// an editor opens nothing.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

class QWidget;

namespace quintor {

// Opens the editor of module modally with the given owner; returns when it is closed.
using ModuleEditorFactory = std::function<void(const PPSModul& module, QWidget* owner)>;

struct ModuleEditorEntry {
    QString caption;          // the editor's caption, for traces and tests
    ModuleEditorFactory open; // unset while the editor is not built
};

class ModuleEditorRegistry {
public:
    // Registers (or replaces) the editor for the numbers first..last inclusive.
    void add(int first, int last, const QString& caption, ModuleEditorFactory open);
    // The entry for an editor number; nullopt when none is registered.
    std::optional<ModuleEditorEntry> forNumber(int editPgm) const;
    // The editor of a module: by the catalogue entry of its type (FindModuleType),
    // else by its own EditPgm text. editPgm receives the number used (0 for none).
    std::optional<ModuleEditorEntry> forModule(const ProjectModel& m, const TPSModul& module,
                                               int* editPgm = nullptr) const;

private:
    std::map<int, ModuleEditorEntry> byNumber_;
};

// The editors by catalogue number, each registered where its window is built:
//   2001-2201 "Aktoren" (FS20 actuators)      2401 "Tast/Schaltsensoren"
//   2701, 2702, 2750 "Sensoren FHZ"           6001-6201 "Aktoren HomeMatic"
//   6301 "LED Status-Anzeige"                 6401 "Taster- und Binärsensoren"
//   6510-6512 "Bewegungsmelder"               6595 "Sirenen- und Blitzansteuerung"
//   6601-6650, 6660 "Sensoren HomeMatic"      6651 "Wetterstation"
//   6801, 6805 "Ein/Ausgabe-Modul"            6884, 6999 "Modul"
//   6995 "Multi-IO-Modul"
// Any other number (6652 among them) opens nothing.

// The numbers of the FS20 actuator editor (FS20 and FHT actuators, 2001-2201): it
// binds a channel to its FHZ with the FHZ's address before its own.
inline constexpr int kFhzActorEditorFirst = 2001;
inline constexpr int kFhzActorEditorLast = 2201;
inline bool IsFhzActorEditor(int editPgm) {
    return editPgm >= kFhzActorEditorFirst && editPgm <= kFhzActorEditorLast;
}

// The message for a module whose type has no editor: "Kein Editor für " + the type.
QString NoEditorText(const TPSModul& module);

// The program's registry.
ModuleEditorRegistry& moduleEditors();
// Registers an editor for first..last in the program's registry.
void RegisterModuleEditor(int first, int last, const QString& caption, ModuleEditorFactory open);
// The editor number of a module's own EditPgm text when its type is missing from
// the catalogue: "6001", "6301", "6401", "6651", "6652"/"6601" (the analog
// sensors' 6601), "6510", "6999"; 0 for any other text.
int OwnEditPgmNumber(const QString& text);

} // namespace quintor
