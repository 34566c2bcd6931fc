// Names and lookups shared by the import, the manual add and the editor dispatch.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace quintor {

// Makes name a valid object name unique among DevList and ObjList (any case):
// "Unbenannt" below two characters; ' ', ':' and '-' become '_'; characters above
// 255 become 'X'; "A" before a leading digit; then "002", "003", ... appended
// while the name is taken.
void UniqueObjName(const ProjectModel& m, QString& name);
// name, else name+"002", then the last three characters replaced by 003, 004 ...
// while taken(name) holds.
QString NumberedName(QString name, const std::function<bool(const QString&)>& taken);
// The catalogue entry of a type: exact (case-sensitive), else the type without a
// trailing dash and one or two characters.
std::optional<TModuleRec> FindModuleType(const ProjectModel& m, const QString& type);
// The next "CBS00000" address for modules of modId 1001 (one past the highest in
// use), "*OVERFLOW" beyond 99998; empty for any other modId.
QString NewCBSAddress(const ProjectModel& m, std::uint32_t modId);
// A new module of catalogue entry rec: its type modType, the entry's fields, on
// gateway, active, address type 1, not synchronised.
void SetModuleFromRecord(TPSModul& mod, const TModuleRec& rec, const QString& modType, const QString& gateway);

} // namespace quintor
