// Raw resources built into the program (Qt's resource system, ":/<type>/<name>").
// Type and name are matched without regard to letter case.
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

class ResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The resource's bytes. Throws ResourceError when it is missing or empty.
QByteArray LoadResourceData(const QString& name, const QString& type);
// The resource's bytes as 8-bit text, unchanged (same errors).
QByteArray LoadResourceText(const QString& name, const QString& type);
