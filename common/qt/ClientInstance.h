// The visualisation client's single-instance channel: one running client per user
// and settings folder listens on a local socket of this name; a second start hands
// its request over there and ends. The configuration program looks up which
// client holds it (FindLocalSocketHolder in PortHolder.h).
#pragma once

#include <QString>

// "Lumara-1000-0123456789ab": the program's name, the user id and the start of the
// settings folder's SHA-1.
QString ClientInstanceName(const QString& program);
// The socket file of that channel (in the temporary folder, as QLocalServer makes it).
QString ClientInstanceSocket(const QString& program);
