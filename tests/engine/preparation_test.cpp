// Engine preparation: Linear Phase sizes per rate, window capacities, re-preparation,
// and the untouched audio of an engine never prepared.

#include "engine/Banc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Tailles
{
    double fs;
    int latence, bloc, demi, filtre, fft, capacite;
};

TEST (Preparation, TaillesSelonLaFrequence)
{
    // Latency doubles per doubling of rate band; bloc is latence/16, demi is 15·bloc, filtre is
    // 2·demi + 1, and fft is 2·bloc. Every capacity in the table equals ceil(0.035·fs) + 2, for
    // example 1680 + 2 = 1682 at 48 kHz.
    const Tailles cas[] = {
        { 8000, 1024, 64, 960, 1921, 128, 282 },
        { 16000, 1024, 64, 960, 1921, 128, 562 },
        { 22050, 2048, 128, 1920, 3841, 256, 774 },
        { 32000, 2048, 128, 1920, 3841, 256, 1122 },
        { 44100, 4096, 256, 3840, 7681, 512, 1546 },
        { 48000, 4096, 256, 3840, 7681, 512, 1682 },
        { 88200, 8192, 512, 7680, 15361, 1024, 3089 },
        { 96000, 8192, 512, 7680, 15361, 1024, 3362 },
        { 176400, 16384, 1024, 15360, 30721, 2048, 6176 },
        { 192000, 16384, 1024, 15360, 30721, 2048, 6722 },
    };
    for (const auto& t : cas)
    {
        SCOPED_TRACE (t.fs);
        multibande::Moteur m;
        m.preparer (t.fs);
        const auto& li = m.lineaire;
        EXPECT_EQ (li.latence, t.latence);
        EXPECT_EQ (li.bloc, t.bloc);
        EXPECT_EQ (li.demiLongueur, t.demi);
        EXPECT_EQ (li.longueurFiltre, t.filtre);
        EXPECT_EQ (li.tailleFft, t.fft);
        EXPECT_EQ (li.partitions, 31);
        // The 31 partitions must cover the whole filter: at 48 kHz, 31·256 = 7936 ≥ 7681.
        EXPECT_GE (li.partitions * li.bloc, li.longueurFiltre);

        EXPECT_EQ (li.cosinus.size(), (size_t) t.fft / 2);
        EXPECT_EQ (li.inversion.size(), (size_t) t.fft);
        // The permutation is a bit reversal: index 1 maps to N/2, and the all-ones index N − 1
        // maps to itself.
        EXPECT_EQ (li.inversion[1], t.fft / 2);
        EXPECT_EQ (li.inversion[(size_t) t.fft - 1], t.fft - 1);
        // The twiddle at k = N/4 of exp(−2πik/N) has sine −1.
        EXPECT_FLOAT_EQ (li.sinus[(size_t) t.fft / 4], -1.0f); // sin(−π/2)
        EXPECT_EQ (m.entrees[1].size(), (size_t) t.fft);
        EXPECT_EQ (m.spectresRe.size(), (size_t) (31 * t.fft));
        EXPECT_EQ (m.filtresIm[1].size(), (size_t) (3 * 31 * t.fft));
        EXPECT_EQ (m.sortiesNouvelles[2][1].size(), (size_t) t.bloc);
        EXPECT_EQ (m.retard[0].size(), (size_t) t.latence);
        EXPECT_EQ (m.noyau.size(), (size_t) t.filtre);

        for (auto& parChemin : m.etatsBandes)
            for (auto& bande : parChemin)
            {
                EXPECT_EQ (bande.fenetre.capacite, t.capacite);
                EXPECT_EQ (bande.fenetre.valeurs.size(), (size_t) t.capacite);
                EXPECT_EQ (bande.fenetre.instants.size(), (size_t) t.capacite);
            }
        // The crossfade step spans 20 ms: 1/(0.02·48000) gives 960 steps at 48 kHz.
        EXPECT_DOUBLE_EQ (m.pasFondu, 1.0 / (0.02 * t.fs));
        EXPECT_TRUE (m.pret);
        EXPECT_TRUE (m.premierBloc);
    }
}

TEST (Preparation, LissageParDefautA48k)
{
    multibande::Moteur m;
    m.preparer (48000);
    EXPECT_NEAR (m.coefLissage, 0.0041580, 1e-7);
    EXPECT_NEAR (m.coefCoupes, 0.0010411, 1e-7);

    multibande::Moteur instantane;
    // A NaN smoothing time makes both coefficients 1, so every target is reached in one sample,
    // and the stored time becomes 0.
    instantane.lissage = std::nan ("");
    instantane.preparer (48000);
    EXPECT_EQ (instantane.coefLissage, 1.0);
    EXPECT_EQ (instantane.coefCoupes, 1.0);
    EXPECT_EQ (instantane.lissage, 0.0);
}

