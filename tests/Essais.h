#pragma once

/** Helpers shared by the test suites: setting a parameter as a host would, noise
    signals, and the reference split of a signal by the crossover tree.

    Fil : tests
    Temps réel : non
*/

#include "engine/Arbre.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace essais
{
/** Sets parameter `id` of `p` to the raw value `valeur` (in its own unit), as a host would. */
inline void regler (MultibandeProcessor& p, const juce::String& id, float valeur)
{
    auto* parametre = p.parametres.getParameter (id);
    if (parametre == nullptr)
    {
        ADD_FAILURE() << "no parameter " << id;
        return;
    }
    parametre->setValueNotifyingHost (parametre->convertTo0to1 (valeur));
}

enum class Loi
{
    normale,  // standard deviation `niveau`
    uniforme  // uniform in [−niveau, niveau]
};

/** `canaux` channels of `n` noise samples drawn channel after channel from seed `graine`. */
inline std::vector<std::vector<float>> bruit (int canaux, int n, unsigned graine, float niveau, Loi loi = Loi::normale)
{
    std::mt19937 alea (graine);
    std::normal_distribution<float> normale (0.0f, niveau);
    std::uniform_real_distribution<float> uniforme (-niveau, niveau);
    std::vector<std::vector<float>> s ((size_t) canaux, std::vector<float> ((size_t) n));
    for (auto& voie : s)
        for (auto& x : voie)
            x = loi == Loi::normale ? normale (alea) : uniforme (alea);
    return s;
}

/** Splits every channel of `signal` by the crossover tree with `coefs`, each from rest, and
    calls `f (canal, echantillon, bandes)` with the four band values of each sample, sample by
    sample and channel by channel. */
template <typename F>
void separerReference (const std::vector<std::vector<float>>& signal, const double (&coefs)[3][3], F&& f)
{
    struct Etats
    {
        double e[11][2] {};
    };
    std::vector<Etats> etats (signal.size());
    for (size_t i = 0; i < signal[0].size(); ++i)
        for (size_t ch = 0; ch < signal.size(); ++ch)
        {
            double bandes[4];
            multibande::arbre::separer (signal[ch][i], etats[ch].e, coefs, bandes);
            f ((int) ch, i, bandes);
        }
}
} // namespace essais
