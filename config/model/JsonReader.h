// Values pulled out of a JSON text by a key path ("hdwmodule;descr") without
// parsing it into a tree. Keys of the path are matched in order, each anywhere
// after the previous one; string values keep their quotes, nothing is unescaped,
// and an object value comes without its closing brace.
#pragma once

#include <QString>

namespace quintor {

// The text for a string that is not closed.
inline const QString kJsonStructureError = QStringLiteral("*Error in JSON-Structure");

// Quoted keys; nesting of braces, brackets and strings ends a value.
QString GetJSONValue(const QString& json, const QString& path);
// Unquoted keys (letters and digits), blanks before ':' allowed; braces and brackets.
QString GetJSONValueNQ(const QString& json, const QString& path);
// Quoted keys; only braces nest; empty for a string that is not closed.
QString GetJSONPathValue(const QString& json, const QString& path);
// The n-th element (from 1) of an array text; the last one for n of 0 or less.
QString GetJSONArrayItem(const QString& array, int n);

} // namespace quintor
