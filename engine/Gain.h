#pragma once

/** The band gain computer: the 6 dB soft knee, the smoothing of the reduction, the
    time coefficients and the band gain with bypass, mix, solo and delta. The engine's
    sample loop is built on these; the Auto analysis uses the knee (`genou`), the smoothing
    (`lisserReduction`) and the time coefficients (`coefficientTemps`), so that its
    reduction is the engine's. T is double, or arbre::Paire for two bands lane by lane.

    Fil : audio, Auto (calcul), préparation
    Temps réel : aucune allocation, aucun verrou
*/

#include "engine/Constantes.h"
#include "engine/Simd.h"

#include <cmath>

namespace multibande
{
/** Per-sample smoothing coefficient of a time of `ms` milliseconds (1 when not above 0). */
double coefficientTemps (double ms, double fs) noexcept;

/** Lower edge of the knee centred on `seuilDb`, as a linear level. */
inline double seuilGenou (double seuilDb) noexcept
{
    return std::exp ((seuilDb - 3.0) * NEPER_PAR_DB);
}

/** Target gain reduction in dB of the 6 dB soft knee for a level `x` dB above the
    threshold, with slope `pente` (1 − 1/ratio). */
template <typename T>
inline T genou (T x, T pente) noexcept
{
    const T dessus = pente * x;
    const T dans = pente * ((x + 3.0) * (x + 3.0)) / 12.0;
    return 2.0 * x <= -6.0 ? T {} : 2.0 * x >= 6.0 ? dessus : dans;
}

/** The knee for a held level given by its logarithm `lnM`, threshold `seuilDb`. */
template <typename T>
inline T reductionGenouDe (T lnM, T seuilDb, T pente) noexcept
{
    return genou (lnM * DB_PAR_NEPER - seuilDb, pente);
}

inline double reductionGenou (double lnM, double seuilDb, double pente) noexcept
{
    return reductionGenouDe (lnM, seuilDb, pente);
}

/** The knee for the held level `m` (linear). `seuilGenou` is the knee's lower edge: no
    logarithm is taken below it, nor with a slope of 0 or less. */
inline double reductionVisee (double m, double seuilGenou, double seuilDb, double pente) noexcept
{
    return m > seuilGenou && pente > 0.0 ? reductionGenou (std::log (m), seuilDb, pente) : 0.0;
}

/** One step of the smoothed reduction `r` toward the target `o`: attack coefficient
    while rising, release while falling; snaps to the target within 1e-6 dB. */
template <typename T>
inline T lisserReductionDe (T r, T o, T attaque, T relache) noexcept
{
    r = r + (o - r) * (o > r ? attaque : relache);
    return absolu (o - r) < 1e-6 ? o : r;
}

inline double lisserReduction (double r, double o, double attaque, double relache) noexcept
{
    return lisserReductionDe (r, o, attaque, relache);
}

/** Band gain without delta from u = 10^((G − r)/20) − 1, bypass `beta`, mix `mu` and solo `sigma`. */
template <typename T>
inline T gainSansDelta (T u, T beta, T mu, T sigma) noexcept
{
    const T humide = u * (1.0 - beta) + 1.0;
    return ((humide - 1.0) * mu + 1.0) * sigma;
}

/** The delta term: `g` moved by `delta` toward the part d = 1 − 10^(−r/20) that the compression removes. */
template <typename T>
inline T gainDelta (T g, T d, T beta, T mu, T sigma, T delta) noexcept
{
    return g + delta * ((1.0 - beta) * sigma * mu * d - g);
}
} // namespace multibande
