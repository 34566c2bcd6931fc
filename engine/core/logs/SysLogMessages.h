// The messages of the system log, as Windows-1252 texts (octal escapes for
// the umlauts). Each begins with its short code and " - " where it has one;
// the detail follows it in the line.
#pragma once

#include <string_view>

namespace LogMsg {

// Start, stop and run-time errors of the engine.
inline constexpr std::string_view StartInitialization = "Start Dravix Initialization"; // level 2
inline constexpr std::string_view StartExecution =
    "SLS - Start Ausf\374hrung"; // 2 at start-up, 1 in the thread
inline constexpr std::string_view StopExecution = "SLP - Stopp Ausf\374hrung"; // 1
inline constexpr std::string_view EndExecution = "SLE - Ende Ausf\374hrung";   // 1
inline constexpr std::string_view ExecQueueOverflow =
    "SE1 - \334berlauf der Ausf\374hrungswarteschlange";                                        // 1
inline constexpr std::string_view FreeError = "SE9 - Fehler bei Speicherfreigabe";              // 9, forced
inline constexpr std::string_view BadProgramPointer = "IPP - Ung\374ltger Programmzeiger bei "; // 1, forced

// Devices.
inline constexpr std::string_view CommunicationError = "CE1 - Kommunikationsfehler bei Objekt "; // 3 or 2
inline constexpr std::string_view HardwareReadFailed =
    "CE3 - Hardwareabfrage fehlgeschlagen bei Adresse ";                            // 1
inline constexpr std::string_view LowBattery = "LB - Batteriemeldung von Adresse "; // 2
inline constexpr std::string_view Sabotage = "SA1 - Sabotagemeldung bei Objekt ";   // 2

// Files and loading.
inline constexpr std::string_view NameSetForObject = "Name set for object with index "; // 1
inline constexpr std::string_view FewerDevicesThanAnnounced = "Fewer device blocks than announced: "; // 1
inline constexpr std::string_view DevicesNotCreated = "Device blocks beyond DEVCNT= not created: ";  // 1
inline constexpr std::string_view ErrorAssignLine = "Error Assign Line ";               // 9, forced
inline constexpr std::string_view ErrorReading = "Error reading ";                      // 9
inline constexpr std::string_view ErrorWritingFile = "Error writing file ";             // 1
inline constexpr std::string_view ErrorOpenValueFile =
    "Fehler beim \326ffnen der Datei mit LESEWERTEDATEI: "; // 1

// Jobs and clients.
inline constexpr std::string_view HostNotFound = "Error - Host not found ";                             // 1
inline constexpr std::string_view NoSocketSetCcuSysVar = "Error no socket for SETCCUSYSVAR in object "; // 1
inline constexpr std::string_view SendSetCcuSysVar = "Error sending request for SETCCUSYSVAR in object ";
inline constexpr std::string_view NoSocketGetCcuSysVar = "Error no socket for GETCCUSYSVAR in object ";
inline constexpr std::string_view SendGetCcuSysVar = "Error sending request for GETCCUSYSVAR in object ";
inline constexpr std::string_view AppDataError = "Error creating App-Data for object-index "; // 1
inline constexpr std::string_view SignonVisu = "Signon Visu";                                 // 3
inline constexpr std::string_view SignoffVisu = "Signoff Visu ";                              // 3
inline constexpr std::string_view ErrorReceivingCommand = "Error receiving command \n";       // 1

} // namespace LogMsg
