// The Auto analysis on signals made here: detection set-up, the gain-computer model,
// the windowed statistics, the threshold search and whole analyses.

#include "autosetting/AnalyseAuto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using multibande::AnalyseAuto;

namespace
{
constexpr double fs48 = 48000.0;
constexpr double pi = 3.14159265358979323846;
constexpr double pasNombre = std::numeric_limits<double>::quiet_NaN();
const double coupesDefaut[3] = { 120.0, 800.0, 5000.0 };

juce::AudioBuffer<float> silence (int canaux, double secondes, double fs = fs48)
{
    juce::AudioBuffer<float> b (canaux, (int) std::lround (secondes * fs));
    for (int ch = 0; ch < canaux; ++ch)
        b.clear (ch, 0, b.getNumSamples()); // keeps the buffer's "cleared" flag down
    return b;
}

/** Adds amplitude(t) * sin(2 pi f t) to every channel. */
void ajouterSinus (juce::AudioBuffer<float>& b, double f, std::function<double (double)> const& amplitude, double fs = fs48)
{
    for (int j = 0; j < b.getNumSamples(); ++j)
    {
        const double t = j / fs;
        const float v = (float) (amplitude (t) * std::sin (2.0 * pi * f * t));
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            b.getWritePointer (ch)[j] += v;
    }
}

std::function<double (double)> constante (double a)
{
    return [a] (double) { return a; };
}

/** Content in all four bands at the default crossovers. */
juce::AudioBuffer<float> musique (double secondes = 3.0)
{
    auto b = silence (2, secondes);
    ajouterSinus (b, 60.0, [] (double t) { return 0.4 * (0.6 + 0.4 * std::sin (2.0 * pi * 0.7 * t)); });
    ajouterSinus (b, 300.0, constante (0.15));
    ajouterSinus (b, 2000.0, [] (double t) { return std::fmod (t, 1.0) < 0.2 ? 0.3 : 0.05; });
    ajouterSinus (b, 9000.0, constante (0.05));
    return b;
}

bool dixieme (double v)
{
    return std::abs (v * 10.0 - std::round (v * 10.0)) < 1e-9;
}

void attendreInitiale (AnalyseAuto::Bande const& b)
{
    const AnalyseAuto::Bande initiale;
    EXPECT_FALSE (b.active);
    EXPECT_FALSE (b.deborde);
    EXPECT_EQ (b.seuil, initiale.seuil);
    EXPECT_EQ (b.ratio, initiale.ratio);
    EXPECT_EQ (b.attaque, 10.0);
    EXPECT_EQ (b.relache, 150.0);
    EXPECT_EQ (b.gain, 0.0);
    EXPECT_EQ (b.cretes, 0.0);
}

/** An absent band in an analysis that ran: the table's times, threshold 0, ratio 2, no make-up. */
void attendreAbsente (AnalyseAuto const& a, int k)
{
    const auto& b = a.bandes[k];
    EXPECT_FALSE (b.active) << "band " << k;
    EXPECT_EQ (b.seuil, 0.0);
    EXPECT_EQ (b.ratio, 2.0);
    EXPECT_EQ (b.gain, 0.0);
    EXPECT_EQ (b.attaque, multibande::ATTAQUE_AUTO[k]);
    EXPECT_EQ (b.relache, multibande::RELACHE_AUTO[k]);
}

/** The choices made for a present band hold together. */
void attendreCoherente (AnalyseAuto const& a, int k)
{
    const auto& b = a.bandes[k];
    ASSERT_TRUE (b.active) << "band " << k;
    EXPECT_GE (b.seuil, -60.0);
    EXPECT_LE (b.seuil, 0.0);
    EXPECT_TRUE (b.seuil == -60.0 || b.seuil == 0.0 || dixieme (b.seuil)) << b.seuil;
    EXPECT_TRUE (dixieme (b.ratio)) << b.ratio;
    EXPECT_TRUE (dixieme (b.gain)) << b.gain;
    EXPECT_NEAR (b.gain, std::clamp (std::round (b.perte * 10.0) / 10.0, 0.0, 12.0), 1e-9);
    EXPECT_EQ (b.deborde, b.ecart > 3.0);
}

void attendreEgales (AnalyseAuto const& a, AnalyseAuto const& b, double tolerancePerte = 0.0)
{
    for (int k = 0; k < 4; ++k)
    {
        const auto &x = a.bandes[k], &y = b.bandes[k];
        EXPECT_EQ (x.active, y.active) << "band " << k;
        EXPECT_EQ (x.deborde, y.deborde) << "band " << k;
        EXPECT_EQ (x.ecart, y.ecart) << "band " << k;
        EXPECT_EQ (x.seuil, y.seuil) << "band " << k;
        EXPECT_EQ (x.ratio, y.ratio) << "band " << k;
        EXPECT_EQ (x.attaque, y.attaque) << "band " << k;
        EXPECT_EQ (x.relache, y.relache) << "band " << k;
        EXPECT_EQ (x.gain, y.gain) << "band " << k;
        EXPECT_EQ (x.cretes, y.cretes) << "band " << k;
        EXPECT_NEAR (x.perte, y.perte, tolerancePerte) << "band " << k;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Detection set-up

TEST (DetectionAuto, CretesVraiesEtCoupesA48k)
{
    struct Cas
    {
        double coupes[3];
        double attendues[3];
        int maintiens[4];
        bool creteVraie[4];
    };
    const Cas cas[] = {
        { { 120, 800, 5000 }, { 120, 800, 5000 }, { 1600, 400, 60, 48 }, { false, false, true, true } },
        { { pasNombre, 800, 5000 }, { 120, 800, 5000 }, { 1600, 400, 60, 48 }, { false, false, true, true } },
        { { 100, 110, 120 }, { 100, 150, 225 }, { 1600, 480, 320, 213 }, { false, false, false, true } },
        { { 5000, 800, 120 }, { 120, 800, 5000 }, { 1600, 400, 60, 48 }, { false, false, true, true } },
        { { 10, 20, 20000 }, { 30, 45, 16000 }, { 1600, 1600, 1067, 48 }, { false, false, true, true } },
    };
    for (const auto& c : cas)
    {
        const auto d = multibande::detectionAuto (c.coupes, fs48);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (d.coupes[(size_t) i], c.attendues[i], 1e-9) << c.coupes[0] << " " << i;
        for (int b = 0; b < 4; ++b)
        {
            EXPECT_EQ (d.maintiens[b], c.maintiens[b]) << c.coupes[0] << " band " << b;
            EXPECT_EQ (d.creteVraie[b], c.creteVraie[b]) << c.coupes[0] << " band " << b;
        }
        EXPECT_EQ (d.capacite, 1682); // 35 ms + 2: above every hold
    }
}

// ---------------------------------------------------------------------------------------------
// Gain-computer model

TEST (SimulerReduction, SEtablitSurLaCourbeAGenouDoux)
{
    struct Cas
    {
        double niveau, seuil, ratio, attendue;
    };
    const Cas cas[] = {
        { -20.0, -20.0, 4.0, 0.5625 }, // centre of the knee: 0.75 * 9 / 12
        { -14.0, -20.0, 4.0, 4.5 },    // upper edge of the knee: 0.75 * 6
        { -5.0, -20.0, 4.0, 11.25 },
        { -23.0, -20.0, 4.0, 0.0 },    // lower edge
        { -40.0, -20.0, 4.0, 0.0 },
        { -10.0, -20.0, 1.0, 0.0 },    // ratio 1: no slope
        { -10.0, -20.0, 0.5, 0.0 },    // limited to 1
        { -10.0, -20.0, pasNombre, 5.0 },    // ratio 2 by default
        { -10.0, -20.0, 50.0, 9.5 },   // limited to 20
        { 6.0, pasNombre, 2.0, 3.0 },        // a threshold that is not a number stands for 0 dB
    };
    std::vector<float> trace;
    for (const auto& c : cas)
    {
        const std::vector<float> niveaux (2000, (float) c.niveau);
        multibande::simulerReduction (niveaux, c.seuil, c.ratio, 0.1, 10.0, fs48, trace);
        ASSERT_EQ (trace.size(), niveaux.size());
        EXPECT_NEAR (trace.back(), c.attendue, 1e-5) << c.niveau << " " << c.seuil << " " << c.ratio;
    }
}

TEST (SimulerReduction, AttaqueEtRelacheAvecLeursPropresCoefficients)
{
    std::vector<float> niveaux (4000, 0.0f);
    std::fill (niveaux.begin() + 2000, niveaux.end(), -100.0f);
    std::vector<float> trace;
    multibande::simulerReduction (niveaux, -20.0, 2.0, 10.0, 100.0, fs48, trace);

    const double ca = 1.0 - std::exp (-1.0 / (0.010 * fs48));
    const double cr = 1.0 - std::exp (-1.0 / (0.100 * fs48));
    EXPECT_NEAR (trace[0], ca * 10.0, 1e-6);
    EXPECT_NEAR (trace[1], ca * 10.0 + ca * (10.0 - ca * 10.0), 1e-6);
    const double avant = trace[1999];
    EXPECT_NEAR (trace[2000], avant - cr * avant, 1e-5);

    // NaN times take their defaults (10 ms, 150 ms); times beyond the range are held to it.
    std::vector<float> x, y;
    multibande::simulerReduction (niveaux, -20.0, 2.0, pasNombre, pasNombre, fs48, x);
    multibande::simulerReduction (niveaux, -20.0, 2.0, 10.0, 150.0, fs48, y);
    EXPECT_EQ (x, y);
    multibande::simulerReduction (niveaux, -20.0, 2.0, 0.0, 1e6, fs48, x);
    multibande::simulerReduction (niveaux, -20.0, 2.0, 0.1, 3000.0, fs48, y);
    EXPECT_EQ (x, y);
}

// ---------------------------------------------------------------------------------------------
// Held-peak reduction over 300 ms windows

TEST (ReductionCretes, MedianeDeVingtFenetresSurSixSecondes)
{
    // 6 s at 48 kHz: windows of 14400 samples starting at 0 .. 19 x 14400. Each window's
    // largest reduction is its number (1 to 20), placed on its last sample.
    const int n = 6 * 48000;
    std::vector<float> trace ((size_t) n, 0.0f), niveaux ((size_t) n, -10.0f);
    for (int w = 0; w < 20; ++w)
        trace[(size_t) (w * 14400 + 14399)] = (float) (w + 1);
    EXPECT_DOUBLE_EQ (multibande::reductionCretes (trace, niveaux, fs48), 10.5);

    // Windows whose held level stays at or below -70 dB do not count.
    std::fill (niveaux.begin(), niveaux.begin() + 5 * 14400, -70.0f);
    EXPECT_DOUBLE_EQ (multibande::reductionCretes (trace, niveaux, fs48), 13.0); // 6..20
    std::fill (niveaux.begin(), niveaux.end(), -80.0f);
    EXPECT_EQ (multibande::reductionCretes (trace, niveaux, fs48), 0.0);
}

TEST (ReductionCretes, UneDerniereFenetreNeCompteQuAuDelaDeSaMoitie)
{
    const int w = 14400;
    std::vector<float> trace ((size_t) (2 * w + w / 2), 1.0f);
    std::fill (trace.begin() + w, trace.end(), 3.0f);
    std::fill (trace.begin() + 2 * w, trace.end(), 9.0f);
    std::vector<float> niveaux (trace.size(), 0.0f);
    // Windows at 0 and w only (2w + w/2 is not inside): median of 1 and 3.
    EXPECT_DOUBLE_EQ (multibande::reductionCretes (trace, niveaux, fs48), 2.0);
    trace.push_back (9.0f);
    niveaux.push_back (0.0f);
    EXPECT_DOUBLE_EQ (multibande::reductionCretes (trace, niveaux, fs48), 3.0); // 1, 3, 9

    // Too short for a single window; the shorter of the two vectors decides.
    const std::vector<float> court (w / 2, 5.0f), courtNiveaux (w / 2, 0.0f);
    EXPECT_EQ (multibande::reductionCretes (court, courtNiveaux, fs48), 0.0);
    EXPECT_EQ (multibande::reductionCretes (trace, courtNiveaux, fs48), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Threshold search

TEST (ChercherSeuil, BornesExactesEtDichotomieArrondieAuDixieme)
{
    struct Cas
    {
        const char* nom;
        std::function<double (double)> f;
        double cible, attendu, tolerance;
    };
    const Cas cas[] = {
        { "falling, crossing", [] (double t) { return -t / 10.0; }, 2.0, -20.0, 0.0 },
        { "falling, crossing off a tenth", [] (double t) { return -t / (3.0 * pi); }, 2.0, -18.8, 0.0 }, // -6 pi
        { "falling, too little at -60", [] (double t) { return -t / 100.0; }, 2.0, -60.0, 0.0 },
        { "falling, enough at 0", [] (double t) { return 3.0 - t / 100.0; }, 2.0, 0.0, 0.0 },
        { "rising, crossing", [] (double t) { return (t + 60.0) / 10.0; }, 2.0, -40.0, 0.0 },
        { "rising, enough at -60", [] (double t) { return 5.0 + t / 100.0; }, 2.0, -60.0, 0.0 },
        { "rising, too little at 0", [] (double t) { return 1.0 + t / 100.0; }, 2.0, 0.0, 0.0 },
        { "flat", [] (double) { return 1.0; }, 2.0, 0.0, 0.0 },
    };
    for (const auto& c : cas)
    {
        std::vector<double> sondes;
        const std::function<double (double)> sonde = [&] (double t)
        {
            sondes.push_back (t);
            return c.f (t);
        };
        const double s = multibande::chercherSeuil (sonde, c.cible);
        if (c.attendu == -60.0 || c.attendu == 0.0)
        {
            EXPECT_EQ (s, c.attendu) << c.nom;
            EXPECT_EQ (sondes.size(), 2u) << c.nom;
        }
        else
        {
            EXPECT_NEAR (s, c.attendu, 1e-9) << c.nom;
            EXPECT_TRUE (dixieme (s)) << c.nom;
            ASSERT_EQ (sondes.size(), 18u) << c.nom;
            EXPECT_EQ (sondes[2], -30.0) << c.nom;
            EXPECT_TRUE (sondes[3] == -15.0 || sondes[3] == -45.0) << c.nom;
            EXPECT_NEAR (std::abs (sondes[17] - sondes[16]), 60.0 / 65536.0, 1e-12) << c.nom;
        }
        EXPECT_EQ (sondes[0], -60.0) << c.nom;
        EXPECT_EQ (sondes[1], 0.0) << c.nom;
    }
}

// ---------------------------------------------------------------------------------------------
// Whole analyses

TEST (AnalyserAuto, UnEnregistrementInutilisableDonneLeReleveInitial)
{
    auto nulle = silence (2, 1.0);
    auto effacee = musique (1.0);
    effacee.clear();
    auto nonNombres = silence (1, 1.0), infinis = silence (2, 1.0);
    for (int j = 0; j < nonNombres.getNumSamples(); ++j)
    {
        nonNombres.setSample (0, j, std::numeric_limits<float>::quiet_NaN());
        for (int ch = 0; ch < 2; ++ch)
            infinis.setSample (ch, j, (j % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity());
    }
    const juce::AudioBuffer<float> vide (2, 0), sansCanal (0, 48000);
    auto son = musique (1.0);

    struct Cas
    {
        const char* nom;
        juce::AudioBuffer<float> const* tampon;
        double fs;
    };
    const Cas cas[] = {
        { "no sample", &vide, fs48 },       { "no channel", &sansCanal, fs48 },
        { "rate 0", &son, 0.0 },             { "negative rate", &son, -48000.0 },
        { "rate not a number", &son, pasNombre },  { "all zero", &nulle, fs48 },
        { "cleared", &effacee, fs48 },       { "all NaN", &nonNombres, fs48 },
        { "all infinite", &infinis, fs48 },
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto a = multibande::analyserAuto (*c.tampon, c.fs, coupesDefaut);
        EXPECT_EQ (a.creteEntree, -150.0);
        for (const auto& b : a.bandes)
            attendreInitiale (b);
    }
}

TEST (AnalyserAuto, CinquanteDecibelsSousLePleinSontLaLimite)
{
    // Just below: the peak is reported, the bands stay as they were.
    auto bas = silence (2, 3.0);
    ajouterSinus (bas, 2000.0, constante (std::pow (10.0, -50.1 / 20.0)));
    const auto a = multibande::analyserAuto (bas, fs48, coupesDefaut);
    EXPECT_NEAR (a.creteEntree, -50.1, 1e-4);
    for (const auto& b : a.bandes)
        attendreInitiale (b);

    // The float nearest -50 dBFS: the analysis runs.
    auto juste = silence (2, 3.0);
    const float crete = (float) std::pow (10.0, -50.0 / 20.0);
    ajouterSinus (juste, 2000.0, constante (0.9 * crete));
    juste.setSample (0, 1000, crete);
    const auto b = multibande::analyserAuto (juste, fs48, coupesDefaut);
    EXPECT_EQ (b.creteEntree, -50.0);
    attendreCoherente (b, 2);
    EXPECT_EQ (b.bandes[2].attaque, 15.0);
}

TEST (AnalyserAuto, NonNombresEtEchantillonsEnormesValentZeroPourLesFiltres)
{
    const auto original = musique();
    auto zeros = original, nonNombres = original, enormes = original, infinis = original;
    for (int j : { 1000, 50000, 100001 })
        for (int ch = 0; ch < 2; ++ch)
        {
            zeros.setSample (ch, j, 0.0f);
            nonNombres.setSample (ch, j, std::numeric_limits<float>::quiet_NaN());
            enormes.setSample (ch, j, ch == 0 ? 2.0e6f : -2.0e6f);
            infinis.setSample (ch, j, ch == 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
        }
    const auto z = multibande::analyserAuto (zeros, fs48, coupesDefaut);
    const auto n = multibande::analyserAuto (nonNombres, fs48, coupesDefaut);
    const auto e = multibande::analyserAuto (enormes, fs48, coupesDefaut);
    const auto i = multibande::analyserAuto (infinis, fs48, coupesDefaut);

    for (int k = 0; k < 4; ++k)
        attendreCoherente (z, k);
    attendreEgales (n, z);
    attendreEgales (e, z);
    attendreEgales (i, z);
    EXPECT_EQ (n.creteEntree, z.creteEntree);
    EXPECT_EQ (i.creteEntree, z.creteEntree); // the peak of the finite samples: always a number
    EXPECT_NEAR (e.creteEntree, 20.0 * std::log10 (2.0e6), 1e-4); // the peak itself is what it is
}

TEST (AnalyserAuto, LesCanauxStereoSontLies)
{
    // Levels follow the louder channel and energies scale alike in every band, so a left
    // channel at half the right one decides as the right one alone (the energy sums only
    // round differently).
    const auto droite = musique();
    juce::AudioBuffer<float> mono (1, droite.getNumSamples()), stereo (droite);
    mono.copyFrom (0, 0, droite, 1, 0, droite.getNumSamples());
    stereo.applyGain (0, 0, stereo.getNumSamples(), 0.5f);
    const auto m = multibande::analyserAuto (mono, fs48, coupesDefaut);
    attendreEgales (multibande::analyserAuto (stereo, fs48, coupesDefaut), m, 1e-6);

    // A third channel is ignored.
    juce::AudioBuffer<float> trois (3, droite.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        trois.copyFrom (ch, 0, stereo, ch, 0, stereo.getNumSamples());
    trois.clear (2, 0, trois.getNumSamples());
    trois.setSample (2, 10, 0.99f);
    attendreEgales (multibande::analyserAuto (trois, fs48, coupesDefaut), m, 1e-6);
}

TEST (AnalyserAuto, CoupesConditionneesCommeDansLeMoteur)
{
    const auto son = musique();
    const double avecNan[3] = { pasNombre, 800.0, 5000.0 };
    attendreEgales (multibande::analyserAuto (son, fs48, avecNan), multibande::analyserAuto (son, fs48, coupesDefaut));

    const double serrees[3] = { 100.0, 110.0, 120.0 }, ecartees[3] = { 100.0, 150.0, 225.0 };
    const auto a = multibande::analyserAuto (son, fs48, serrees);
    attendreEgales (a, multibande::analyserAuto (son, fs48, ecartees));
    // The split really moved: the 300 Hz tone now lies in the top band.
    EXPECT_NE (a.bandes[3].seuil, multibande::analyserAuto (son, fs48, coupesDefaut).bandes[3].seuil);
}

TEST (AnalyserAuto, UnSinusStableNeDebordeDansAucuneBandeQuelleQueSoitSaPhase)
{
    // The recording starts mid-playback, the filters at rest: that step must not read as a peak.
    for (const double f : { 50.0, 200.0, 1000.0, 3000.0, 8000.0, 12000.0 })
        for (const double phase : { 0.0, 0.5 * pi, 0.8 * pi })
        {
            auto son = silence (2, 3.0);
            for (int j = 0; j < son.getNumSamples(); ++j)
                for (int ch = 0; ch < 2; ++ch)
                    son.setSample (ch, j, (float) (0.5 * std::sin (2.0 * pi * f * j / fs48 + phase)));
            const auto a = multibande::analyserAuto (son, fs48, coupesDefaut);
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_LT (a.bandes[k].ecart, 1.0) << f << " Hz, phase " << phase << ", band " << k;
                EXPECT_FALSE (a.bandes[k].deborde) << f << " Hz, phase " << phase << ", band " << k;
            }
            // The peak is the recording's own, untouched by the fade.
            EXPECT_EQ (a.creteEntree, (double) (20.0f * std::log10 (son.getMagnitude (0, son.getNumSamples()))));
        }
}

TEST (AnalyserAuto, UnSinusStableRetientSesCretesDeDeuxDecibels)
{
    auto son = silence (2, 6.0);
    ajouterSinus (son, 2000.0, constante (0.5));
    const auto a = multibande::analyserAuto (son, fs48, coupesDefaut);

    EXPECT_NEAR (a.creteEntree, 20.0 * std::log10 (0.5), 1e-4);
    attendreCoherente (a, 2);
    const auto& b = a.bandes[2];
    EXPECT_LT (b.ecart, 1.0); // only the onset stands out a little
    EXPECT_FALSE (b.deborde);
    EXPECT_EQ (b.ratio, 1.6);
    EXPECT_EQ (b.attaque, 15.0);
    EXPECT_EQ (b.relache, 180.0);
    EXPECT_NEAR (b.cretes, 2.0, 0.05);
    // Steady level: the held level sits 2 / (1 - 1/1.6) = 5.33 dB above the threshold.
    EXPECT_GT (b.seuil, -20.0);
    EXPECT_LT (b.seuil, -5.0);
    EXPECT_NEAR (b.gain, 2.0, 0.1 + 1e-9);
    attendreAbsente (a, 0); // 2 kHz is about 100 dB down below 120 Hz
}

TEST (AnalyserAuto, GrosseCaisseAvecDesAigusDiscrets)
{
    auto son = silence (2, 6.0);
    for (int j = 0; j < son.getNumSamples(); ++j)
    {
        const double t = std::fmod (j / fs48, 0.5);
        const double phase = 2.0 * pi * (50.0 * t + 70.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
        const double kick = 0.9 * std::exp (-t / 0.08) * std::sin (phase);
        const double aigus = 0.0004 * std::sin (2.0 * pi * 10000.0 * j / fs48);
        for (int ch = 0; ch < 2; ++ch)
            son.setSample (ch, j, (float) (kick + aigus));
    }
    const auto a = multibande::analyserAuto (son, fs48, coupesDefaut);

    attendreCoherente (a, 0);
    EXPECT_NEAR (a.bandes[0].cretes, 2.0 + 0.7 * std::clamp ((a.bandes[0].ecart - 3.0) / 4.0, 0.0, 1.0), 0.15);
    EXPECT_GT (a.bandes[0].gain, 0.0);
    // The highs are heard (above -70 dB) but lie more than 50 dB below the kick's energy.
    attendreAbsente (a, 3);
}

TEST (AnalyserAuto, RafalesAuGrandEcart)
{
    // Both tones at -40 dBFS except half a second at -6 dBFS in the fourth second.
    auto son = silence (2, 6.0);
    const auto enveloppe = [] (double t) { return t >= 3.0 && t < 3.5 ? 0.5 : 0.01; };
    ajouterSinus (son, 60.0, enveloppe);
    ajouterSinus (son, 10000.0, enveloppe);
    const auto a = multibande::analyserAuto (son, fs48, coupesDefaut);

    for (int k : { 0, 3 })
    {
        SCOPED_TRACE (k);
        attendreCoherente (a, k);
        const auto& b = a.bandes[k];
        EXPECT_GT (b.ecart, 30.0);
        EXPECT_TRUE (b.deborde);
        EXPECT_EQ (b.ratio, 3.0);
        EXPECT_EQ (b.relache, multibande::RELACHE_AUTO[k]);
        EXPECT_NEAR (b.cretes, 2.7, 0.1);
        // The burst is squeezed far harder than the typical peak: the make-up stops at 12 dB.
        EXPECT_GT (b.perte, 12.0);
        EXPECT_EQ (b.gain, 12.0);
    }
    EXPECT_EQ (a.bandes[0].attaque, 20.0);
    EXPECT_EQ (a.bandes[3].attaque, 2.0);
}

TEST (AnalyserAuto, LEcartPrendSixFenetresDUneSeconde)
{
    // A 60 Hz tone stepping up each second: -30, -28, -26, -24, -22, -18 dBFS.
    // Six windows: highest -18, median -25, spread 7. Dropping the last would give 4.
    const double paliers[6] = { -30, -28, -26, -24, -22, -18 };
    auto son = silence (2, 6.0);
    ajouterSinus (son, 60.0, [&] (double t) { return std::pow (10.0, paliers[std::min (5, (int) t)] / 20.0); });
    const auto a = multibande::analyserAuto (son, fs48, coupesDefaut);
    attendreCoherente (a, 0);
    EXPECT_NEAR (a.bandes[0].ecart, 7.0, 0.1);

    // 1.4 s: only the window at 0 is taken (the one at 1 s would need more than 1.5 s),
    // so a loud second half gives no spread.
    auto court = silence (2, 1.4);
    ajouterSinus (court, 60.0, [] (double t) { return t < 0.7 ? 0.01 : 0.5; });
    const auto c = multibande::analyserAuto (court, fs48, coupesDefaut);
    attendreCoherente (c, 0);
    EXPECT_EQ (c.bandes[0].ecart, 0.0);
    EXPECT_FALSE (c.bandes[0].deborde);
    EXPECT_EQ (c.bandes[0].ratio, 1.6);
    EXPECT_EQ (c.bandes[0].attaque, 30.0);
}

TEST (AnalyserAuto, AtteintLeHautDeLaPlageSurUneEntreeTresForte)
{
    // A band held 12 dB over full scale already gets its 2 dB at a threshold of 0 dB.
    auto son = silence (1, 3.0);
    ajouterSinus (son, 2000.0, constante (4.0));
    const auto a = multibande::analyserAuto (son, fs48, coupesDefaut);
    attendreCoherente (a, 2);
    EXPECT_EQ (a.bandes[2].seuil, 0.0);
    EXPECT_GT (a.bandes[2].cretes, 2.0);
}
