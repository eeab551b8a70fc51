#pragma once
// UsableCores: how many processors this process may run its threads on, at least 1.
// On Linux it is the size of the CPU affinity mask (taskset, cgroup cpusets), which
// std::thread::hardware_concurrency and QThread::idealThreadCount do not read; elsewhere
// the processor count.
//
// ThreadsFor: the threads a piece of work may start, given `requested` (0: every usable
// core); always at least 1.

namespace tess {

int UsableCores();
int ThreadsFor(int requested);

} // namespace tess
