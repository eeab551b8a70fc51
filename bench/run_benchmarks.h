#pragma once
// The end of every benchmark program's main: run what was registered, with Google
// Benchmark's own command-line options (a filter, a format), refusing unknown ones.
#include <benchmark/benchmark.h>

inline int RunRegisteredBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
