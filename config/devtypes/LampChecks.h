// What the hardware window's connection test and the lamp import check of a lamp
// gateway's entry before they ask it, and what they say when it does not answer
// (QtCore only).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quintor {

// The faults of a Hue bridge's entry, in the order they are shown: an address
// shorter than 7 characters, a key shorter than 32 (an empty one is only
// missing), and a key that HueKeyUsable refuses. Only the last ends the exchange
// before it starts (HueTestRequest is then empty); after the others it still goes.
QStringList HueEntryFaults(const QString& address, const QString& key);
// The fault of a Lightify gateway's entry: an address shorter than 7 characters
// (the exchange still goes).
QStringList LightifyEntryFaults(const QString& address);

// No connection to the Hue bridge came about.
QString HueBridgeNotFoundText();
// The bridge name at address took the connection but gave no answer (or went before it).
QString HueNoReplyText(const QString& name, const QString& address);
// No connection to the Lightify gateway came about.
QString LightifyNotReachedText();

// The Lightify probe: length 7 (little-endian), then 01 13 01 02 03 04 01.
QByteArray LightifyProbe();

} // namespace quintor
