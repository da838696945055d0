// The processor's audio callback at 48 kHz in 512-sample stereo blocks, every band
// compressing, in each split mode, and in Linear Phase while a crossover glides back
// and forth (the filters are redesigned at every block of the glide).
//
// Counter "temps_reel": seconds of audio processed per second of CPU.

#include "Bancs.h"

#include "processor/PluginProcessor.h"

#include <array>
#include <cmath>
#include <random>

namespace
{
constexpr double frequence = 48000.0;
constexpr int bloc = 512;

/** Four seconds of stereo noise near −20 dBFS with a hit every 250 ms, a low thump
    and a bright click, so that every band is over its threshold. */
const std::array<std::vector<float>, 2>& source()
{
    static const auto signal = []
    {
        std::array<std::vector<float>, 2> s;
        std::mt19937 alea (1);
        std::uniform_real_distribution<float> u (-0.17f, 0.17f);
        const int n = (int) (4 * frequence);
        for (auto& c : s)
        {
            c.resize ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                const double t = (i % 12000) / frequence;
                const double coup = 0.6 * std::sin (2.0 * 3.14159265358979 * 55.0 * t) * std::exp (-t / 0.08)
                                    + 0.4 * u (alea) * std::exp (-t / 0.004);
                c[(size_t) i] = u (alea) + (float) coup;
            }
        }
        return s;
    }();
    return signal;
}

namespace ids = multibande::ids;

void regler (MultibandeProcessor& p, const juce::String& id, float valeur)
{
    auto* parametre = p.parametres.getParameter (id);
    parametre->setValueNotifyingHost (parametre->convertTo0to1 (valeur));
}

void traiter (benchmark::State& etat, int phase, bool glissement)
{
    MultibandeProcessor p;
    regler (p, ids::PHASE, (float) phase);
    for (int b = 1; b <= 4; ++b)
    {
        regler (p, ids::parBande (ids::SEUIL, b), -40.0f);
        regler (p, ids::parBande (ids::RATIO, b), 4.0f);
        regler (p, ids::parBande (ids::GAIN, b), 4.0f);
    }
    p.prepareToPlay (frequence, bloc);

    const auto& s = source();
    const int blocs = (int) s[0].size() / bloc;
    juce::AudioBuffer<float> tampon (2, bloc);
    juce::MidiBuffer midi;
    int64_t i = 0;
    for (auto _ : etat)
    {
        // Every half second the middle crossover jumps an octave and glides there.
        if (glissement && i % 47 == 0)
            regler (p, ids::COUPES[1], (i / 47) % 2 == 0 ? 1600.0f : 800.0f);
        const int k = (int) (i % blocs);
        for (int ch = 0; ch < 2; ++ch)
            tampon.copyFrom (ch, 0, s[ch].data() + k * bloc, bloc);
        p.processBlock (tampon, midi);
        benchmark::DoNotOptimize (tampon.getReadPointer (0));
        ++i;
    }
    etat.counters["temps_reel"] = benchmark::Counter ((double) etat.iterations() * bloc / frequence,
                                                       benchmark::Counter::kIsRate);
}

const bancs::Inscrire zeroLatence { "Moteur/ZeroLatence", [] (benchmark::State& e) { traiter (e, 0, false); } };
const bancs::Inscrire phaseLineaire { "Moteur/PhaseLineaire", [] (benchmark::State& e) { traiter (e, 1, false); } };
const bancs::Inscrire glissement { "Moteur/PhaseLineaireGlissement", [] (benchmark::State& e) { traiter (e, 1, true); } };
} // namespace
