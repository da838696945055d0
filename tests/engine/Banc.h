#pragma once

/** Test bench for the engine: a processor whose engine is driven directly through
    `traiterMoteur`, with helpers to build settings and run whole signals.

    Fil : tests
    Temps réel : non
*/

#include "processor/PluginProcessor.h"

#include <vector>

namespace banc
{
/** Every band neutral (ratio 1, gain 0 dB): the all-dry switch glides to 1. */
inline multibande::Reglages neutres (int phase = 0)
{
    multibande::Reglages r;
    for (auto& b : r.bandes)
    {
        b.ratio = 1.0f;
        b.gain = 0.0f;
    }
    r.phase = phase;
    return r;
}

/** Every band compressing hard. */
inline multibande::Reglages compression (int phase = 0)
{
    multibande::Reglages r;
    for (auto& b : r.bandes)
    {
        b.seuil = -40.0f;
        b.ratio = 8.0f;
        b.gain = 6.0f;
    }
    r.phase = phase;
    return r;
}

/** Every band at ratio 2 and threshold 0 dB: below −3 dBFS no band is reduced and none
    is quiet, so every band gain is exactly 1 and the output is the plain sum of the bands. */
inline multibande::Reglages sansReduction (int phase = 0)
{
    auto r = neutres (phase);
    for (auto& b : r.bandes)
        b.ratio = 2.0f; // the threshold stays at its default, 0 dB
    return r;
}

/** Runs `signal` (one vector per channel) through `p.traiterMoteur` in blocks of `bloc`. */
inline void traiter (MultibandeProcessor& p, std::vector<std::vector<float>>& signal,
                     const multibande::Reglages& r, int bloc)
{
    const int canaux = (int) signal.size();
    const int n = (int) signal[0].size();
    for (int o = 0; o < n; o += bloc)
    {
        const int c = std::min (bloc, n - o);
        float* voies[2] = { signal[0].data() + o, canaux > 1 ? signal.back().data() + o : nullptr };
        juce::AudioBuffer<float> tampon (voies, canaux, c);
        p.traiterMoteur (tampon, canaux, r);
    }
}
} // namespace banc
