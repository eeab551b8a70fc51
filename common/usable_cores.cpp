#include "common/usable_cores.h"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace tess {

int UsableCores()
{
#ifdef __linux__
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0)
        return std::max(CPU_COUNT(&mask), 1);
#endif
    return std::max(int(std::thread::hardware_concurrency()), 1);
}

int ThreadsFor(int requested)
{
    return requested > 0 ? requested : UsableCores();
}

} // namespace tess
