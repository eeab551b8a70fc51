#pragma once
// FFTW's planner is not safe to call from several threads at once, while executing a
// plan is: every plan the engine makes or destroys, in any of its files, holds this one
// lock, so that runs on several threads at once (the command line's -j) never plan
// side by side. FftwPlan is a double-precision plan that destroys itself under the
// lock; MakeFftwPlan makes one under it, and a plan FFTW cannot make (it finds no
// memory) is EngineError "Out of memory".
#include "engine/engine_error.h"

#include <fftw3.h>

#include <memory>
#include <mutex>
#include <type_traits>

namespace tess {

inline std::mutex& FftwPlannerLock()
{
    static std::mutex lock;
    return lock;
}

struct FftwPlanFree {
    void operator()(fftw_plan plan) const
    {
        const std::lock_guard lock(FftwPlannerLock());
        fftw_destroy_plan(plan);
    }
};
using FftwPlan = std::unique_ptr<std::remove_pointer_t<fftw_plan>, FftwPlanFree>;

template <class Make>
FftwPlan MakeFftwPlan(Make make)
{
    const std::lock_guard lock(FftwPlannerLock());
    FftwPlan plan(make());
    if (!plan)
        throw EngineError::outOfMemory();
    return plan;
}

} // namespace tess
