// The crossover rule and the state-variable coefficients shared by the engine,
// the Auto analysis and the editor.

#include "engine/MoteurMultibande.h"

#include <algorithm>
#include <cmath>

namespace multibande
{
std::array<double, 3> bornerCoupes (const double coupes[3], double fs) noexcept
{
    double c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::isnan (coupes[i]) ? (double) COUPES_DEFAUT[i] : std::clamp (coupes[i], 30.0, 16000.0);
    std::sort (c, c + 3);

    const double haut = std::min (16000.0, fs > 0.0 ? 0.45 * fs : 21600.0);
    for (auto& f : c)
        f = std::min (haut, std::max (30.0, f));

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

void arbre::coefficients (double fc, double fs, double (&a)[3]) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    const double g = std::tan (pi * fc / fs);
    a[0] = 1.0 / (g * (g + K) + 1.0);
    a[1] = g * a[0];
    a[2] = g * a[1];
}
} // namespace multibande
