// Registration with the device centrals and the interface processes, and the
// other calls the start-up, the main loop and the execution thread make to
// interfaces and modules. The calls themselves are the engine's services
// (EngineServices.h); no engine lock is held while they go out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/EngineServices.h"

// Copies of the interfaces in table order (empty slots skipped).
std::vector<TInterfaceInfo> SnapshotInterfaces();

// Start-up and restart: "init" to the default central on its three ports, or
// to every interface of type 10 (2000 followed by "rcvccudata", 2001, 2010);
// every interface is marked (state 1). Nothing with NoCentralRegistration or
// NoHardware. Returns at once: each port is kept by a thread of its own (the
// registration keeper's), which resolves the names of the callback peers once,
// sends "init", registers the port again after a failure (after "init retry",
// doubling up to "longest init retry"; at most "init retry while away" for a
// central registered before, and at once when a call to it is answered), and
// looks at it every "look period" and when the central closes the kept
// connection (the rows of common/Limits.h): a lost registration (a restart, a dropped one) is made again at
// once, one the central cannot show is renewed every few minutes. A silent
// port holds up no other.
void RegisterInterfaces();
// A call to a central at target ("address:port", the port unmapped) was
// answered: a port of that central waiting to register again sends its
// "init" at once. Any thread; cheap when no port waits.
void NoteCentralAnswered(const std::string& target);
// The keeper forgets its ports (the end of execution); JoinRegistrationKeeper
// besides waits for its thread to end (the end of the program).
void StopKeepingRegistrations();
void JoinRegistrationKeeper();
// End of execution: the keeper stops; "init" with an empty id on every port
// that may have taken one,
// all sent at once and their answers awaited (each call bounds its own wait);
// interfaces of type below 50 go back to state 0.
void UnregisterInterfaces();
// Main loop, after "interfacestart": registers the interfaces in state 0 again.
void ReRegisterInterfaces();
// Main loop, after "getinterfaces": "setinterface" for every interface of the
// requested kind and type, sent on the device-call thread; the request is
// cleared once they are out.
void AnswerInterfaceListRequest();
// "command" to every EnOcean gateway (kind 14000).
void SendGatewayCommands(const std::string& command);
// "controlinfo" ["ULMOACTIVE", value] to every module of id 1001.
void SendUlmoActive(int value);
