/*
 * Checks the names typed in a device editor and writes them, with description and note, straight
 * into the project model. The checks report a refusal by message and return value, and leave the
 * field ready for another try. A module rename changes the module's Name and then refreshes the
 * module list, which the duplicate test reads. Storing compares the new object name with the
 * remembered one to decide whether references must follow, so the caller has to pass the name
 * those references still carry.
 */
#include "config/devedit/ChannelTexts.h"

#include "common/qt/TextFields.h"
#include "config/model/ModelTexts.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "controls/ExtInpEdt.h"

#include <QLabel>

namespace quintor {

using namespace Qt::StringLiterals;

namespace channeltexts {

namespace {

// Another module has the name (the module itself, already renamed while its
// editor is open, does not count).
bool NameTakenByAnother(const ProjectModel& m, const TPSModul& module, const QString& name) {
    for (int i = 0; i < m.ModulList.count(); ++i) {
        const TPSModul* other = m.ModulList.object(i);
        // The list's text is compared, not the other module's Name, so both renames below call
        // RefreshModulNames right after setting Name. Case is ignored: "Flur" collides with
        // "FLUR".
        if (other != &module && m.ModulList.text(i).compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

} // namespace

// Tests in a fixed order: characters first, then the empty field, then duplicates. Nothing is
// written to obj here; a true result only means the field may be stored later.
bool CheckObjName(ProjectModel& m, TExtInpEdt& field, const TPSObj& obj) {
    if (!field.CheckInp()) {
        m.prompts().showMessage(MessageKind::Error,
                                u"Der Objektname ist ungültig - Es sind nur Buchstaben (ohne Sonderzeichen), "
                                u"Zahlen und Leerzeichen erlaubt.\nDas erste Zeichen muss ein Buchstabe sein."_s);
        field.setFocus();
        return false;
    }
    // An empty field is no error: it is refilled with the object's current name and the check
    // passes without a duplicate search.
    if (field.text().isEmpty()) {
        field.setText(DelTrailingBlanks(obj.ObjNam));
        return true;
    }
    // The lookup needs the form in which names are stored, so "Lampe 1" is searched as "Lampe_1".
    const QString name = DelTrailingBlanks(MakeObjName(field.text()));
    const TPSObj* holder = m.ObjList.find(name);
    // Finding obj itself under this name is the normal case of an unchanged field and must not
    // count as a duplicate.
    if (holder && holder != &obj) {
        m.prompts().showMessage(MessageKind::Error, ModelTexts::duplicateObject());
        field.selectAll();
        field.setFocus();
        return false;
    }
    return true;
}

bool RenameModule(ProjectModel& m, TPSModul& module, QLineEdit& field, const QString& mrkModNam, bool safeText) {
    const QString name = safeText ? SafeText(field.text()) : field.text().trimmed();
    field.setText(name);
    // The remembered name is exempt from the duplicate test, so a change of case only, or a return
    // to the earlier name, goes through.
    if (name.compare(mrkModNam, Qt::CaseInsensitive) != 0 && NameTakenByAnother(m, module, name)) {
        m.prompts().showMessage(MessageKind::Information,
                                u"Der neue Modulname existiert schon und kann daher nicht verwendet werden."_s);
        field.setText(mrkModNam);
        return false;
    }
    module.Name = name;
    RefreshModulNames(m);
    return true;
}

bool NameModuleByObject(ProjectModel& m, TPSModul& module, TExtInpEdt& field, const QString& mrkModNam,
                        const QString& objectName) {
    const QString name = MakeObjName(field.text());
    // An untouched object name ends here with true and leaves the module's own name alone. This
    // comparison is case-sensitive, unlike the duplicate test, so "lampe" after "Lampe" does
    // rename the module.
    if (name == objectName) return true;
    if (name.compare(mrkModNam, Qt::CaseInsensitive) != 0 && NameTakenByAnother(m, module, name)) {
        m.prompts().showMessage(MessageKind::Information,
                                u"Der neue Modulname existiert schon und kann daher nicht verwendet werden."_s);
        field.setText(mrkModNam);
        field.setFocus();
        return false;
    }
    module.Name = name;
    RefreshModulNames(m);
    return true;
}

void StoreObjectTexts(ProjectModel& m, TPSObj& obj, const QString& nameField, const QString& description,
                      const QStringList& note, const QString& mrkObjNam) {
    // The entry is looked up by object, with one more try after a refresh of the list. If it is
    // still missing, the object's texts are stored all the same and only the list text at the end
    // is skipped.
    int index = m.ObjList.indexOfObject(&obj);
    if (index < 0) {
        RefreshObjListNames(m);
        index = m.ObjList.indexOfObject(&obj);
    }
    obj.ObjNam = MakeObjName(nameField);
    obj.ObjDescr = description;
    obj.Note.clear();
    for (const QString& line : note)
        obj.Note.add(line);
    // References are touched only when the name differs from mrkObjNam. A blank name restores
    // mrkObjNam instead, so they keep pointing to a name that exists.
    if (obj.ObjNam != mrkObjNam) {
        if (!DelTrailingBlanks(obj.ObjNam).isEmpty()) {
            QString newName = obj.ObjNam;
            RenameObjRefs(m, mrkObjNam, newName);
        } else {
            obj.ObjNam = mrkObjNam;
        }
    }
    // Comes last because ObjNam may just have been set back; earlier, the list could receive the
    // refused blank name.
    if (index >= 0) m.ObjList.setText(index, obj.ObjNam);
}

void StoreChannelTexts(ProjectModel& m, TDevice& dev, TPSObj& obj, const QString& nameField,
                       const QString& description, const QString& noteText, const QString& mrkObjNam) {
    // Splitting an empty string yields one empty line, not none, hence the explicit empty list.
    StoreObjectTexts(m, obj, nameField, description, noteText.isEmpty() ? QStringList() : noteText.split(u'\n'),
                     mrkObjNam);
    if (noteText.isEmpty()) obj.Note.clear();
    // Copied from the object and not from the field, so the device gets the name that was finally
    // kept.
    dev.DevNam = obj.ObjNam;
    dev.DevBez = obj.ObjDescr;
}

QString NameFieldStatus(int state) {
    switch (state) {
    case 1:
        return u"Objektnamen können aus Buchstaben (ohne landesspezifische Sonderzeichen), Zahlen und Leerzeichen bestehen"_s;
    case 2:
        return u"maxinmale Anzahl Zeichen erreicht"_s;
    default:
        return QString();
    }
}

void ShowNameFieldErrors(TExtInpEdt& field, QLabel& status) {
    // The label is the connection's context object, so Qt drops the connection when the label is
    // destroyed and the captured pointer is not used afterwards.
    QObject::connect(&field, &TExtInpEdt::inputError, &status,
                     [label = &status](short, int state) { label->setText(NameFieldStatus(state)); });
}

} // namespace channeltexts

} // namespace quintor
