#pragma once

/** The Zero Latency crossover tree: eleven trapezoidal state-variable sections that
    split a sample into four bands, their coefficients and the guard on their states.
    Shared by the engine and the Auto analysis. T is double, or Paire for two channels
    lane by lane.

    Fil : audio, Auto (calcul)
    Temps réel : aucune allocation, aucun verrou
*/

#include "engine/Constantes.h"
#include "engine/Simd.h"

#include <cmath>

namespace multibande
{
namespace arbre
{
    inline constexpr double K = RACINE2; // Butterworth damping

    /** Coefficients a1, a2, a3 of a state-variable section at `fc` Hz (already limited). */
    void coefficients (double fc, double fs, double (&a)[3]) noexcept;

    template <typename T>
    struct SortiesDe
    {
        T lp, bp, hp, ap;
    };
    using Sorties = SortiesDe<double>;

    /** The state guard: divergence (NaN, 1e15 and up) restarts the section from rest;
        states below 1e-25 are flushed. */
    inline void garder (double& ic1, double& ic2) noexcept
    {
        if (! (std::abs (ic1) < 1e15) || ! (std::abs (ic2) < 1e15))
            ic1 = ic2 = 0.0;
        if (std::abs (ic1) < 1e-25) ic1 = 0.0;
        if (std::abs (ic2) < 1e-25) ic2 = 0.0;
    }

    /** The guard on both lanes, one lane at a time. */
    inline void garderScalaire (Paire& ic1, Paire& ic2) noexcept
    {
        for (int voie = 0; voie < 2; ++voie)
        {
            double a = ic1[voie], b = ic2[voie];
            garder (a, b);
            ic1[voie] = a;
            ic2[voie] = b;
        }
    }

    inline void garder (Paire& ic1, Paire& ic2) noexcept
    {
#if defined(__SSE2__)
        // Ordered compares: a NaN lane fails every test and is zeroed.
        const __m128d grand = Paire { 1e15, 1e15 }, infime = Paire { 1e-25, 1e-25 };
        const __m128d m1 = (__m128d) absolu (ic1), m2 = (__m128d) absolu (ic2);
        const __m128d sain = _mm_and_pd (_mm_cmplt_pd (m1, grand), _mm_cmplt_pd (m2, grand));
        ic1 = (Paire) _mm_and_pd ((__m128d) ic1, _mm_and_pd (sain, _mm_cmpge_pd (m1, infime)));
        ic2 = (Paire) _mm_and_pd ((__m128d) ic2, _mm_and_pd (sain, _mm_cmpge_pd (m2, infime)));
#else
        garderScalaire (ic1, ic2);
#endif
    }

    /** One trapezoidal state-variable step; T is double or Paire. `garde` receives the new
        states (ic1, ic2) before they are stored: the state guard, or nothing when the caller
        guards all states after the split (a section's new states serve only itself, at the
        next sample; its outputs are used as computed). */
    template <typename T, typename Garde>
    inline SortiesDe<T> pasAvec (T v, T (&etat)[2], T const (&a)[3], Garde&& garde) noexcept
    {
        const T u = v - etat[1];
        const T bp = a[0] * etat[0] + a[1] * u;
        const T lp = etat[1] + a[1] * etat[0] + a[2] * u;
        T ic1 = 2.0 * bp - etat[0];
        T ic2 = 2.0 * lp - etat[1];
        garde (ic1, ic2);
        etat[0] = ic1;
        etat[1] = ic2;
        return { lp, bp, v - K * bp - lp, v - (2.0 * K) * bp };
    }

    /** One step with the state guard. */
    template <typename T>
    inline SortiesDe<T> pasDe (T v, T (&etat)[2], T const (&a)[3]) noexcept
    {
        return pasAvec (v, etat, a, [] (T& ic1, T& ic2) { garder (ic1, ic2); });
    }

    inline Sorties pas (double v, double (&etat)[2], double const (&a)[3]) noexcept
    {
        return pasDe (v, etat, a);
    }

