#pragma once

/** The four-band engine: every piece of state of the band split, the detectors,
    the gain computers and the two split paths (Zero Latency and Linear Phase).

    The processor owns one `Moteur` as its member `moteur`. The engine has no
    process entry of its own: `MultibandeProcessor::prepareToPlay` sizes and
    resets it through `preparer`, and `MultibandeProcessor::traiterMoteur` runs it block by block.
    Every buffer is sized during preparation; nothing is allocated while audio runs.

    Fil : audio (traitement), préparation sur le fil de l'hôte
    Temps réel : aucune allocation, aucun verrou
*/

#include "engine/Reglages.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace multibande
{
/** 4x true-peak interpolation taps: row r gives the point (r + 1)/4 of a sample
    after the value delayed by 8 samples. Filled once at program start. */
extern const float (&INTERPOLATION)[3][16];

/** Four floats side by side; each lane computes exactly what a float would. */
typedef float Quatre __attribute__ ((vector_size (16)));
/** The same, read from any float address. */
typedef float QuatreLibre __attribute__ ((vector_size (16), aligned (4), may_alias));

namespace arbre
{
    /** Two values side by side, one per lane: each lane computes exactly what a double would.
        Two channels in the crossover tree, two bands in the gain computer. */
    typedef double Paire __attribute__ ((vector_size (16)));
} // namespace arbre

/** The same taps by column: tap k of rows 0, 1, 2 (and a 0), for the three sums at once. */
extern const Quatre (&INTERPOLATION_COLONNES)[16];

/** Each tap in all four lanes, for the sums of four consecutive samples at once. */
extern const Quatre (&INTERPOLATION_DIFFUSEE)[3][16];

/** Frequency response of one band of the crossover network at `frequence` Hz.
    bande 1..3 selects bands 1 to 3, any other value band 0; mode 1 gives the
    Linear Phase magnitude (real), any other the Zero Latency response. */
std::complex<double> reponseBande (int bande, double frequence, double const* coupes, double fs, int mode);

class Moteur
{
public:
    /** Sample and 4x true-peak level of one band, channels linked. Lags the band by 8 samples. */
    struct Detecteur
    {
        /** Per channel the last 16 values, twice in a row: slots s and s + 16 always hold the
            same value, so that the 16 values from the oldest (slot `position` + 1) to the
            newest (slot `position` + 16) lie side by side. */
        float anneau[2][32] {};
        int position = 0;

        /** Level (linear, 0 or more) of this sample. `valeur` points at channel 0's band
            value; channel 1's is `ecart` doubles further. */
        inline float niveau (double const* valeur, int canaux, int ecart, bool creteVraie) noexcept;
    };

    /** Sliding-window maximum over the last `maintien` samples (ascending-minima queue). */
    struct Fenetre
    {
        std::vector<float> valeurs;
        std::vector<long long> instants;
        int debut = 0;
        int nombre = 0;
        int capacite = 1;

        /** Sizes both vectors to `slots` and empties the window. Allocates: preparation only. */
        void dimensionner (int slots);
        void vider() noexcept { debut = nombre = 0; }
        /** Adds `v` stamped `instant` and returns the maximum of the last `maintien` samples. */
        inline float pousser (float v, long long instant, int maintien) noexcept;

        /** The queue's position, kept in locals over a run of calls to `ajouter`. */
        struct Tete
        {
            int debut, nombre;
        };
        /** `pousser` with the position in `t` (taken from and given back to this window by the caller). */
        inline float ajouter (Tete& t, float v, long long instant, int maintien) noexcept;
    };

    struct EtatBande
    {
        Fenetre fenetre;
        Detecteur detecteur;
        double reduction = 0.0;  // dB, 0 or more
        float niveau = 0.0f;     // held level, linear
    };

    /** The 27 sanitised values; bands low to high. */
    struct Valeurs
    {
        double coupesLog2[3] {};
        double seuilsDb[4] {};
        double pentes[4] {};
        double gainsDb[4] {};
        double facteursSolo[4] {};
        double facteursBypass[4] {};
        double mix = 1.0;
        double sortieDb = 0.0;
        double delta = 0.0;
        double sec = 0.0;
    };

    /** Sizes and FFT tables of the Linear Phase split. */
    struct Lineaire
    {
        int latence = 4096;        // L
        int bloc = 256;            // B
        int demiLongueur = 3840;   // n
        int partitions = 31;       // P
        int tailleFft = 512;       // N
        int longueurFiltre = 7681; // K
        std::vector<float> cosinus;
        std::vector<float> sinus;
        std::vector<int> inversion;

        /** In-place forward complex FFT of N points, no scaling. */
        void fft (float* re, float* im) const noexcept;
    };

    double frequence = 48000.0;
    double lissage = 0.005;
    double coefLissage = 1.0;
    double coefCoupes = 1.0;
    double pasFondu = 1.0;
    bool pret = false;
    bool premierBloc = true;
    bool enGlissement = false;
    Valeurs actuelles;
    Valeurs cibles;
    double coefAttaque[4] {};
    double coefRelache[4] {};
    double attaqueMs[4] {};
    double relacheMs[4] {};
    double seuilsGenou[4] {};
    int maintiens[4] {};
    bool creteVraie[4] {};
    double gainSortie = 1.0;
    double coefsFiltres[3][3] = { { 1.0, 0.0, 0.0 }, { 1.0, 0.0, 0.0 }, { 1.0, 0.0, 0.0 } };
    double etatsFiltres[2][11][2] {};
    EtatBande etatsBandes[2][4];
    int64_t compteur = 0;
    int cheminVoulu = 0;
    int chemin = 0;
    double fondu = 0.0;
    Lineaire lineaire;
    std::vector<float> entrees[2];
    std::vector<float> spectresRe, spectresIm;
    int positionSpectres = 0;
    std::vector<float> filtresRe[2], filtresIm[2];
    int jeu = 0;
    bool concu = false;
    double coupesConcues[3] {};
    std::vector<float> accumRe, accumIm;
    std::vector<float> travailRe, travailIm;
    std::vector<float> sorties[3][2];
    std::vector<float> sortiesNouvelles[3][2];
    std::vector<float> retard[2];
    int positionRetard = 0;
    int positionBloc = 0;
    std::vector<double> noyau;
    float reductionBloc[4] {};
    double sommeReductionBloc[4] {};
    float niveauBloc[4] {};

    /** Sizes, tables and state reset for sample rate `fs` (positive, finite). Allocates. */
    void preparer (double fs);

    /** One glide step of every value in force; true when all have reached their targets. */
    bool avancer() noexcept;
    /** Hands the band states of path `de` to path `vers` at a path switch. */
    void semer (int de, int vers) noexcept;
    /** Designs the three linear-phase low-pass filters into slot `slot` (crossovers in Hz). */
    void concevoir (int slot, double const* coupes) noexcept;
    /** Convolves the spectrum delay line with slot `slot`'s filters into `sortie`. */
    void convoluer (int slot, std::vector<float> (&sortie)[3][2]) noexcept;
    /** The Linear Phase block step, when `positionBloc` reaches B. */
    void blocLineaire() noexcept;

    /** The sample loop over one chunk of `n` samples for C = 1 or 2 channels. */
    template <int C>
    void boucle (float* const* entree, int n, float* const* sortie) noexcept;

    /** Settings update at a chunk start: sanitises `r` into the 27 candidate targets,
        refreshes the attack and release coefficients and `cheminVoulu`. On the first
        chunk after preparation the candidates take force at once (returns true);
        otherwise changed candidates become the targets of the glide (returns false). */
    bool mettreAJour (Reglages const& r) noexcept;
    /** Recomputes every value derived from `actuelles`. */
    void deriverTout() noexcept;
    /** Knee edge of band `b`, output gain, and what follows the crossovers (filter
        coefficients, true-peak flags, hold lengths), from `actuelles`. */
    void deriverSeuil (int b) noexcept;
    void deriverSortie() noexcept;
    void deriverCoupes() noexcept;
};

/** Per-sample smoothing coefficient of a time of `ms` milliseconds (1 when not above 0). */
double coefficientTemps (double ms, double fs) noexcept;

/** Magnitude, lane by lane for the vectors. */
inline double absolu (double x) noexcept { return std::abs (x); }
inline arbre::Paire absolu (arbre::Paire x) noexcept
{
    typedef long long Masque __attribute__ ((vector_size (16)));
    return (arbre::Paire) ((Masque) x & 0x7fffffffffffffffLL);
}
inline Quatre absolu (Quatre x) noexcept
{
    typedef int Masque __attribute__ ((vector_size (16)));
    return (Quatre) ((Masque) x & 0x7fffffff);
}

/** Target gain reduction in dB of the 6 dB soft knee centred on `seuilDb`, for the held
    level `m` (linear). `seuilGenou` is the knee's lower edge as a linear level: no
    logarithm is taken below it, nor with a slope `pente` (1 − 1/ratio) of 0 or less.
    `reductionGenou` is the same above the lower edge, from ln(m); T is double or
    arbre::Paire (two bands, lane by lane). */
template <typename T>
inline T reductionGenouDe (T lnM, T seuilDb, T pente) noexcept
{
    const T x = lnM * 8.685889638065037 - seuilDb;
    const T dessus = pente * x;
    const T dans = pente * ((x + 3.0) * (x + 3.0)) / 12.0;
    return 2.0 * x <= -6.0 ? T {} : 2.0 * x >= 6.0 ? dessus : dans;
}

inline double reductionGenou (double lnM, double seuilDb, double pente) noexcept
{
    return reductionGenouDe (lnM, seuilDb, pente);
}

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

/** Hold length in samples of band `bande`'s sliding maximum: fs/30 for band 0, else one
    period of its lower crossover `coupeBasse` (Hz), within 1..35 ms; at least 1. */
int maintien (int bande, double coupeBasse, double fs) noexcept;

// The detector and the window run per band and sample: inline in the sample loops.

inline float Moteur::Detecteur::niveau (double const* valeur, int canaux, int ecart, bool creteVraie) noexcept
{
    position = (position + 1) & 15;
    for (int ch = 0; ch < canaux; ++ch)
    {
        float x = (float) valeur[ch * ecart];
        if (! (std::abs (x) <= 1e6f))
            x = 0.0f;
        anneau[ch][position] = anneau[ch][position + 16] = x;
    }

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

inline float Moteur::Fenetre::pousser (float v, long long instant, int maintien) noexcept
{
    Tete t { debut, nombre };
    const float m = ajouter (t, v, instant, maintien);
    debut = t.debut;
    nombre = t.nombre;
    return m;
}

inline float Moteur::Fenetre::ajouter (Tete& t, float v, long long instant, int maintien) noexcept
{
    // Slots wrap by one subtraction: debut < capacite and nombre <= capacite.
    float* const v0 = valeurs.data();
    long long* const t0 = instants.data();
    auto suivant = [this] (int slot) { return slot + 1 == capacite ? 0 : slot + 1; };

    // The candidates decrease from the oldest to the newest: those that v replaces are the
    // newest run of values at most v, counted nine at a time without a branch per candidate.
    // The newest, stored by the previous call, is read alone (a wide read of a value still on
    // its way to memory would wait for it); the eight before it in two groups of four.
    int fin = t.debut + t.nombre; // one past the newest, before wrapping
    while (fin > t.debut)
    {
        const int dernier = fin - 1 >= capacite ? fin - 1 - capacite : fin - 1;
#if defined(__SSE2__)
        if (dernier >= 8)
        {
            const __m128 seuil = _mm_set1_ps (v);
            const unsigned recent = v >= v0[dernier] ? 1u : 0u;
            const int suivants = _mm_movemask_ps (_mm_cmple_ps (_mm_loadu_ps (v0 + dernier - 4), seuil));
            const int anciens = _mm_movemask_ps (_mm_cmple_ps (_mm_loadu_ps (v0 + dernier - 8), seuil));
            // Bit 31 for the newest slot, down to bit 23 for the ninth; the count of leading ones
            // is the run (slots before `debut` may follow: the run stops at the queue's length).
            const unsigned masque = recent << 31 | (unsigned) suivants << 27 | (unsigned) anciens << 23;
            const int suite = __builtin_clz (~masque);
            fin -= std::min (suite, fin - t.debut);
            if (suite < 9)
                break;
            continue;
        }
#endif
        if (! (v >= v0[dernier]))
            break;
        --fin;
    }
    t.nombre = fin - t.debut;
    if (t.nombre == capacite)
    {
        t.debut = suivant (t.debut);
        --t.nombre;
    }
    const int ici = fin >= capacite ? fin - capacite : fin;
    v0[ici] = v;
    t0[ici] = instant;
    ++t.nombre;
    while (t.nombre > 1 && t0[t.debut] <= instant - maintien)
    {
        t.debut = suivant (t.debut);
        --t.nombre;
    }
    return v0[t.debut];
}

/** The Zero Latency network shared by the engine and the Auto analysis. */
namespace arbre
{
    inline constexpr double K = 1.4142135623730951; // Butterworth damping, √2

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

    inline void garder (Paire& ic1, Paire& ic2) noexcept
    {
#if defined(__SSE2__)
        // Ordered compares: a NaN lane fails every test and is zeroed.
        typedef long long Masque __attribute__ ((vector_size (16)));
        const __m128d sansSigne = (__m128d) Masque { 0x7fffffffffffffffLL, 0x7fffffffffffffffLL };
        const __m128d grand = Paire { 1e15, 1e15 }, infime = Paire { 1e-25, 1e-25 };
        const __m128d m1 = _mm_and_pd ((__m128d) ic1, sansSigne);
        const __m128d m2 = _mm_and_pd ((__m128d) ic2, sansSigne);
        const __m128d sain = _mm_and_pd (_mm_cmplt_pd (m1, grand), _mm_cmplt_pd (m2, grand));
        ic1 = (Paire) _mm_and_pd ((__m128d) ic1, _mm_and_pd (sain, _mm_cmpge_pd (m1, infime)));
        ic2 = (Paire) _mm_and_pd ((__m128d) ic2, _mm_and_pd (sain, _mm_cmpge_pd (m2, infime)));
#else
        for (int voie = 0; voie < 2; ++voie)
        {
            double a = ic1[voie], b = ic2[voie];
            garder (a, b);
            ic1[voie] = a;
            ic2[voie] = b;
        }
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

    /** True when the state guard would change none of `etats`: every state between 1e-25
        and 1e15 in magnitude, as in the usual case (then the guard need not run). */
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
        for (auto& e : etats)
            for (auto& s : e)
                for (int voie = 0; voie < 2; ++voie)
                    if (! (std::abs (s[voie]) >= 1e-25 && std::abs (s[voie]) < 1e15))
                        return false;
        return true;
#endif
    }

    inline void separer (double x, double (&etats)[11][2], double const (&coefs)[3][3], double* bandes) noexcept
    {
        separerDe (x, etats, coefs, bandes);
    }
} // namespace arbre
} // namespace multibande
