// Defaults of the settings that must agree with each other on a fresh machine.
#pragma once

#include <QString>

namespace quintor {

// The place that coordinates typed by hand stand under; also the default
// coordinates', which are no place's of the list.
inline QString UserDefinedPlace() { return QStringLiteral("Benutzerdefiniert"); }

// The SMTP port of each encryption of the e-mail settings ("Keine"; "SSL": TLS from
// the first byte; "TLS": STARTTLS), and the default: SSL on its own port.
inline constexpr int kSmtpPorts[] = {25, 465, 587};
inline constexpr int kDefaultSslIdx = 1;
inline constexpr int kDefaultSmtpPort = kSmtpPorts[kDefaultSslIdx];

} // namespace quintor
