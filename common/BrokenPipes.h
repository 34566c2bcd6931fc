// Writes to a socket whose peer has gone must fail with EPIPE, not end the program.
#pragma once

// Ignores SIGPIPE once for the whole process, unless the program installed a
// handler of its own.
void IgnoreBrokenPipes();
