// The Zero Latency crossover tree: flat sum, Linkwitz-Riley slopes, state guard and its limits.

#include "engine/Arbre.h"
#include "engine/MoteurMultibande.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using C = std::complex<double>;
constexpr double pi = 3.14159265358979323846;
constexpr double fs = 48000.0;
const double coupes[3] = { 120.0, 800.0, 5000.0 };

struct Reponses : testing::Test
{
    std::vector<double> h[4];

    void SetUp() override
    {
        double coefs[3][3];
        for (int i = 0; i < 3; ++i)
            multibande::arbre::coefficients (coupes[i], fs, coefs[i]);
        double etats[11][2] {};
        for (auto& v : h)
            v.resize (16384);
        for (size_t n = 0; n < h[0].size(); ++n)
        {
            double bandes[4];
            multibande::arbre::separer (n == 0 ? 1.0 : 0.0, etats, coefs, bandes);
            for (int b = 0; b < 4; ++b)
                h[b][n] = bandes[b];
        }
    }

    C reponse (int b, double f) const
    {
        const C pas = std::polar (1.0, -2.0 * pi * f / fs);
        C z = 1.0, somme = 0.0;
        for (double v : h[b])
        {
            somme += v * z;
            z *= pas;
        }
        return somme;
    }

    /** Magnitude of the band from the prototypes: LR4 low 1/(1+x⁴), high x⁴/(1+x⁴), all-pass 1. */
    static double attendue (int b, double f)
    {
        auto x = [f] (int i) { return std::tan (pi * f / fs) / std::tan (pi * coupes[i] / fs); };
        auto bas = [&] (int i) { return 1.0 / (1.0 + std::pow (x (i), 4.0)); };
        auto haut = [&] (int i) { return 1.0 - bas (i); };
        switch (b)
        {
            case 0: return bas (1) * bas (0);
            case 1: return bas (1) * haut (0);
            case 2: return haut (1) * bas (2);
            default: return haut (1) * haut (2);
        }
    }

    static double db (double v) { return 20.0 * std::log10 (v); }
};

TEST_F (Reponses, SommePlateDe20HzA20kHz)
{
    for (double f = 20.0; f <= 20000.0; f *= 1.07)
    {
        const C somme = reponse (0, f) + reponse (1, f) + reponse (2, f) + reponse (3, f);
        ASSERT_NEAR (db (std::abs (somme)), 0.0, 0.01) << f << " Hz";
    }
}

TEST_F (Reponses, PentesDeLinkwitzRiley)
{
    for (int b = 0; b < 4; ++b)
        for (double f = 20.0; f <= 20000.0; f *= 1.19)
        {
            const double a = attendue (b, f);
            if (a > 1e-5)
            {
                ASSERT_NEAR (db (std::abs (reponse (b, f))), db (a), 0.01) << "bande " << b << ", " << f << " Hz";
            }
        }

    // Two and three octaves beyond each edge, every band falls by at least 24 dB per octave.
    struct Bord
    {
        int bande;
        double f, sens;
    };
    const Bord bords[] = { { 0, 120, 1 }, { 1, 120, -1 }, { 1, 800, 1 }, { 2, 800, -1 },
                           { 2, 5000, 1 }, { 3, 5000, -1 } };
    for (const auto& bord : bords)
    {
        const double proche = bord.sens > 0 ? bord.f * 2 : bord.f / 4;
        const double loin = bord.sens > 0 ? bord.f * 4 : bord.f / 8;
        const double chute = db (std::abs (reponse (bord.bande, proche))) - db (std::abs (reponse (bord.bande, loin)));
        EXPECT_GT (chute, 23.5) << "bande " << bord.bande << " au-dela de " << bord.f;
    }
    // Far from its neighbours the slope is the fourth-order one: 24.1 dB from 30 to 15 Hz.
    EXPECT_NEAR (db (std::abs (reponse (1, 30.0))) - db (std::abs (reponse (1, 15.0))), 24.08, 0.05);
}

TEST (Arbre, UnEtatNonNombreRepartDeZero)
{
    double a[3];
    multibande::arbre::coefficients (800.0, fs, a);
    double etat[2] = { std::nan (""), 1.0 };
    multibande::arbre::pas (0.5, etat, a);
    EXPECT_EQ (etat[0], 0.0);
    EXPECT_EQ (etat[1], 0.0);

    double grand[2] = { 2e15, 0.0 };
    multibande::arbre::pas (0.0, grand, a);
    EXPECT_EQ (grand[0], 0.0);

    double infime[2] = { 1e-30, 0.0 };
    multibande::arbre::pas (0.0, infime, a);
    EXPECT_EQ (infime[0], 0.0); // flushed below 1e-25

    // A DC input settles in band 0; the other bands settle to 0.
    double coefs[3][3];
    for (int i = 0; i < 3; ++i)
        multibande::arbre::coefficients (coupes[i], fs, coefs[i]);
    double etats[11][2] {};
    double bandes[4];
    for (int n = 0; n < 48000; ++n)
        multibande::arbre::separer (0.25, etats, coefs, bandes);
    EXPECT_NEAR (bandes[0], 0.25, 1e-12);
    for (int b = 1; b < 4; ++b)
        EXPECT_NEAR (bandes[b], 0.0, 1e-12);
}

