// What the FS20, FHT, EnOcean and HMS editors share when they show and store a
// channel: the object-name check, the module rename from its field, and storing
// the object's name, description and note (with the rename of its references).
#pragma once

#include <QString>
#include <QStringList>

class TExtInpEdt;
class QLabel;
class QLineEdit;

namespace quintor {

class ProjectModel;
class TDevice;
class TPSObj;
class TPSModul;

namespace channeltexts {

// The object-name field's check: its own character check, an empty field (the
// current name comes back) and a name another object holds.
bool CheckObjName(ProjectModel& m, TExtInpEdt& field, const TPSObj& obj);

// The module rename on leaving its field: the text (through SafeText, or trimmed)
// becomes the module name unless another module holds it (message, old name back).
// True when the module took the name.
bool RenameModule(ProjectModel& m, TPSModul& module, QLineEdit& field, const QString& mrkModNam,
                  bool safeText);

// A whole module named by its only object: a name the user gave the object in the
// field (blanks as '_'; objectName: its name so far) becomes the module name unless
// another module holds it (message, mrkModNam back in the field, focus there). True
// when the module took the name or the object's name was left as it was (the module
// keeps its own).
bool NameModuleByObject(ProjectModel& m, TPSModul& module, TExtInpEdt& field, const QString& mrkModNam,
                        const QString& objectName);

// ObjNam from the field (blanks as '_'), its ObjList entry, the description and
// the note; a changed name is carried into every reference, a blank one goes
// back to mrkObjNam.
void StoreObjectTexts(ProjectModel& m, TPSObj& obj, const QString& nameField, const QString& description,
                      const QStringList& note, const QString& mrkObjNam);
// A channel's texts as the device editors store them: the object's texts as
// above (an empty note text clears the note), then the device's name and
// description from the object.
void StoreChannelTexts(ProjectModel& m, TDevice& dev, TPSObj& obj, const QString& nameField,
                       const QString& description, const QString& noteText, const QString& mrkObjNam);

// The status texts of the name field's input errors (state 0 clears).
QString NameFieldStatus(int state);
// Shows the name field's input errors in status.
void ShowNameFieldErrors(TExtInpEdt& field, QLabel& status);

} // namespace channeltexts

} // namespace quintor
