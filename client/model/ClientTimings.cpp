/*
 * Hands its callers one shared, changeable timings object, built on first use.
 */
#include "client/model/ClientTimings.h"

namespace lumara {

ClientTimings& Timings() {
    static ClientTimings timings;
    return timings;
}

} // namespace lumara
