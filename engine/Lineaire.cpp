// The Linear Phase split: the engine's radix-2 FFT, the closed-form design of the
// three zero-phase low-pass filters, and their uniformly partitioned overlap-save
// convolution with both channels packed as one complex signal.
//
// Speed: the butterflies and the multiply-add passes run over runs of consecutive
// floats with no branch inside, so that the compiler turns them into vector code,
// and on x86-64 Linux the two hot loops are also built for AVX and picked at load
// time. The engine's transforms are done out of place, the bit-reversal permutation
// folded into the first pass. None of this changes a result: every butterfly and
// every multiply-add is computed exactly as the scalar formulas say, in the same order.

#include "engine/MoteurMultibande.h"

#include <algorithm>
#include <cmath>
#include <complex>

// AVX doubles the vector width (and brings no fused multiply-add, so no rounding changes).
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__)
    #define TUILE 32
    // GCC 12 runs a clone's resolver before ThreadSanitizer's runtime is ready: the
    // sanitized build keeps the default clone only.
    #if defined(__SANITIZE_THREAD__)
        #define AUSSI_EN_AVX
    #else
        #define AUSSI_EN_AVX __attribute__ ((target_clones ("avx", "default")))
    #endif
#else
    #define AUSSI_EN_AVX
    #define TUILE 16
#endif

namespace multibande
{
namespace
{

    // One butterfly: t = y·w, then y = x − t and x = x + t.
    inline void papillon (float& xr, float& xi, float& yr, float& yi, float wr, float wi) noexcept
    {
        const float tr = yr * wr - yi * wi;
        const float ti = yr * wi + yi * wr;
        const float ar = xr, ai = xi;
        yr = ar - tr;
        yi = ai - ti;
        xr = ar + tr;
        xi = ai + ti;
    }

    // Stages of size 2, 4 and 8, eight entries at a time (they touch only those eight).
    // Reads entry `index[g + k]` of the source (entry g + k without an index), writes
    // entry g + k of the destination; in place when both are the same arrays.
    template <bool permuter>
    inline void troisPremiersEtages (float const* sr, float const* si, int const* index,
                                     float* dr, float* di, int n, float const* c, float const* s) noexcept
    {
        float wr[4], wi[4]; // size 8: i·N/8; size 4 uses the first and third, size 2 the first
        for (int i = 0; i < 4; ++i)
        {
            wr[i] = c[i * (n / 8)];
            wi[i] = s[i * (n / 8)];
        }
        for (int g = 0; g < n; g += 8)
        {
            float r[8], m[8];
            for (int k = 0; k < 8; ++k)
            {
                const int i = permuter ? index[g + k] : g + k;
                r[k] = sr[i];
                m[k] = si[i];
            }
            for (int k = 0; k < 8; k += 2)
                papillon (r[k], m[k], r[k + 1], m[k + 1], wr[0], wi[0]);
            for (int k = 0; k < 8; k += 4)
            {
                papillon (r[k], m[k], r[k + 2], m[k + 2], wr[0], wi[0]);
                papillon (r[k + 1], m[k + 1], r[k + 3], m[k + 3], wr[2], wi[2]);
            }
            for (int k = 0; k < 4; ++k)
                papillon (r[k], m[k], r[k + 4], m[k + 4], wr[k], wi[k]);
            for (int k = 0; k < 8; ++k)
            {
                dr[g + k] = r[k];
                di[g + k] = m[k];
            }
        }
    }

    AUSSI_EN_AVX void avecPermutation (float const* __restrict sr, float const* __restrict si, int const* __restrict index,
                                       float* __restrict dr, float* __restrict di, int n, float const* c, float const* s) noexcept
    {
        troisPremiersEtages<true> (sr, si, index, dr, di, n, c, s);
    }

    // T consecutive butterflies sharing a run of twiddles: x[t] against y[t] = x[t + a/2].
    template <int T>
    inline void papillons (float* __restrict xr, float* __restrict xi, float* __restrict yr, float* __restrict yi,
                           float const* __restrict wr, float const* __restrict wi) noexcept
    {
        for (int t = 0; t < T; ++t)
            papillon (xr[t], xi[t], yr[t], yi[t], wr[t], wi[t]);
    }

