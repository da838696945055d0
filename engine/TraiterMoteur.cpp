// The engine's block driver: chunks of at most 1024 samples, the settings update at
// each chunk start, the sample loop, then the chunk's meters merged into the published
// values and its output copied into the scope ring.

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Raises `valeur` to `v` (a NaN never replaces). */
void monter (std::atomic<float>& valeur, float v) noexcept
{
    float actuelle = valeur.load();
    while (v > actuelle && ! valeur.compare_exchange_weak (actuelle, v))
    {
    }
}

/** Adds `v` to `valeur`; a sum that is not finite is dropped. */
void ajouter (std::atomic<double>& valeur, double v) noexcept
{
    if (! std::isfinite (v))
        return;
    double actuelle = valeur.load();
    while (! valeur.compare_exchange_weak (actuelle, actuelle + v))
    {
    }
}
} // namespace

void MultibandeProcessor::traiterMoteur (juce::AudioBuffer<float>& tampon, int canaux,
                                         const multibande::Reglages& r) noexcept
{
    auto& m = moteur;
    const int n = tampon.getNumSamples();
    int index = positionAnneau.load (std::memory_order_relaxed);

    const int disponibles = tampon.getNumChannels();
    float* const* canal = disponibles > 0 ? tampon.getArrayOfWritePointers() : nullptr;
    const bool stereo = canaux >= 2 && disponibles >= 2;
    const bool traitable = m.pret && canaux >= 1 && disponibles >= 1 && (canaux < 2 || stereo);

    for (int o = 0; o < n; o += 1024)
    {
        const int c = std::min (n - o, 1024);
        float* morceau[2] = { canal != nullptr ? canal[0] + o : nullptr, stereo ? canal[1] + o : nullptr };

        // Cleared for every chunk, processed or not: a chunk left untouched meters zeros.
        for (int b = 0; b < 4; ++b)
        {
            m.reductionBloc[b] = 0.0f;
            m.sommeReductionBloc[b] = 0.0;
            m.niveauBloc[b] = 0.0f;
        }

        if (traitable)
        {
            if (m.mettreAJour (r))
            {
                // First chunk after preparation: the asked path at once, without a crossfade.
                m.chemin = m.cheminVoulu;
                m.fondu = m.chemin == 1 ? 1.0 : 0.0;
                if (m.chemin == 1)
                {
                    double f[3];
                    m.coupesAConcevoir (f);
                    m.concevoir (m.jeu, f);
                    m.concu = true;
                }
            }
            // Back to Zero Latency at a chunk start; toward Linear Phase at its next block boundary.
            if (m.cheminVoulu == 0 && m.chemin == 1)
            {
                m.chemin = 0;
                m.semer (1, 0);
            }

            if (stereo)
                m.boucle<2> (morceau, c, morceau);
            else
                m.boucle<1> (morceau, c, morceau);
        }

        for (int b = 0; b < 4; ++b)
        {
            ajouter (sommeReduction[b], m.sommeReductionBloc[b]);
            monter (reductionCrete[b], m.reductionBloc[b]);
            monter (niveauCrete[b], m.niveauBloc[b]);
            monter (reductionAffichage[b], m.reductionBloc[b]);
            monter (niveauAffichage[b], m.niveauBloc[b]);
        }

        for (int k = 0; k < c; ++k)
        {
            float v = 0.0f;
            if (stereo)
                v = (morceau[0][k] + morceau[1][k]) * 0.5f;
            else if (morceau[0] != nullptr)
                v = morceau[0][k];
            anneauSortie[index & (TAILLE_ANNEAU - 1)].store (std::isfinite (v) ? v : 0.0f, std::memory_order_relaxed);
            index = (index + 1) & ((1 << 30) - 1);
        }
    }

    positionAnneau.store (index, std::memory_order_release);
    echantillons.fetch_add (n);
}
