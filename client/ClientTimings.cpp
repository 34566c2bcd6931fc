/*
 * Hands out one shared, changeable timing record, created on first use.
 */
#include "client/ClientTimings.h"

namespace lumara {

ClientTimings& Timings() {
    static ClientTimings timings;
    return timings;
}

} // namespace lumara