    // One stage of size a, a/2 a multiple of T. The twiddles of T consecutive i serve
    // every group; they are read straight from the table when its step is 1, else gathered.
    template <int T>
    inline void etage (float* re, float* im, int n, int a, float const* c, float const* s) noexcept
    {
        const int demi = a / 2;
        const int pas = n / a;
        for (int i0 = 0; i0 < demi; i0 += T)
        {
            float cr[T], ci[T];
            float const* wr = c + i0;
            float const* wi = s + i0;
            if (pas != 1)
            {
                for (int t = 0; t < T; ++t)
                {
                    cr[t] = c[(i0 + t) * pas];
                    ci[t] = s[(i0 + t) * pas];
                }
                wr = cr;
                wi = ci;
            }
            for (int g = i0; g < n; g += a)
                papillons<T> (re + g, im + g, re + g + demi, im + g + demi, wr, wi);
        }
    }

    // Every stage from size 16 up.
    AUSSI_EN_AVX void etagesSuivants (float* re, float* im, int n, float const* c, float const* s) noexcept
    {
        for (int a = 16; a <= n; a *= 2)
            etage<8> (re, im, n, a, c, s);
    }

    // The butterflies of the literal algorithm, for the sizes below 8.
    void etagesCourts (float* re, float* im, int n, float const* c, float const* s) noexcept
    {
        for (int a = 2; a <= n; a *= 2)
            for (int g = 0; g < n; g += a)
                for (int i = 0; i < a / 2; ++i)
                    papillon (re[g + i], im[g + i], re[g + i + a / 2], im[g + i + a / 2], c[i * (n / a)], s[i * (n / a)]);
    }

    bool tablesPretes (const Moteur::Lineaire& li) noexcept
    {
        return li.tailleFft >= 1 && (int) li.inversion.size() >= li.tailleFft && (int) li.cosinus.size() >= li.tailleFft / 2
               && (int) li.sinus.size() >= li.tailleFft / 2;
    }

    // The forward transform of (sr, si) into (dr, di), which must not overlap the source.
    void transformer (const Moteur::Lineaire& li, float const* sr, float const* si, float* dr, float* di) noexcept
    {
        if (! tablesPretes (li))
            return;
        const int n = li.tailleFft;
        int const* inv = li.inversion.data();
        if (n < 8)
        {
            for (int i = 0; i < n; ++i)
            {
                dr[i] = sr[inv[i]];
                di[i] = si[inv[i]];
            }
            etagesCourts (dr, di, n, li.cosinus.data(), li.sinus.data());
            return;
        }
        avecPermutation (sr, si, inv, dr, di, n, li.cosinus.data(), li.sinus.data());
        etagesSuivants (dr, di, n, li.cosinus.data(), li.sinus.data());
    }

    // Bins k0 .. k0 + T − 1 of a = Σ over the P partitions j of X(v)·H(j), with
    // v = debut, debut − 1, …, 0, P − 1, …, debut + 1: per bin, each complex product
    // added in turn to a sum that starts at 0, the T sums held in registers.
    template <int T>
    inline void tranche (float* __restrict ar, float* __restrict ai, float const* __restrict xr, float const* __restrict xi,
                         float const* __restrict hr, float const* __restrict hi, size_t n, int p, int debut, size_t k0) noexcept
    {
        float sr[T] = {}, si[T] = {};
        float const* h0 = hr + k0;
        float const* h1 = hi + k0;
        for (int tour = 0; tour < 2; ++tour)
        {
            const int haut = tour == 0 ? debut : p - 1;
            const int bas = tour == 0 ? 0 : debut + 1;
            float const* x0 = xr + (size_t) haut * n + k0;
            float const* x1 = xi + (size_t) haut * n + k0;
            for (int v = haut; v >= bas; --v)
            {
                for (int t = 0; t < T; ++t)
                {
                    sr[t] += x0[t] * h0[t] - x1[t] * h1[t];
                    si[t] += x0[t] * h1[t] + x1[t] * h0[t];
                }
                x0 -= n;
                x1 -= n;
                h0 += n;
                h1 += n;
            }
        }
        for (int t = 0; t < T; ++t)
        {
            ar[k0 + (size_t) t] = sr[t];
            ai[k0 + (size_t) t] = si[t];
        }
    }

