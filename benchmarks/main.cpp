// Benchmark entry point: the JUCE message manager exists before any processor is made,
// as inside a host. `--iterations=N` runs every selected case exactly N times.

#include "Bancs.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::IterationCount iterations = 0;
    int reste = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], "--iterations=", 13) == 0)
            iterations = std::atoll (argv[i] + 13);
        else
            argv[reste++] = argv[i];
    }
    argc = reste;

    for (auto& cas : bancs::liste())
    {
        auto* b = benchmark::RegisterBenchmark (cas.nom.c_str(), cas.corps);
        b->Unit (benchmark::kMicrosecond);
        if (iterations > 0)
            b->Iterations (iterations);
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
