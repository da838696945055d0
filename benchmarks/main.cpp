// Benchmark entry point: the JUCE message manager exists before any processor is made,
// as inside a host. `--iterations=N` runs every selected case exactly N times.

#include "Bancs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>

int main (int argc, char** argv)
{
    // With no application object JUCE installs its tolerant X error handler, so that the
    // benchmarks that open a window run under Xvfb (whose missing atoms would otherwise abort).
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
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
        else if (cas.iterations > 0)
            b->Iterations (cas.iterations)->UseRealTime();
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