    // Bins per tile: the sums of re and im fill four vector registers each.
    constexpr int tuile = TUILE;

    // The multiply-add pass of one filter over every bin.
    AUSSI_EN_AVX void accumuler (float* __restrict ar, float* __restrict ai, float const* __restrict xr, float const* __restrict xi,
                                 float const* __restrict hr, float const* __restrict hi, int n, int p, int debut) noexcept
    {
        size_t k0 = 0;
        for (; k0 + tuile <= (size_t) n; k0 += tuile)
            tranche<tuile> (ar, ai, xr, xi, hr, hi, (size_t) n, p, debut, k0);
        for (; k0 < (size_t) n; ++k0)
            tranche<1> (ar, ai, xr, xi, hr, hi, (size_t) n, p, debut, k0);
    }
} // namespace

void Moteur::Lineaire::fft (float* re, float* im) const noexcept
{
    if (! tablesPretes (*this))
        return;
    const int n = tailleFft;
    int const* inv = inversion.data();
    for (int i = 0; i < n; ++i)
    {
        const int j = inv[i];
        if (i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }
    if (n < 8)
    {
        etagesCourts (re, im, n, cosinus.data(), sinus.data());
        return;
    }
    troisPremiersEtages<false> (re, im, nullptr, re, im, n, cosinus.data(), sinus.data());
    etagesSuivants (re, im, n, cosinus.data(), sinus.data());
}

void Moteur::coupesAConcevoir (double (&coupes)[3]) const noexcept
{
    for (int i = 0; i < 3; ++i)
        coupes[i] = plafonnerCoupe (std::exp2 (actuelles.coupesLog2[i]), frequence);
}

void Moteur::concevoir (int slot, double const* coupes) noexcept
{
    const int n = lineaire.demiLongueur;
    const int k = lineaire.longueurFiltre;
    const int b = lineaire.bloc;
    const int p = lineaire.partitions;
    const int taille = lineaire.tailleFft;
    const double fs = frequence;
    double* r = noyau.data() + n; // r[m] is tap n + m
    float* tr = travailRe.data();
    float* ti = travailIm.data();

    for (int i = 0; i < 3; ++i)
    {
        const double fc = plafonnerCoupe (coupes[i], fs);

        // Bilinear second-order Butterworth low-pass.
        const double w = std::tan (PI * fc / fs);
        const double d = 1.0 / (1.0 + RACINE2 * w + w * w);
        const double b0 = w * w * d;
        const double a1 = 2.0 * (w * w - 1.0) * d;
        const double a2 = (1.0 - RACINE2 * w + w * w) * d;

        // Its impulse response is c0·δ[m] + 2·Re(R·p^m): one pole pair and a direct term.
        using C = std::complex<double>;
        const C pole = (-a1 + std::sqrt (C (a1 * a1 - 4.0 * a2, 0.0))) / 2.0;
        const double c0 = b0 / a2;
        const C q = 1.0 + 1.0 / pole;
        const C residu = b0 * (q * q) / (1.0 - std::conj (pole) / pole);

        // Its autocorrelation in closed form: zero phase, magnitude |H|² (Linkwitz-Riley).
        const C r2 = residu * residu;
        const C unMoinsP2 = 1.0 - pole * pole;
        const double croise = 2.0 * std::norm (residu) / (1.0 - std::norm (pole));
        r[0] = c0 * c0 + 4.0 * c0 * residu.real() + 2.0 * (r2 / unMoinsP2).real() + croise;
        C pk = 1.0;
        for (int m = 1; m <= n; ++m)
        {
            pk = pk * pole;
            r[m] = 2.0 * c0 * (residu * pk).real() + 2.0 * (r2 * pk / unMoinsP2).real() + croise * pk.real();
        }

        // Raised-cosine taper over the last quarter, reaching 0 at tap 2n.
        const int x = std::max (1, n / 4);
        for (int m = n - x + 1; m <= n; ++m)
            r[m] *= 0.5 + 0.5 * std::cos (PI * (m - (n - x)) / x);

        double somme = 0.0;
        for (int m = 1; m <= n; ++m)
        {
            r[-m] = r[m];
            somme += r[m];
        }
        const double total = r[0] + 2.0 * somme;
        const double u = (total != 0.0 && std::isfinite (total)) ? 1.0 / total : 0.0; // unity gain at 0 Hz

        std::fill (ti, ti + taille, 0.0f);
        for (int j = 0; j < p; ++j)
        {
            const int debut = j * b;
            const int compte = std::max (0, std::min (b, k - debut));
            for (int m = 0; m < compte; ++m)
                tr[m] = (float) (noyau[(size_t) (debut + m)] * u);
            std::fill (tr + compte, tr + taille, 0.0f);
            const size_t ou = (size_t) (i * p + j) * (size_t) taille;
            transformer (lineaire, tr, ti, filtresRe[slot].data() + ou, filtresIm[slot].data() + ou);
        }

        coupesConcues[i] = coupes[i];
    }
}

void Moteur::convoluer (int slot, std::vector<float> (&sortie)[3][2]) noexcept
{
    const int taille = lineaire.tailleFft;
    const int b = lineaire.bloc;
    const int p = lineaire.partitions;
    const float echelle = 1.0f / (float) taille;

    for (int i = 0; i < 3; ++i)
    {
        const size_t h = (size_t) (i * p) * (size_t) taille;
        accumuler (travailRe.data(), travailIm.data(), spectresRe.data(), spectresIm.data(),
                   filtresRe[slot].data() + h, filtresIm[slot].data() + h, taille, p, positionSpectres);

        // Inverse transform: the forward one with the real and imaginary parts exchanged.
        transformer (lineaire, travailIm.data(), travailRe.data(), accumIm.data(), accumRe.data());

        // Overlap-save keeps the second half; channel 0 was packed as re, channel 1 as im.
        for (int ch = 0; ch < 2; ++ch)
        {
            float const* __restrict source = (ch == 0 ? accumRe : accumIm).data() + b;
            float* __restrict dest = sortie[i][ch].data();
            for (int m = 0; m < b; ++m)
            {
                const float y = source[m] * echelle;
                dest[m] = std::abs (y) < 1e-30f ? 0.0f : y;
            }
        }
    }
}

void Moteur::blocLineaire() noexcept
{
    const int taille = lineaire.tailleFft;
    const int b = lineaire.bloc;
    const int p = lineaire.partitions;

    // Spectrum of the last N input samples; the newest block becomes the next "previous".
    const size_t ou = (size_t) positionSpectres * (size_t) taille;
    transformer (lineaire, entrees[0].data(), entrees[1].data(), spectresRe.data() + ou, spectresIm.data() + ou);
    for (auto& e : entrees)
        std::copy (e.begin() + b, e.begin() + taille, e.begin());

    if (cheminVoulu == 1 && chemin != 1)
    {
        chemin = 1;
        semer (0, 1);
    }

    // Not heard: the spectra stay current, the convolution and any design wait.
    if (chemin == 1 || fondu > 0.0)
    {
        double c[3];
        coupesAConcevoir (c);
        bool change = false;
        for (int i = 0; i < 3; ++i)
            if (std::abs (std::log2 (c[i] / coupesConcues[i])) > 1e-4) // NaN counts as unchanged
                change = true;

        if (concu && ! change)
        {
            convoluer (jeu, sorties);
        }
        else if (concu && fondu != 0.0)
        {
            // Heard: design into the other slot and cross over to it within this block.
            convoluer (jeu, sorties);
            concevoir (1 - jeu, c);
            convoluer (1 - jeu, sortiesNouvelles);
            const float pente = 1.0f / (float) b;
            for (int i = 0; i < 3; ++i)
                for (int ch = 0; ch < 2; ++ch)
                {
                    float* __restrict ancien = sorties[i][ch].data();
                    float const* __restrict nouveau = sortiesNouvelles[i][ch].data();
                    for (int m = 0; m < b; ++m)
                        ancien[m] += (nouveau[m] - ancien[m]) * ((float) (m + 1) * pente);
                }
            jeu = 1 - jeu;
        }
        else
        {
            concevoir (jeu, c);
            concu = true;
            convoluer (jeu, sorties);
        }
    }

    positionSpectres = (positionSpectres + 1) % p;
}
} // namespace multibande
