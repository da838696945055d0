// The detector's 4x true-peak interpolation table and the detection set-up of the bands.

#include "engine/Detecteur.inl"

#include <algorithm>
#include <cmath>

namespace multibande
{
namespace
{
    // The longest hold, in seconds: it also sizes the window.
    constexpr double MAINTIEN_MAX = 0.035;

    // Kaiser-windowed sinc, beta 4, 16 taps per phase; each row normalised to unity gain.
    struct Table
    {
        float lignes[3][16];
        Quatre colonnes[16]; // tap k of the three rows side by side, for the three sums at once
        Quatre diffusee[3][16]; // each tap in all four lanes

        Table()
        {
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
                    const double sinc = std::abs (t) < 1e-12 ? 1.0 : std::sin (PI * t) / (PI * t);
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

double dureeMaintien (int bande, double coupeBasse) noexcept
{
    if (bande == 0)
        return 0.03333333333333333;
    return std::min (std::max (1.0 / std::max (1.0, coupeBasse), 0.001), MAINTIEN_MAX);
}

int maintien (int bande, double coupeBasse, double fs) noexcept
{
    return (int) std::max (1L, std::lround (dureeMaintien (bande, coupeBasse) * fs));
}

int capaciteFenetre (double fs) noexcept
{
    return std::max (1, (int) std::lround (MAINTIEN_MAX * fs)) + 2;
}

void reglerDetection (const double (&coupes)[3], double fs, int (&maintiens)[4], bool (&creteVraie)[4]) noexcept
{
    for (int b = 0; b < 3; ++b)
        creteVraie[b] = coupes[b] > fs / 16.0;
    creteVraie[3] = true;
    maintiens[0] = maintien (0, 0.0, fs);
    for (int b = 1; b < 4; ++b)
        maintiens[b] = maintien (b, coupes[b - 1], fs);
}
} // namespace multibande
