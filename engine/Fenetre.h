#pragma once

/** The sliding-window maximum of a band's detector level: the held level, the largest
    level of the last `maintien` samples, kept as a queue of decreasing candidates.

    The per-sample steps are inline in engine/Fenetre.inl, for the sample loops.

    Fil : audio (pousser), Auto (calcul) ; dimensionner sur le fil qui prépare
    Temps réel : pousser et ajouter n'allouent rien ; dimensionner alloue
*/

#include <vector>

namespace multibande
{
struct Fenetre
{
    std::vector<float> valeurs;      // candidate maxima, a circular queue
    std::vector<long long> instants; // the sample stamp of each candidate
    int debut = 0;                   // slot of the oldest candidate
    int nombre = 0;                  // candidates held
    int capacite = 1;                // slots of both vectors

    /** Sizes both vectors to `slots` and empties the window. Allocates: preparation only. */
    void dimensionner (int slots);
    void vider() noexcept { debut = nombre = 0; }
    /** Adds `v` stamped `instant` and returns the maximum of the last `maintien` samples. */
    inline float pousser (float v, long long instant, int maintien) noexcept;

    /** The queue's position, kept in locals over a run of calls to `ajouter`. */
    struct Tete
    {
        int debut, nombre;
    };
    /** `pousser` with the position in `t` (taken from and given back to this window by the caller). */
    inline float ajouter (Tete& t, float v, long long instant, int maintien) noexcept;
    /** `ajouter` without SSE2, on every platform: what `ajouter` computes, one candidate at a time. */
    inline float ajouterScalaire (Tete& t, float v, long long instant, int maintien) noexcept;

private:
    template <bool sse>
    inline float ajouterDe (Tete& t, float v, long long instant, int maintien) noexcept;
};
} // namespace multibande
