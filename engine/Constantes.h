#pragma once

/** Numbers the engine, the analysis and the editor share, named once.

    Fil : tous
    Temps réel : constantes seulement
*/

#include <algorithm>
#include <cmath>

namespace multibande
{
inline constexpr double PI = 3.14159265358979323846;
/** √2, the damping of the Butterworth sections. */
inline constexpr double RACINE2 = 1.4142135623730951;

/** 20/ln 10: dB per neper, so that dB = ln(x) · DB_PAR_NEPER. */
inline constexpr double DB_PAR_NEPER = 8.685889638065037;
/** ln 10/20: its inverse, so that x = exp(dB · NEPER_PAR_DB). */
inline constexpr double NEPER_PAR_DB = 0.11512925464970229;

/** Highest crossover the filters are built for, as a fraction of the sample rate. */
inline constexpr double PLAFOND_COUPE = 0.45;

/** Crossover `f` Hz held to that ceiling at sample rate `fs`. */
inline double plafonnerCoupe (double f, double fs) noexcept
{
    return std::min (f, PLAFOND_COUPE * fs);
}

/** Input samples beyond this magnitude (or not numbers) enter the engine and its detectors as 0. */
inline constexpr float GARDE_ENTREE = 1e6f;

/** Input guard: `x` when its magnitude is at most GARDE_ENTREE, else 0 (NaN included). */
inline float garderEntree (float x) noexcept
{
    return std::abs (x) <= GARDE_ENTREE ? x : 0.0f;
}
} // namespace multibande
