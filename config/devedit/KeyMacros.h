// A key's macro in the key sensor editors: "Makro &auswählen" (one call of a
// chosen macro, only where the macro is empty or that one call) and "Makro
// lös&chen". Both tell the user through the model's prompts.
#pragma once

class QWidget;

namespace quintor {

struct DevEditServices;
class TPSObj;

namespace keymacros {

// The old call line is replaced only when the chooser ends with OK and a macro;
// true when obj's macro changed.
bool ChooseMacro(DevEditServices& services, TPSObj& obj, QWidget* parent);
// Clears obj's macro (a question first for more than one line); true when cleared.
bool DeleteMacro(DevEditServices& services, TPSObj& obj);

} // namespace keymacros

} // namespace quintor
