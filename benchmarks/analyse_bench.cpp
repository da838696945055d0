// The Auto analysis of a full recording: 6 seconds of stereo at 48 kHz with something
// in every band and a louder stretch, so each band runs its whole threshold search.
//
// Counter "temps_reel": seconds of recording analysed per second of CPU.

#include "Bancs.h"

#include "autosetting/AnalyseAuto.h"
#include "autosetting/ResultatAuto.h"

#include <cmath>
#include <random>

namespace
{
constexpr double frequence = 48000.0;
constexpr double pi = 3.14159265358979323846;

const juce::AudioBuffer<float>& enregistrement()
{
    static const auto tampon = []
    {
        const int n = (int) (6 * frequence);
        juce::AudioBuffer<float> b (2, n);
        std::mt19937 alea (7);
        std::uniform_real_distribution<float> u (-0.05f, 0.05f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const double t = i / frequence;
                const double temps = std::fmod (t, 0.5);
                const double fort = t >= 3.0 && t < 3.5 ? 3.0 : 1.0;
                const double kick = 0.5 * std::exp (-temps / 0.08) * std::sin (2.0 * pi * 55.0 * temps);
                const double tons = 0.1 * std::sin (2.0 * pi * 330.0 * t) + 0.05 * std::sin (2.0 * pi * 2500.0 * t);
                b.setSample (ch, i, (float) (fort * (kick + tons) + u (alea)));
            }
        return b;
    }();
    return tampon;
}

const double coupes[3] = { 120.0, 800.0, 5000.0 };

const bancs::Inscrire analyse ("AnalyseAuto/6s_stereo_48k", [] (benchmark::State& etat)
{
    const auto& b = enregistrement();
    for (auto _ : etat)
    {
        auto a = multibande::analyserAuto (b, frequence, coupes);
        benchmark::DoNotOptimize (a);
    }
    etat.counters["temps_reel"] = benchmark::Counter (6.0 * (double) etat.iterations(), benchmark::Counter::kIsRate);
});

const bancs::Inscrire resultat ("AnalyseAuto/resultatDe", [] (benchmark::State& etat)
{
    const auto a = multibande::analyserAuto (enregistrement(), frequence, coupes);
    for (auto _ : etat)
    {
        auto r = multibande::resultatDe (a);
        benchmark::DoNotOptimize (r);
    }
});
} // namespace
