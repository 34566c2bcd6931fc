/*
 * Defines the one cancel flag the job runners share, initially clear.
 */
#include "engine/core/jobs/JobRun.h"

net::TCancelFlag JobCancel{false};
