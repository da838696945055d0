// Detectors, gain computer and band gain: the true-peak table, the knee, the attack
// timing, the detector lag and hold, and the band gains of solo, delta and a path switch.

#include "engine/Banc.h"
#include "engine/Detecteur.inl"
#include "engine/Fenetre.inl"
#include "engine/Gain.h"
#include "Essais.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using multibande::Moteur;

TEST (Compresseur, TableDInterpolation)
{
    const double rangees[2][16] = {
        { -0.005103, 0.010482, -0.018833, 0.031572, -0.051662, 0.087265, -0.172996, 0.900905,
          0.296269, -0.118594, 0.066547, -0.040393, 0.024526, -0.014217, 0.007482, -0.003250 },
        { -0.005825, 0.012595, -0.023220, 0.039432, -0.064637, 0.107532, -0.200264, 0.634388,
          0.634388, -0.200264, 0.107532, -0.064637, 0.039432, -0.023220, 0.012595, -0.005825 },
    };
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_NEAR (multibande::INTERPOLATION[0][k], rangees[0][k], 5e-7) << k;
        EXPECT_NEAR (multibande::INTERPOLATION[1][k], rangees[1][k], 5e-7) << k;
        EXPECT_EQ (multibande::INTERPOLATION[2][k], multibande::INTERPOLATION[0][15 - k]) << k;
    }
}

TEST (Compresseur, GenouDe6dB)
{
    // Threshold −20 dB, ratio 4.
    const double genou = std::exp ((-20.0 - 3.0) * 0.11512925464970229);
    auto visee = [&] (double dbfs) { return multibande::reductionVisee (std::pow (10.0, dbfs / 20.0), genou, -20.0, 0.75); };
    EXPECT_NEAR (visee (-20.0), 0.5625, 1e-12);
    EXPECT_NEAR (visee (-14.0), 4.5, 1e-12);
    EXPECT_NEAR (visee (-17.0), 4.5 * 0.75 * 6.0 * 6.0 / 12.0 / 4.5, 1e-12); // knee's top edge: 0.75·3
    EXPECT_NEAR (visee (-23.0), 0.0, 1e-12); // the knee's lower edge
    EXPECT_EQ (visee (-40.0), 0.0);
    EXPECT_EQ (multibande::reductionVisee (0.0, 0.0, -60.0, 0.5), 0.0); // no log of 0
    EXPECT_EQ (multibande::reductionVisee (1.0, genou, -20.0, 0.0), 0.0);  // ratio 1
}

TEST (Compresseur, AttaqueDe01msEn78Echantillons)
{
    const double c = multibande::coefficientTemps (0.1, 48000.0);
    EXPECT_NEAR (c, 0.188, 5e-4);
    double r = 0.0;
    int n = 0;
    while (r != 10.0 && n < 1000)
    {
        r = multibande::lisserReduction (r, 10.0, c, 0.0);
        ++n;
    }
    EXPECT_EQ (n, 78);
    // Release with its own coefficient.
    EXPECT_EQ (multibande::lisserReduction (10.0, 0.0, 1.0, 0.5), 5.0);
    EXPECT_EQ (multibande::coefficientTemps (0.0, 48000.0), 1.0);
}

TEST (Compresseur, DetecteurEnRetardDe8EtMaintienExact)
{
    for (int h : { 1, 48, 400 })
    {
        Moteur::Detecteur d;
        Moteur::Fenetre f;
        f.dimensionner (1682);
        int premier = -1, dernier = -1;
        for (long long i = 0; i < 1000; ++i)
        {
            const double bandes[8] = { i == 0 ? -1.0 : 0.0, 0, 0, 0, 0, 0, 0, 0 };
            const float niveau = f.pousser (d.niveau (bandes, 2, 4, false), i + 1, h);
            if (niveau > 0.0f)
            {
                EXPECT_EQ (niveau, 1.0f);
                if (premier < 0)
                    premier = (int) i;
                dernier = (int) i;
            }
        }
        EXPECT_EQ (premier, 8) << h;
        EXPECT_EQ (dernier - premier + 1, h);
    }
}

