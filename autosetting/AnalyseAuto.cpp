// The Auto analysis: one pass of split and detection over the recording, then per
// band a presence test, a spread measure, a threshold search and a make-up gain.

#include "autosetting/AnalyseAuto.h"

#include "engine/Arbre.h"
#include "engine/Detecteur.inl"
#include "engine/Fenetre.inl"
#include "engine/Gain.h"
#include "engine/Reglages.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace multibande
{
/** Scratch record of one analysis: everything the threshold probes need, so they
    re-run only the gain computer, never the filters. */
struct Analyse
{
    int echantillons = 0;
    std::vector<float> niveaux[4];  // held level per sample, dB (at least -150)
    std::vector<float> energies[4]; // band energy per sample, mean square over the channels
};

namespace
{
    /** x rounded to the nearest integer (halves away from zero) as a count of at least 1. */
    int compte (double x) noexcept
    {
        const double r = std::round (x);
        return r >= 1.0 ? (int) std::min (r, 1.0e9) : 1;
    }

    /** Odd count: the middle value; even: the mean of the two middle ones; none: 0. Sorts `v`. */
    double mediane (std::vector<double>& v)
    {
        if (v.empty())
            return 0.0;
        std::sort (v.begin(), v.end());
        const size_t m = v.size() / 2;
        return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2.0;
    }

    /** Cuts [0, d) into windows of `largeur` samples, each taken while its start plus half a
        width lies inside, and keeps each window's largest `valeurs` entry (not below `depart`)
        when the window's largest held level rises above -70 dB. */
    std::vector<double> maximaRetenus (std::vector<float> const& valeurs, double depart,
                                       std::vector<float> const& niveaux, int largeur, int d)
    {
        std::vector<double> retenus;
        for (long long s = 0; s + largeur / 2 < d; s += largeur)
        {
            double plusGrand = depart, niveau = -1000.0;
            const long long fin = std::min<long long> (s + largeur, d);
            for (long long j = s; j < fin; ++j)
            {
                plusGrand = std::max (plusGrand, (double) valeurs[(size_t) j]);
                niveau = std::max (niveau, (double) niveaux[(size_t) j]);
            }
            if (niveau > -70.0)
                retenus.push_back (plusGrand);
        }
        return retenus;
    }

    /** The one pass: split, band energies, detectors and hold windows, sample by sample. */
    Analyse mesurer (float const* const (&canaux)[2], int c, int n, double fs, DetectionAuto const& d)
    {
        double coefs[3][3];
        for (int i = 0; i < 3; ++i)
            arbre::coefficients (d.coupes[(size_t) i], fs, coefs[i]);
        double etats[2][11][2] {};
        Detecteur detecteurs[4];
        Fenetre fenetres[4];
        for (auto& f : fenetres)
            f.dimensionner (d.capacite);

        Analyse a;
        a.echantillons = n;
        for (int k = 0; k < 4; ++k)
        {
            a.niveaux[k].assign ((size_t) n, -150.0f);
            a.energies[k].assign ((size_t) n, 0.0f);
        }

        // The recording starts mid-playback while the filters start at rest: faded in over
        // its first 50 ms, that step is not heard as a peak.
        const long long fondu = (long long) std::round (0.05 * fs);

        for (int j = 0; j < n; ++j)
        {
            const double poids = j < fondu ? 0.5 - 0.5 * std::cos (PI * (j + 0.5) / (double) fondu) : 1.0;
            double bandes[2][4] {}; // channel by channel, four bands each: the detector's stride is 4
            for (int ch = 0; ch < c; ++ch)
            {
                arbre::separer (garderEntree (canaux[ch][j]) * poids, etats[ch], coefs, bandes[ch]);
            }
            for (int k = 0; k < 4; ++k)
            {
                double e = 0.0;
                for (int ch = 0; ch < c; ++ch)
                    e += bandes[ch][k] * bandes[ch][k];
                a.energies[k][(size_t) j] = (float) (e / c);

                const float v = detecteurs[k].niveau (&bandes[0][k], c, 4, d.creteVraie[k]);
                const float m = fenetres[k].pousser (v, j, d.maintiens[k]);
                a.niveaux[k][(size_t) j] = m > 0.0f ? std::max (-150.0f, 20.0f * std::log10 (m)) : -150.0f;
            }
        }
        return a;
    }
} // namespace

DetectionAuto detectionAuto (double const* coupes, double fs)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const double aucune[3] = { nan, nan, nan };

    DetectionAuto d;
    d.coupes = bornerCoupes (coupes != nullptr ? coupes : aucune, fs);
    const double c[3] = { d.coupes[0], d.coupes[1], d.coupes[2] };
    reglerDetection (c, fs, d.maintiens, d.creteVraie);
    d.capacite = capaciteFenetre (fs);
    return d;
}