    /** Splits `x` into four bands through the eleven sections. `etats` in the order
        A, B, C, E, F, G, I, J, K, D, H; `coefs` per crossover low, middle, high. */
    template <typename T, typename Garde>
    inline void separerAvec (T x, T (&etats)[11][2], T const (&coefs)[3][3], T* bandes, Garde&& garde) noexcept
    {
        enum { A, B, C, E, F, G, I, J, Kf, D, H };
        const auto a = pasAvec (x, etats[A], coefs[1], garde);
        const T l2 = pasAvec (a.lp, etats[B], coefs[1], garde).lp;
        const T h2 = pasAvec (a.hp, etats[C], coefs[1], garde).hp;
        const T l2p = pasAvec (l2, etats[D], coefs[2], garde).ap;
        const auto e = pasAvec (l2p, etats[E], coefs[0], garde);
        bandes[0] = pasAvec (e.lp, etats[F], coefs[0], garde).lp;
        bandes[1] = pasAvec (e.hp, etats[G], coefs[0], garde).hp;
        const T h2p = pasAvec (h2, etats[H], coefs[0], garde).ap;
        const auto i = pasAvec (h2p, etats[I], coefs[2], garde);
        bandes[2] = pasAvec (i.lp, etats[J], coefs[2], garde).lp;
        bandes[3] = pasAvec (i.hp, etats[Kf], coefs[2], garde).hp;
    }

    template <typename T>
    inline void separerDe (T x, T (&etats)[11][2], T const (&coefs)[3][3], T* bandes) noexcept
    {
        separerAvec (x, etats, coefs, bandes, [] (T& ic1, T& ic2) { garder (ic1, ic2); });
    }

    /** True when every state of `etats` lies between 1e-25 (included) and 1e15 (excluded) in
        magnitude: then the state guard would change none of them. */
    inline bool calmesScalaire (const Paire (&etats)[11][2]) noexcept
    {
        for (auto& e : etats)
            for (auto& s : e)
                for (int voie = 0; voie < 2; ++voie)
                    if (! (std::abs (s[voie]) >= 1e-25 && std::abs (s[voie]) < 1e15))
                        return false;
        return true;
    }

    /** True when the state guard would change none of `etats`, as in the usual case (then
        the guard need not run). May answer false for a state just inside either limit, never
        true for one outside: see `calmesScalaire`. */
    inline bool calmes (const Paire (&etats)[11][2]) noexcept
    {
#if defined(__SSE2__)
        // The high 32 bits h of a magnitude order it; bas < h < haut holds only within both
        // limits (a NaN or an infinity lies above). Tested as h − bas − 1 < haut − bas − 1
        // unsigned, that is as signed numbers after adding 2^31 to both sides.
        constexpr unsigned bas = (unsigned) (__builtin_bit_cast (unsigned long long, 1e-25) >> 32);
        constexpr unsigned haut = (unsigned) (__builtin_bit_cast (unsigned long long, 1e15) >> 32);
        const __m128i sansSigne = _mm_set1_epi32 (0x7fffffff);
        const __m128i decalage = _mm_set1_epi32 ((int) (0x80000000u - bas - 1));
        const __m128i limite = _mm_set1_epi32 ((int) ((haut - bas - 1) ^ 0x80000000u));
        __m128i bons = _mm_set1_epi32 (-1);
        for (auto& e : etats)
        {
            // The high halves of both states of both lanes.
            const __m128 hauts = _mm_shuffle_ps (_mm_castpd_ps (e[0]), _mm_castpd_ps (e[1]), _MM_SHUFFLE (3, 1, 3, 1));
            const __m128i h = _mm_and_si128 (_mm_castps_si128 (hauts), sansSigne);
            bons = _mm_and_si128 (bons, _mm_cmpgt_epi32 (limite, _mm_add_epi32 (h, decalage)));
        }
        return _mm_movemask_epi8 (bons) == 0xffff;
#else
        return calmesScalaire (etats);
#endif
    }

    inline void separer (double x, double (&etats)[11][2], double const (&coefs)[3][3], double* bandes) noexcept
    {
        separerDe (x, etats, coefs, bandes);
    }
} // namespace arbre
} // namespace multibande
