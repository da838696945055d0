// The 4x true-peak interpolation table of the band level detector.

#include "engine/MoteurMultibande.h"

#include <algorithm>
#include <cmath>

namespace multibande
{
namespace
{
    // Kaiser-windowed sinc, beta 4, 16 taps per phase; each row normalised to unity gain.
    struct Table
    {
        float lignes[3][16];
        Quatre colonnes[16]; // tap k of the three rows side by side, for the three sums at once
        Quatre diffusee[3][16]; // each tap in all four lanes

        Table()
        {
            constexpr double pi = 3.14159265358979323846;
            constexpr double i0De4 = 11.30192195213633;
            auto i0 = [] (double z)
            {
                double somme = 0.0, terme = 1.0; // (z/2)^m / m!
                for (int m = 0; m < 40; ++m)
                {
                    if (m > 0)
                        terme *= (z / 2.0) / m;
                    somme += terme * terme;
                }
                return somme;
            };

            for (int r = 0; r < 3; ++r)
            {
                double taps[16];
                double somme = 0.0;
                for (int k = 0; k < 16; ++k)
                {
                    const double t = (k - 7) - (r + 1) / 4.0;
                    const double sinc = std::abs (t) < 1e-12 ? 1.0 : std::sin (pi * t) / (pi * t);
                    const double u = t / 8.0;
                    const double fenetre = std::abs (u) >= 1.0 ? 0.0 : i0 (4.0 * std::sqrt (1.0 - u * u)) / i0De4;
                    taps[k] = sinc * fenetre;
                    somme += taps[k];
                }
                for (int k = 0; k < 16; ++k)
                    lignes[r][k] = (float) (taps[k] / somme);
            }
            for (int k = 0; k < 16; ++k)
                colonnes[k] = Quatre { lignes[0][k], lignes[1][k], lignes[2][k], 0.0f };
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 16; ++k)
                    diffusee[r][k] = Quatre { lignes[r][k], lignes[r][k], lignes[r][k], lignes[r][k] };
        }
    };

    const Table table;
} // namespace

const float (&INTERPOLATION)[3][16] = table.lignes;
const Quatre (&INTERPOLATION_COLONNES)[16] = table.colonnes;
const Quatre (&INTERPOLATION_DIFFUSEE)[3][16] = table.diffusee;
} // namespace multibande
