#pragma once

#include <benchmark/benchmark.h>

// Runs the registered benchmarks with the command line's options; the caller creates the Qt
// application object first.
inline int runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
