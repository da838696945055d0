#pragma once

/** The detector's per-sample step, inline for the engine's and the analysis' sample loops. */

#include "engine/Constantes.h"
#include "engine/Detecteur.h"
#include "engine/Simd.h"

#include <algorithm>
#include <cmath>

namespace multibande
{
/** The same taps by column: tap k of rows 0, 1, 2 (and a 0), for the three sums at once. */
extern const Quatre (&INTERPOLATION_COLONNES)[16];

/** Each tap in all four lanes, for the sums of four consecutive samples at once. */
extern const Quatre (&INTERPOLATION_DIFFUSEE)[3][16];

inline float Detecteur::niveau (double const* valeur, int canaux, int ecart, bool creteVraie) noexcept
{
    position = (position + 1) & 15;
    for (int ch = 0; ch < canaux; ++ch)
        anneau[ch][position] = anneau[ch][position + 16] = garderEntree ((float) valeur[ch * ecart]);

    float plusHaut = 0.0f;
    for (int ch = 0; ch < canaux; ++ch)
    {
        float const* x = anneau[ch] + position + 1; // oldest to newest
        plusHaut = std::max (plusHaut, std::abs (x[7]));
        if (creteVraie)
        {
            // Each lane sums its own row from the oldest tap up, in single precision.
            Quatre p = { 0.0f, 0.0f, 0.0f, 0.0f };
            for (int k = 0; k < 16; ++k)
                p += INTERPOLATION_COLONNES[k] * Quatre { x[k], x[k], x[k], x[k] };
            plusHaut = std::max ({ plusHaut, std::abs (p[0]), std::abs (p[1]), std::abs (p[2]) });
        }
    }
    return plusHaut;
}
} // namespace multibande