TEST (Compresseur, CreteVraieEntreLesEchantillons)
{
    // A sine at fs/4 sampled 45° off its peaks: every sample reads 0.707.
    Moteur::Detecteur simple, vraie;
    float niveauSimple = 0.0f, niveauVrai = 0.0f;
    for (int i = 0; i < 64; ++i)
    {
        const double x[1] = { std::sin (1.5707963267948966 * i + 0.7853981633974483) };
        niveauSimple = std::max (niveauSimple, simple.niveau (x, 1, 4, false));
        niveauVrai = std::max (niveauVrai, vraie.niveau (x, 1, 4, true));
    }
    EXPECT_NEAR (niveauSimple, 0.7071, 1e-4);
    EXPECT_GT (niveauVrai, 0.95f);
    EXPECT_LT (niveauVrai, 1.05f);

    // Non-finite and huge band values enter as 0.
    Moteur::Detecteur garde;
    for (double v : { std::nan (""), 2e6, -HUGE_VAL, 0.5 })
    {
        const double x[5] = { v, 0, 0, 0, v };
        for (int i = 0; i < 8; ++i)
            garde.niveau (x, 2, 4, true);
        EXPECT_TRUE (std::isfinite (garde.niveau (x, 2, 4, true)));
    }

    // The value they enter as: a run of each value reads as a run of 0 once it fills the ring,
    // and 1e6 itself still enters.
    struct Cas
    {
        double entree;
        float niveau; // held constant over the ring: the sample level and the true peak agree
    };
    const Cas cas[] = {
        { std::nan (""), 0.0f }, { 2e6, 0.0f }, { -HUGE_VAL, 0.0f }, { HUGE_VAL, 0.0f },
        { (double) std::nextafter (1e6f, 2e6f), 0.0f }, { -1e6, 1e6f }, { 0.5, 0.5f },
        { std::nextafter (1e6, 2e6), 1e6f }, // the guard judges the value as a float: this is 1e6f

    };
    for (const auto& c : cas)
        for (bool creteVraie : { false, true })
        {
            Moteur::Detecteur d;
            const double x[5] = { c.entree, 0, 0, 0, c.entree };
            float niveau = 0.0f;
            for (int i = 0; i < 16; ++i)
                niveau = d.niveau (x, 2, 4, creteVraie);
            if (creteVraie)
                EXPECT_NEAR (niveau, c.niveau, 1e-6f * c.niveau) << c.entree;
            else
                EXPECT_EQ (niveau, c.niveau) << c.entree;
        }
}

TEST (Compresseur, DetecteurConformeALaSommeSequentielle)
{
    // Reference: the ring read from the oldest value, each row summed from tap 0 up in float.
    std::mt19937 alea (5);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    Moteur::Detecteur d;
    std::vector<float> passe[2];
    for (int n = 0; n < 5000; ++n)
    {
        const double v[5] = { u (alea), 0, 0, 0, n % 301 == 0 ? 3e6 : u (alea) * 0.01 };
        for (int ch = 0; ch < 2; ++ch)
        {
            const float f = (float) v[ch * 4];
            passe[ch].push_back (std::abs (f) <= 1e6f ? f : 0.0f);
        }
        const float niveau = d.niveau (v, 2, 4, true);
        if (n < 15)
            continue;
        float attendu = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* x = passe[ch].data() + n - 15;
            attendu = std::max (attendu, std::abs (x[7]));
            for (int r = 0; r < 3; ++r)
            {
                float p = 0.0f;
                for (int k = 0; k < 16; ++k)
                    p += multibande::INTERPOLATION[r][k] * x[k];
                attendu = std::max (attendu, std::abs (p));
            }
        }
        ASSERT_EQ (niveau, attendu) << n;
    }
}

/** A processor prepared at 48 kHz and a 2-second stereo noise at −12 dBFS. */
struct Bruit : testing::Test
{
    MultibandeProcessor p;
    std::vector<std::vector<float>> signal;

    void SetUp() override
    {
        p.moteur.preparer (48000.0);
        signal = essais::bruit (2, 96000, 7, 0.25f);
    }
};

