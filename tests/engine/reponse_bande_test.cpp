// The display's band response: its closed-form properties, and its agreement with
// the bands the running engine actually produces in both split modes.

#include "engine/Banc.h"
#include "engine/ReponseBande.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
using multibande::reponseBande;
using Complexe = std::complex<double>;
constexpr double pi = 3.14159265358979323846;
const double defaut[3] = { 120, 800, 5000 };

TEST (ReponseBande, PointsRemarquables)
{
    // Linear Phase: each low part is exactly one half at its own crossover.
    EXPECT_EQ (reponseBande (0, 120, defaut, 48000, 1), 0.5);
    EXPECT_EQ (reponseBande (3, 5000, defaut, 48000, 1), 0.5);
    EXPECT_NEAR (reponseBande (1, 800, defaut, 48000, 1).real(), 0.5, 1e-3);
    EXPECT_NEAR (reponseBande (2, 800, defaut, 48000, 1).real(), 0.5, 1e-3);
    EXPECT_EQ (reponseBande (1, 800, defaut, 48000, 1).imag(), 0.0);

    // 0 Hz: everything in band 0, in both modes; a negative frequency or NaN counts as 0 Hz.
    for (int mode : { 0, 1 })
        for (double f : { 0.0, -50.0, std::nan ("") })
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ (std::abs (reponseBande (b, f, defaut, 48000, mode) - (b == 0 ? 1.0 : 0.0)), 0.0)
                    << "mode " << mode << ", f " << f << ", bande " << b;

    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        // Above 0.49999·fs the top of the range is evaluated.
        EXPECT_EQ (reponseBande (3, 30000, defaut, 48000, mode), reponseBande (3, 0.49999 * 48000, defaut, 48000, mode));
        // A crossover above 0.45·fs sits at 0.45·fs, as the engine designs it.
        const double haut[3] = { 120, 800, 30000 }, borne[3] = { 120, 800, 21600 };
        EXPECT_EQ (reponseBande (2, 15000, haut, 48000, mode), reponseBande (2, 15000, borne, 48000, mode));
        // Any band index but 1, 2 and 3 is band 0.
        for (int b : { 7, -1, 4 })
            EXPECT_EQ (reponseBande (b, 300, defaut, 48000, mode), reponseBande (0, 300, defaut, 48000, mode));
    }
}

TEST (ReponseBande, SommesDesBandes)
{
    const double jeux[][3] = { { 120, 800, 5000 }, { 30, 45, 67.5 }, { 2000, 9000, 21600 } };
    for (const auto& c : jeux)
        for (double f = 5.0; f < 24000.0; f *= 1.07)
        {
            Complexe zl = 0.0, lin = 0.0;
            for (int b = 0; b < 4; ++b)
            {
                zl += reponseBande (b, f, c, 48000, 0);
                lin += reponseBande (b, f, c, 48000, 1);
            }
            // Zero Latency: three all-passes in series. Linear Phase: the bands telescope to 1.
            ASSERT_NEAR (std::abs (zl), 1.0, 1e-12) << f;
            ASSERT_NEAR (lin.real(), 1.0, 1e-14) << f;
        }
}

/** Band `bande`'s measured response at 48 kHz: a 0.1 impulse through the engine with that
    band soloed and nothing reduced, transformed at each frequency. The Linear Phase
    result is taken back by its L samples of delay. */
std::vector<Complexe> mesurer (int bande, int mode, const double (&coupes)[3], const std::vector<double>& frequences)
{
    MultibandeProcessor p;
    p.moteur.preparer (48000);
    auto r = banc::sansReduction (mode);
    for (int i = 0; i < 3; ++i)
        r.coupes[i] = (float) coupes[i];
    r.bandes[bande].solo = true;

    std::vector<std::vector<float>> s (1, std::vector<float> (12288, 0.0f));
    s[0][0] = 0.1f;
    banc::traiter (p, s, r, 512);

    const int retard = mode == 1 ? p.moteur.lineaire.latence : 0;
    std::vector<Complexe> h;
    for (double f : frequences)
    {
        Complexe somme = 0.0;
        for (size_t t = 0; t < s[0].size(); ++t)
            somme += (double) s[0][t] * std::polar (1.0, -2.0 * pi * f / 48000.0 * ((double) t - retard));
        h.push_back (somme / 0.1);
    }
    return h;
}

TEST (ReponseBande, AccordeAuMoteurDansLesBandesPassantes)
{
    const double jeux[][3] = { { 120, 800, 5000 }, { 60, 1500, 12000 } };
    for (const auto& c : jeux)
    {
        std::vector<double> frequences (c, c + 3);
        for (double f = 20.0; f < 21000.0; f *= 1.12)
            frequences.push_back (f);

        for (int mode : { 0, 1 })
            for (int b = 0; b < 4; ++b)
            {
                SCOPED_TRACE (testing::Message() << "coupes " << c[0] << ", mode " << mode << ", bande " << b);
                const auto h = mesurer (b, mode, c, frequences);
                int comparees = 0;
                for (size_t i = 0; i < frequences.size(); ++i)
                {
                    const Complexe attendu = reponseBande (b, frequences[i], c, 48000, mode);
                    if (std::abs (attendu) < 0.5)
                        continue; // outside the pass band
                    ++comparees;
                    EXPECT_NEAR (20.0 * std::log10 (std::abs (h[i]) / std::abs (attendu)), 0.0, 0.1) << frequences[i];
                    // Zero Latency phase follows the tree; Linear Phase has none.
                    EXPECT_NEAR (std::arg (h[i] / attendu), 0.0, 0.01) << frequences[i];
                }
                EXPECT_GT (comparees, 3);
            }
    }
}
} // namespace
