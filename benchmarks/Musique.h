#pragma once

/** What the benchmarks play: four seconds of stereo music-like noise at 48 kHz, and a
    processor set so that every band compresses it.

    Fil : banc d'essai
    Temps réel : non
*/

#include "processor/PluginProcessor.h"

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace bancs
{
constexpr double frequence = 48000.0;
constexpr int bloc = 512;

/** Four seconds of stereo noise near −20 dBFS with a hit every 250 ms, a low thump
    and a bright click, so that every band is over its threshold. */
inline const std::array<std::vector<float>, 2>& musique()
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

inline void regler (MultibandeProcessor& p, const juce::String& id, float valeur)
{
    auto* parametre = p.parametres.getParameter (id);
    parametre->setValueNotifyingHost (parametre->convertTo0to1 (valeur));
}

/** Every band well over its threshold, with make-up gain. */
inline void comprimerTout (MultibandeProcessor& p)
{
    namespace ids = multibande::ids;
    for (int b = 1; b <= 4; ++b)
    {
        regler (p, ids::parBande (ids::SEUIL, b), -40.0f);
        regler (p, ids::parBande (ids::RATIO, b), 4.0f);
        regler (p, ids::parBande (ids::GAIN, b), 4.0f);
    }
}

/** Plays the next `nombre` samples of the music through the processor, in blocks of at most
    `bloc`; or as many samples of silence when `muet`. */
inline void jouer (MultibandeProcessor& p, juce::AudioBuffer<float>& tampon, int64_t& position, int nombre,
                   bool muet = false)
{
    const auto& s = musique();
    const auto longueur = (int64_t) s[0].size();
    juce::MidiBuffer midi;
    while (nombre > 0)
    {
        const int k = (int) (position % longueur);
        const int n = std::min ({ nombre, bloc, (int) (longueur - k) });
        tampon.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
        {
            if (muet)
                tampon.clear (ch, 0, n);
            else
                tampon.copyFrom (ch, 0, s[(size_t) ch].data() + k, n);
        }
        p.processBlock (tampon, midi);
        position += n;
        nombre -= n;
    }
}
} // namespace bancs
