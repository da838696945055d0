// The crossover rule and the state-variable coefficients shared by the engine,
// the Auto analysis and the editor.

#include "engine/Arbre.h"
#include "engine/Reglages.h"

#include <algorithm>
#include <cmath>

namespace multibande
{
double plafondCoupes (double fs) noexcept
{
    return std::min (16000.0, fs > 0.0 ? PLAFOND_COUPE * fs : 21600.0);
}

namespace
{
double coupeOuDefaut (const double coupes[3], int i) noexcept
{
    return std::isnan (coupes[i]) ? (double) COUPES_DEFAUT[i] : coupes[i];
}
} // namespace

std::array<int, 3> ordreCoupes (const double coupes[3]) noexcept
{
    // An insertion sort: stable, and unlike std::stable_sort it never asks for a buffer.
    std::array<int, 3> ordre { 0, 1, 2 };
    for (size_t i = 1; i < 3; ++i)
        for (size_t j = i; j > 0 && coupeOuDefaut (coupes, ordre[j]) < coupeOuDefaut (coupes, ordre[j - 1]); --j)
            std::swap (ordre[j], ordre[j - 1]);
    return ordre;
}

std::array<int, 3> ordreCoupes (const float coupes[3]) noexcept
{
    const double c[3] = { coupes[0], coupes[1], coupes[2] };
    return ordreCoupes (c);
}

std::array<double, 3> bornerCoupes (const double coupes[3], double fs) noexcept
{
    // Clamping keeps the order, so sorting the raw values sorts the clamped ones.
    const auto ordre = ordreCoupes (coupes);
    const double haut = plafondCoupes (fs);   // 16000 Hz at most
    double c[3];
    for (size_t k = 0; k < 3; ++k)
        c[k] = std::min (haut, std::max (30.0, coupeOuDefaut (coupes, ordre[k])));

    c[1] = std::max (c[1], 1.5 * c[0]);
    c[2] = std::max (c[2], 1.5 * c[1]);
    c[2] = std::min (c[2], haut);
    c[1] = std::min (c[1], c[2] / 1.5);
    c[0] = std::min (c[0], c[1] / 1.5);
    return { c[0], c[1], c[2] };
}

std::array<double, 3> bornerCoupes (const float coupes[3], double fs) noexcept
{
    const double c[3] = { coupes[0], coupes[1], coupes[2] };
    return bornerCoupes (c, fs);
}

std::array<double, 2> limitesCoupe (int k, const std::array<double, 3>& coupes, double fs) noexcept
{
    const double bas = k == 0 ? 30.0 : 1.5 * coupes[(size_t) k - 1];
    double plafond = k == 2 ? plafondCoupes (fs) : coupes[(size_t) k + 1] / 1.5;
    if (plafond < bas)
        plafond = bas;
    return { bas, plafond };
}

void arbre::coefficients (double fc, double fs, double (&a)[3]) noexcept
{
    const double g = std::tan (PI * fc / fs);
    a[0] = 1.0 / (g * (g + K) + 1.0);
    a[1] = g * a[0];
    a[2] = g * a[1];
}
} // namespace multibande
