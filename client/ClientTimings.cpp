#include "client/ClientTimings.h"

ClientTimings& Timings() {
    static ClientTimings timings;
    return timings;
}
