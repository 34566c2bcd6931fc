// What the runners of the job thread share.
#pragma once

#include "engine/net/NetWait.h"

// Set when the job thread is asked to end: cuts the waits of a running job short.
extern net::TCancelFlag JobCancel;
