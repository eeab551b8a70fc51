#pragma once
// FFTW's planner is not safe to call from several threads at once, while executing a
// plan is: every plan the engine makes or destroys, in any of its files, holds this one
// lock, so that runs on several threads at once (the command line's -j) never plan
// side by side.
#include <mutex>

namespace tess {

inline std::mutex& FftwPlannerLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace tess