TEST_F (Bruit, DeltaPlusSortieCompresseeDonneLaSommeDesBandes)
{
    auto r = banc::compression();
    for (auto& b : r.bandes)
        b.gain = 0.0f;
    auto normal = signal, delta = signal;
    banc::traiter (p, normal, r, 512);

    MultibandeProcessor q;
    q.moteur.preparer (48000.0);
    r.delta = true;
    banc::traiter (q, delta, r, 512);

    // Sum of the four bands, by the same network.
    double somme = 0.0, ecart = 0.0, reduit = 0.0;
    essais::separerReference (signal, p.moteur.coefsFiltres, [&] (int ch, size_t i, const double* bandes)
        {
            const double tout = bandes[0] + bandes[1] + bandes[2] + bandes[3];
            ecart = std::max (ecart, std::abs ((double) normal[(size_t) ch][i] + delta[(size_t) ch][i] - tout));
            somme += tout * tout;
            reduit += (double) delta[(size_t) ch][i] * delta[(size_t) ch][i];
        });
    EXPECT_LT (ecart, 1e-6);
    EXPECT_GT (reduit, 0.05 * somme); // the delta carries what the compression took
}

TEST_F (Bruit, SoloNeLaissePasserQueSaBande)
{
    auto r = banc::neutres();
    r.bandes[1].solo = true;
    r.bandes[0].bypass = true;
    auto sortie = signal;
    banc::traiter (p, sortie, r, 1000);

    int differents = 0;
    ::testing::Message premier;
    essais::separerReference (signal, p.moteur.coefsFiltres, [&] (int ch, size_t i, const double* bandes)
        {
            if (sortie[(size_t) ch][i] != (float) bandes[1] && differents++ == 0)
                premier << "channel " << ch << ", sample " << i << ": " << sortie[(size_t) ch][i]
                        << " instead of " << (float) bandes[1];
        });
    EXPECT_EQ (differents, 0) << "first at " << premier;

    // Delta on with mix 0: every band gain is 0.
    auto silence = signal;
    auto r2 = banc::compression();
    r2.mix = 0.0f;
    r2.delta = true;
    MultibandeProcessor q;
    q.moteur.preparer (48000.0);
    banc::traiter (q, silence, r2, 1000);
    for (auto& voie : silence)
        for (float x : voie)
            ASSERT_EQ (x, 0.0f);
}

TEST_F (Bruit, LaReductionContinueApresUnChangementDeChemin)
{
    auto& m = p.moteur;
    auto r = banc::compression();
    auto debut = signal;
    debut[0].resize (48000);
    debut[1].resize (48000);
    banc::traiter (p, debut, r, 480);
    ASSERT_EQ (m.chemin, 0);
    double avant[4];
    for (int b = 0; b < 4; ++b)
    {
        avant[b] = m.etatsBandes[0][b].reduction;
        ASSERT_GT (avant[b], 5.0);
    }

    // To Linear Phase: the next block boundary seeds the Linear Phase bands.
    r.phase = 1;
    const int jusquA = m.lineaire.bloc - m.positionBloc + 4;
    std::vector<std::vector<float>> suite = { std::vector<float> (signal[0].begin() + 48000, signal[0].begin() + 48000 + jusquA),
                                              std::vector<float> (signal[1].begin() + 48000, signal[1].begin() + 48000 + jusquA) };
    banc::traiter (p, suite, r, jusquA);
    ASSERT_EQ (m.chemin, 1);
    for (int b = 0; b < 4; ++b)
        EXPECT_NEAR (m.etatsBandes[1][b].reduction, m.etatsBandes[0][b].reduction, 0.25 * avant[b]) << b;

    // And back: Zero Latency is seeded at the next chunk start from Linear Phase.
    for (int b = 0; b < 4; ++b)
        m.etatsBandes[1][b].reduction = 3.0 + b;
    r.phase = 0;
    std::vector<std::vector<float>> un = { { 0.0f }, { 0.0f } };
    banc::traiter (p, un, r, 1);
    EXPECT_EQ (m.chemin, 0);
    for (int b = 0; b < 4; ++b)
        EXPECT_NEAR (m.etatsBandes[0][b].reduction, 3.0 + b, 0.3);
}
} // namespace
