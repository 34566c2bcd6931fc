#pragma once
// The reads after a new registration at a central port, behind the port's
// held value calls, so a value set while the central was away wins over the
// value it comes back with.

// The service ReadPortDatapoints (EngineServices.h), on the device-call
// thread: the held value calls go out first; then the port's polled
// datapoints are read, one device at a time, each read posted behind what
// waits for the thread by then (value calls made meanwhile go out between
// the reads), except those whose held call is still not answered, which are
// read once it is (or was given up).
void ReadPortAfterRegistration(int interfaceIndex, int port);
