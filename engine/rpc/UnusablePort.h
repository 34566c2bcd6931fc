#pragma once
// The RPC server that cannot listen on its port ends the engine: the reason
// on standard error and in the system log, and an exit value that says it.

// Called on the server thread when its port could not be bound or listened
// on: looks the reason up again (the port in use by another program, or the
// error the system gives), writes it and asks the engine to end with
// EnginePortTakenResult or EngineCannotListenResult.
void EndForUnusablePort(int port);
