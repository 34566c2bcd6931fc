// Fixed texts of the project file and its dialogs (German program texts).
#pragma once

#include <QString>

namespace quintor {

namespace ProjectFileTexts {
// These texts are compared with and written into project data as well as shown, so changing one is
// more than a wording matter. The file writer, for example, checks an object's type against
// shutter() and shutterSlats().
inline QString sunrise() { return QStringLiteral("Sonnenaufgang"); }
inline QString sunset() { return QStringLiteral("Sonnenuntergang"); }
inline QString off() { return QStringLiteral("aus"); }
inline QString on() { return QStringLiteral("an"); }
// The space at the start belongs to the text, here and in open(), so that either can be put
// straight behind another word.
inline QString close() { return QStringLiteral(" schliessen"); }
inline QString open() { return QString::fromUtf8(" öffnen"); }
inline QString locked() { return QStringLiteral("verriegelt"); }
inline QString level() { return QStringLiteral("Stufe"); }
inline QString timeTable() { return QStringLiteral("Zeittabelle"); }
// visuRow() in the writer compares ObjTyp with this text and with shutterSlats(), letter for
// letter. Objects of kind 'N' that match get no NF= and VF= fields in their view rows.
inline QString shutter() { return QStringLiteral("Jalousie"); }
inline QString shutterSlats() { return QStringLiteral("JaloLam"); }
inline QString displaySU() { return QStringLiteral("AnzeigeSU"); }
inline QString displaySA() { return QStringLiteral("AnzeigeSA"); }
inline QString numberType() { return QStringLiteral("Zahl"); }
inline QString textType() { return QStringLiteral("Zeichen"); }
inline QString clockType() { return QStringLiteral("Uhr"); }
inline QString dateType() { return QStringLiteral("Datum"); }
inline QString timeType() { return QStringLiteral("Zeit"); }
inline QString project() { return QStringLiteral("Projekt"); }
inline QString backups() { return QStringLiteral("Sicherungskopien"); }
inline QString autoBackups() { return QStringLiteral("automatische Sicherungen"); }

inline QString invalidName() {
    return QStringLiteral("Ungültiger Dateiname. Speichern Sie das Projekt unter einem gültigen Namen");
}
inline QString badPath() { return QStringLiteral("Fehlerhafter Verzeichnis- oder Dateiname"); }
// A folder this program may not write to (%1).
inline QString noWriteRight() {
    return QStringLiteral(
        "Keine Schreibrechte in %1; Speichern unter … wählt einen Ordner, in den geschrieben werden kann");
}
// Ends in a space because the writer appends the channel's DevNam to it.
inline QString noObjectFor() { return QStringLiteral("Datenfehler - Kein Objektbezug für Gerät "); }
// %1 is the project or .SPA file that should have been replaced, %2 the work file that already
// holds the new data. Both must be filled by one arg(a, b) call, so that a '%' sequence in the
// first path is not taken for a placeholder.
inline QString renameFailed() { return QStringLiteral("Fehler beim Erstellen der Datei %1 . Daten sind in Datei %2"); }
inline QString notFound() { return QStringLiteral("Datei %1 nicht gefunden"); }
inline QString unreadable() { return QStringLiteral("Datei %1 kann nicht gelesen werden"); }
inline QString emptyFile() { return QStringLiteral("Datei %1 ist leer und kann nicht geöffnet werden"); }
inline QString notAProject() {
    return QStringLiteral("Datei %1 ist keine Projektdatei und kann nicht geöffnet werden");
}
inline QString wrongVersion() { return QStringLiteral("Falsche Programmversion, Datei kann nicht geöffnet werden"); }
inline QString newerRefused() {
    return QStringLiteral("Diese Projektdatei wurde mit einer neueren Version des Programms erstellt und kann mit "
                          "dieser alten Version des Programms nicht verwendet werden.");
}
inline QString newerWarning() {
    return QStringLiteral("Diese Projektdatei wurde mit einer neueren Version des Programms erstellt, bei der "
                          "Verwendung können eventuell gravierende Fehler auftreten.");
}
inline QString badChecksum() {
    return QStringLiteral("Fehler beim Lesen der Datei, die gelesenen Daten sind nicht ok. Sie sollten diese "
                          "keinesfalls speichern. Die letzte Datei-Version steht in der SPB-Datei.");
}
// Asked with No as the default answer. The last sentence is a promise that keepDamagedFile()
// keeps: it touches neither .SPB nor .SPC when a .SPB exists, and creates .SPB only when there is
// none.
inline QString saveOverDamaged() {
    return QStringLiteral("Das Projekt wurde aus der beschädigten Datei %1 gelesen und ist wahrscheinlich "
                          "unvollständig.\nSoll es trotzdem in diese Datei gespeichert werden? Die "
                          "Sicherungskopien (SPB, SPC) bleiben dabei unverändert.");
}
// %1 and %2 are the automatic backup and its time, %3 and %4 the project file and its time; a
// caller must fill them in this order.
inline QString newerAutoBackup() {
    return QStringLiteral("Es gibt eine automatische Sicherung %1 vom %2, die neuer ist als die Projektdatei %3 "
                          "vom %4.\nSoll die automatische Sicherung geöffnet werden? Die Projektdatei wird erst "
                          "beim Speichern überschrieben.");
}
// Ends in a space so that the line number can follow directly.
inline QString parseError() { return QStringLiteral("Fehler beim Dateiladen in Zeile "); }
inline QString overwrite() {
    return QStringLiteral("Dieses Projekt existiert schon !\rSoll es überschrieben werden ?");
}
} // namespace ProjectFileTexts

} // namespace quintor