TEST (Preparation, UneSecondePreparationNeGardeRienDeLaPremiere)
{
    MultibandeProcessor p;
    p.moteur.preparer (96000);
    std::vector<std::vector<float>> signal (2, std::vector<float> (20000));
    for (size_t i = 0; i < signal[0].size(); ++i)
        signal[0][i] = signal[1][i] = 0.5f * (float) std::sin (0.01 * (double) i);
    banc::traiter (p, signal, banc::compression (1), 512);

    auto& m = p.moteur;
    // Re-preparation at a new rate must match a fresh engine in every size, coefficient, counter
    // and state, whatever the earlier run left behind.
    m.preparer (44100);

    multibande::Moteur neuf;
    neuf.preparer (44100);

    EXPECT_EQ (m.lineaire.latence, 4096);
    EXPECT_EQ (m.retard[0].size(), 4096u);
    EXPECT_EQ (m.coefLissage, neuf.coefLissage);
    EXPECT_EQ (m.coefCoupes, neuf.coefCoupes);
    EXPECT_EQ (m.pasFondu, neuf.pasFondu);
    EXPECT_EQ (m.compteur, 0);
    EXPECT_TRUE (m.premierBloc);
    EXPECT_FALSE (m.concu);
    // attaqueMs reads −1 after preparation, until the first chunk derives it again.
    EXPECT_EQ (m.attaqueMs[2], -1.0);
    for (auto& canal : m.etatsFiltres)
        for (auto& etat : canal)
            EXPECT_TRUE (etat[0] == 0.0 && etat[1] == 0.0);
    for (auto& parChemin : m.etatsBandes)
        for (auto& bande : parChemin)
        {
            // 1546 is the 44.1 kHz capacity from the table above.
            EXPECT_EQ (bande.fenetre.capacite, 1546);
            EXPECT_EQ (bande.fenetre.nombre, 0);
            EXPECT_EQ (bande.reduction, 0.0);
            EXPECT_EQ (bande.niveau, 0.0f);
            EXPECT_EQ (bande.detecteur.position, 0);
        }
    for (auto& v : m.retard)
        for (float x : v)
            ASSERT_EQ (x, 0.0f);
    for (float x : m.spectresRe)
        ASSERT_EQ (x, 0.0f);

    // The first chunk at the new rate derives everything from 44.1 kHz.
    std::vector<std::vector<float>> court (2, std::vector<float> (64, 0.0f));
    banc::traiter (p, court, multibande::Reglages(), 64);
    // The values are derived at 44.1 kHz: 44100/30 = 1470 samples for band 0, and the 25 ms
    // default attack spans 1102.5 samples.
    EXPECT_EQ (m.maintiens[0], 1470);
    EXPECT_NEAR (m.coefAttaque[0], 1.0 - std::exp (-1.0 / (0.025 * 44100.0)), 1e-15);
}

TEST (Preparation, AvantPreparationLeSonPasseIntact)
{
    MultibandeProcessor p;
    std::vector<std::vector<float>> signal (2, std::vector<float> (3000));
    for (size_t i = 0; i < signal[0].size(); ++i)
    {
        signal[0][i] = 0.9f * (float) std::sin (0.05 * (double) i);
        signal[1][i] = 0.3f;
    }
    // A NaN and a very large sample check that, unprepared, nothing is clamped or filtered.
    signal[0][10] = std::nanf ("");
    signal[1][11] = 5e6f;
    const auto avant = signal;
    banc::traiter (p, signal, banc::compression(), 3000);

    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < signal[0].size(); ++i)
        {
            // A NaN never compares equal, so its position is skipped.
            if (std::isnan (avant[(size_t) ch][i]))
                continue;
            ASSERT_EQ (signal[(size_t) ch][i], avant[(size_t) ch][i]);
        }
    for (int b = 0; b < 4; ++b)
    {
        // With no processing, the meters stay at zero.
        EXPECT_EQ (p.sommeReduction[b].load(), 0.0);
        EXPECT_EQ (p.reductionCrete[b].load(), 0.0f);
        EXPECT_EQ (p.niveauCrete[b].load(), 0.0f);
    }
    // Still counted and shown in the scope; a NaN is shown as 0.
    EXPECT_EQ (p.echantillons.load(), 3000);
    EXPECT_EQ (p.positionAnneau.load(), 3000);
    // The scope ring stores the mean of the two channels.
    EXPECT_FLOAT_EQ (p.anneauSortie[100].load(), (avant[0][100] + 0.3f) * 0.5f);
    EXPECT_EQ (p.anneauSortie[10].load(), 0.0f);
}
} // namespace
