// The processor's audio callback at 48 kHz in 512-sample stereo blocks, every band
// compressing, in each split mode, and in Linear Phase while a crossover glides back
// and forth (the filters are redesigned at every block of the glide).
//
// Counter "temps_reel": seconds of audio processed per second of CPU.

#include "Bancs.h"
#include "Musique.h"

#include "processor/PluginProcessor.h"

namespace
{
using bancs::frequence;
using bancs::bloc;

void traiter (benchmark::State& etat, int phase, bool glissement)
{
    MultibandeProcessor p;
    bancs::regler (p, multibande::ids::PHASE, (float) phase);
    bancs::comprimerTout (p);
    p.prepareToPlay (frequence, bloc);

    const auto& s = bancs::musique();
    const int blocs = (int) s[0].size() / bloc;
    juce::AudioBuffer<float> tampon (2, bloc);
    juce::MidiBuffer midi;
    int64_t i = 0;
    for (auto _ : etat)
    {
        // Every half second the middle crossover jumps an octave and glides there.
        if (glissement && i % 47 == 0)
            bancs::regler (p, multibande::ids::COUPES[1], (i / 47) % 2 == 0 ? 1600.0f : 800.0f);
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
