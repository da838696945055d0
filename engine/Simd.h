#pragma once

/** The vector types of the sample loops and their lane-by-lane helpers.

    Each lane computes exactly what a float or a double would, so a vector path gives
    the same bits as its scalar form. Helpers that use SSE2 keep a scalar form beside
    it, compiled on every platform, so that tests can hold one against the other.

    Fil : audio, Auto (calcul)
    Temps réel : aucune allocation, aucun verrou
*/

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace multibande
{
/** True where the SSE2 forms of the helpers are used. */
#if defined(__SSE2__)
inline constexpr bool AVEC_SSE2 = true;
#else
inline constexpr bool AVEC_SSE2 = false;
#endif

/** Four floats side by side. */
typedef float Quatre __attribute__ ((vector_size (16)));
/** The same, read from any float address. */
typedef float QuatreLibre __attribute__ ((vector_size (16), aligned (4), may_alias));

namespace arbre
{
    /** Two doubles side by side: two channels in the crossover tree, two bands in the gain computer. */
    typedef double Paire __attribute__ ((vector_size (16)));
    /** A Paire's bits as integers: what its compares give, all ones where they hold. */
    typedef long long Masque __attribute__ ((vector_size (16)));
} // namespace arbre

/** Magnitude, lane by lane for the vectors. */
inline double absolu (double x) noexcept { return std::abs (x); }
inline arbre::Paire absolu (arbre::Paire x) noexcept
{
    return (arbre::Paire) ((arbre::Masque) x & 0x7fffffffffffffffLL);
}
inline Quatre absolu (Quatre x) noexcept
{
    typedef int Masque __attribute__ ((vector_size (16)));
    return (Quatre) ((Masque) x & 0x7fffffff);
}

/** std::max (a, v) lane by lane: a when they compare equal or either is NaN. */
inline Quatre plusGrandScalaire (Quatre a, Quatre v) noexcept
{
    return a < v ? v : a;
}

inline Quatre plusGrand (Quatre a, Quatre v) noexcept
{
#if defined(__SSE2__)
    return _mm_max_ps (v, a); // the second operand when equal or unordered
#else
    return plusGrandScalaire (a, v);
#endif
}
} // namespace multibande