TEST (Arbre, LesDeuxVoiesEnParallelleCalculentCommeUneSeule)
{
    // Stereo runs both channels in the lanes of one vector; each lane must give the
    // scalar result bit for bit, guard included (huge and non-finite inputs).
    double coefs[3][3];
    multibande::arbre::Paire coefsPaire[3][3];
    for (int i = 0; i < 3; ++i)
    {
        multibande::arbre::coefficients (coupes[i], fs, coefs[i]);
        for (int k = 0; k < 3; ++k)
            coefsPaire[i][k] = multibande::arbre::Paire { coefs[i][k], coefs[i][k] };
    }
    double etats[2][11][2] {};
    multibande::arbre::Paire etatsPaire[11][2] {};
    std::mt19937 alea (11);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    for (int n = 0; n < 20000; ++n)
    {
        double x[2] = { u (alea), u (alea) * 1e-3 };
        if (n % 997 == 0)
            x[n % 2] = 1e300;
        if (n % 1999 == 0)
            x[1] = std::nan ("");
        double bandes[2][4];
        for (int ch = 0; ch < 2; ++ch)
            multibande::arbre::separer (x[ch], etats[ch], coefs, bandes[ch]);
        multibande::arbre::Paire paire[4];
        multibande::arbre::separerDe (multibande::arbre::Paire { x[0], x[1] }, etatsPaire, coefsPaire, paire);
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int b = 0; b < 4; ++b)
                ASSERT_EQ (std::memcmp (&bandes[ch][b], &paire[b][ch], sizeof (double)), 0) << n;
            for (int s = 0; s < 11; ++s)
                for (int k = 0; k < 2; ++k)
                    ASSERT_EQ (std::memcmp (&etats[ch][s][k], &etatsPaire[s][k][ch], sizeof (double)), 0) << n;
        }
    }
}
TEST (Arbre, BornesDeLaGardeDesEtats)
{
    // Each value is put in each of the 44 states in turn, the others at 1: `calmes` must never
    // say calm where the guard would act; where it says "not calm" the guard runs, so near a
    // limit it may (rows `prudent`). The guard of two lanes, SSE2 or scalar, is the scalar guard.
    using multibande::arbre::Paire;
    const double inf = HUGE_VAL, nan = std::nan ("");
    struct Cas
    {
        double v;
        bool dedans;  // the scalar definition: 1e-25 <= |v| < 1e15
        bool prudent; // `calmes` may answer false although v lies inside
    };
    const Cas cas[] = {
        { 0.0, false, false },
        { -0.0, false, false },
        { 1e-310, false, false },
        { std::nextafter (1e-25, 0.0), false, false },
        { 1e-25, true, true },
        { std::nextafter (1e-25, 1.0), true, true },
        { -1e-25, true, true },
        { 2e-25, true, false },
        { 1.0, true, false },
        { -3e14, true, false },
        { 9e14, true, false },
        { std::nextafter (1e15, 0.0), true, true },
        { 1e15, false, false },
        { -1e15, false, false },
        { std::nextafter (1e15, inf), false, false },
        { inf, false, false },
        { -inf, false, false },
        { nan, false, false },
    };
    auto memes = [] (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    for (const auto& c : cas)
    {
        const double m = std::abs (c.v);
        EXPECT_EQ (m >= 1e-25 && m < 1e15, c.dedans) << c.v;

        for (int s = 0; s < 11; ++s)
            for (int k = 0; k < 2; ++k)
                for (int voie = 0; voie < 2; ++voie)
                {
                    Paire etats[11][2];
                    for (auto& e : etats)
                        e[0] = e[1] = Paire { 1.0, 1.0 };
                    etats[s][k][voie] = c.v;
                    EXPECT_EQ (multibande::arbre::calmesScalaire (etats), c.dedans) << c.v;
                    const bool calme = multibande::arbre::calmes (etats);
                    if (c.prudent)
                        EXPECT_TRUE (! calme || c.dedans) << c.v;
                    else
                        EXPECT_EQ (calme, c.dedans) << c.v << ", état " << s << "." << k << ", voie " << voie;
                }

        // The guard on a section (v, 0.5) and (0.5, v), lane by lane against the scalar guard.
        for (int k = 0; k < 2; ++k)
        {
            double a = k == 0 ? c.v : 0.5, b = k == 0 ? 0.5 : c.v;
            Paire p1 { a, 0.5 }, p2 { b, 0.5 }, q1 = p1, q2 = p2;
            multibande::arbre::garder (a, b);
            multibande::arbre::garder (p1, p2);
            multibande::arbre::garderScalaire (q1, q2);
            EXPECT_TRUE (memes (p1[0], a) && memes (p2[0], b)) << c.v;
            EXPECT_TRUE (memes (q1[0], a) && memes (q2[0], b)) << c.v;
            EXPECT_TRUE (p1[1] == 0.5 && p2[1] == 0.5 && q1[1] == 0.5 && q2[1] == 0.5) << c.v;
            // The scalar guard itself: a state outside the upper limit (or NaN) restarts both,
            // one below the lower limit is flushed alone.
            const double attendu = c.dedans ? c.v : 0.0;
            const double autre = ! (m < 1e15) ? 0.0 : 0.5;
            EXPECT_TRUE (memes (k == 0 ? a : b, attendu)) << c.v;
            EXPECT_EQ (k == 0 ? b : a, autre) << c.v;
        }
    }
}

} // namespace