AnalyseAuto analyserAuto (juce::AudioBuffer<float> const& enregistrement, double fs, double const* coupes)
{
    AnalyseAuto resultat;
    const int n = enregistrement.getNumSamples();
    if (n <= 0 || enregistrement.getNumChannels() <= 0 || ! (fs > 0.0) || ! std::isfinite (fs)
        || enregistrement.hasBeenCleared())
        return resultat;

    const int c = enregistrement.getNumChannels() >= 2 ? 2 : 1;
    float const* const canaux[2] = { enregistrement.getReadPointer (0), enregistrement.getReadPointer (c - 1) };

    float crete = 0.0f;
    for (int ch = 0; ch < c; ++ch)
        for (int j = 0; j < n; ++j)
            if (std::isfinite (canaux[ch][j])) // so that the peak is always a number
                crete = std::max (crete, std::abs (canaux[ch][j]));
    if (! (crete > 0.0f))
        return resultat;
    // In single precision, like the samples: the float nearest to -50 dBFS reads exactly -50.
    resultat.creteEntree = (double) (20.0f * std::log10 (crete));
    if (resultat.creteEntree < -50.0)
        return resultat;

    const auto detection = detectionAuto (coupes, fs);
    const Analyse a = mesurer (canaux, c, n, fs, detection);

    double moyennes[4];
    double plusForte = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        double somme = 0.0;
        for (float e : a.energies[k])
            somme += e;
        moyennes[k] = somme / n;
        plusForte = std::max (plusForte, moyennes[k]);
    }

    const int seconde = compte (fs);
    std::vector<float> trace;
    for (int k = 0; k < 4; ++k)
    {
        auto& b = resultat.bandes[k];
        auto const& niveaux = a.niveaux[k];
        b.attaque = ATTAQUE_AUTO[k];
        b.relache = RELACHE_AUTO[k];

        const double plusHaut = *std::max_element (niveaux.begin(), niveaux.end());
        b.active = plusHaut > -70.0 && moyennes[k] > 0.0 && 10.0 * std::log10 (moyennes[k] / plusForte) > -50.0;
        if (! b.active)
            continue;

        auto parSeconde = maximaRetenus (niveaux, -1000.0, niveaux, seconde, n);
        if (parSeconde.size() >= 2)
        {
            const double haut = *std::max_element (parSeconde.begin(), parSeconde.end());
            b.ecart = haut - mediane (parSeconde);
        }

        const double dynamique = std::clamp ((b.ecart - 3.0) / 4.0, 0.0, 1.0);
        b.deborde = dynamique > 0.0;
        b.ratio = auDixieme (1.6 + 1.4 * dynamique);
        if (b.deborde && k == 0)
            b.attaque = 20.0;
        if (b.deborde && k == 3)
            b.attaque = 2.0;

        const std::function<double (double)> sonde = [&] (double seuil)
        {
            simulerReduction (niveaux, seuil, b.ratio, b.attaque, b.relache, fs, trace);
            return reductionCretes (trace, niveaux, fs);
        };
        b.seuil = chercherSeuil (sonde, 2.0 + 0.7 * dynamique);
        b.cretes = sonde (b.seuil); // leaves the reduction at the chosen threshold in `trace`

        // Make-up: give back the band energy that this reduction takes away.
        auto const& energies = a.energies[k];
        const size_t m = std::min (energies.size(), trace.size());
        double num = 0.0, den = 0.0;
        for (size_t j = 0; j < m; ++j)
        {
            const double e = energies[j];
            const double g = trace[j];
            num += e * (g > 0.0 ? std::pow (10.0, -g / 10.0) : 1.0);
            den += e;
        }
        b.perte = den > 0.0 && num > 0.0 ? -10.0 * std::log10 (num / den) : 0.0;
        b.gain = std::clamp (auDixieme (b.perte), 0.0, 12.0);
    }
    return resultat;
}

void simulerReduction (std::vector<float> const& niveaux, double seuil, double ratio,
                       double attaque, double relache, double fs, std::vector<float>& sortie)
{
    seuil = std::isnan (seuil) ? 0.0 : seuil;
    ratio = std::isnan (ratio) ? 2.0 : std::clamp (ratio, 1.0, 20.0);
    attaque = std::isnan (attaque) ? 10.0 : std::clamp (attaque, 0.1, 300.0);
    relache = std::isnan (relache) ? 150.0 : std::clamp (relache, 10.0, 3000.0);

    const double ca = coefficientTemps (attaque, fs);
    const double cr = coefficientTemps (relache, fs);
    const double pente = 1.0 - 1.0 / ratio;

    sortie.resize (niveaux.size());
    if (! (pente > 0.0))
    {
        std::fill (sortie.begin(), sortie.end(), 0.0f);
        return;
    }

    // The engine's knee and smoothing, on levels already in dB.
    double r = 0.0;
    for (size_t j = 0; j < niveaux.size(); ++j)
    {
        r = lisserReduction (r, genou ((double) niveaux[j] - seuil, pente), ca, cr);
        sortie[j] = (float) r;
    }
}

double reductionCretes (std::vector<float> const& trace, std::vector<float> const& niveaux, double fs)
{
    const int largeur = compte (0.3 * fs);
    const int d = (int) std::min (trace.size(), niveaux.size());
    if (largeur / 2 >= d)
        return 0.0;
    auto retenus = maximaRetenus (trace, 0.0, niveaux, largeur, d);
    return mediane (retenus);
}

double chercherSeuil (std::function<double (double)> const& sonde, double cible)
{
    const double f60 = sonde (-60.0);
    const double f0 = sonde (0.0);
    const bool montante = f0 >= f60;

    // Usually a lower threshold gives more reduction; the ends are kept exact.
    if (! montante)
    {
        if (f60 <= cible)
            return -60.0;
        if (f0 >= cible)
            return 0.0;
    }
    else
    {
        if (f60 >= cible)
            return -60.0;
        if (f0 <= cible)
            return 0.0;
    }

    double bas = -60.0, haut = 0.0;
    for (int i = 0; i < 16; ++i)
    {
        const double p = (bas + haut) / 2.0;
        if ((sonde (p) >= cible) != montante)
            bas = p;
        else
            haut = p;
    }
    return auDixieme ((bas + haut) / 2.0);
}
} // namespace multibande
