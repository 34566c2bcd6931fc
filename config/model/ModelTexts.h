// Fixed texts of the model (German program texts).
#pragma once

#include <QString>

namespace quintor {

namespace ModelTexts {
// These are inline functions, so the header can be included in several source files, and
// QStringLiteral lays the text out at compile time, so a call does not convert it again.
inline QString productName() { return QStringLiteral("Quintor ZephX"); }
// The product name without its blank; a change to one of the two does not carry over to the other.
inline QString productFileBase() { return QStringLiteral("QuintorZephX"); }
inline QString newProjectCaption() { return QStringLiteral("Neues Projekt"); }
inline QString newProjectLabel() { return QStringLiteral("Projektname:"); }
inline QString clockName() { return QStringLiteral("Uhr"); }
inline QString clockWord() { return QStringLiteral("UHRZEIT"); }
inline QString textType() { return QStringLiteral("Zeichen"); }
inline QString presenceName() { return QStringLiteral("Anwesenheitssimulation"); }
inline QString macroFree() { return QStringLiteral("frei"); }
inline QString macroCall() { return QStringLiteral("Makro aufrufen"); }
inline QString macroYes() { return QStringLiteral("ja"); }
inline QString duplicateObject() { return QStringLiteral("Es gibt schon ein Objekt mit diesem Namen!"); }
// The umlaut needs this file to be read as UTF-8.
inline QString invalidIp() { return QStringLiteral("ungültige IP-Adresse"); }
} // namespace ModelTexts

} // namespace quintor
