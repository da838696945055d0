// The block driver: chunking, published meters, scope ring, neutral transparency,
// the crossfade between the split paths, and robustness against bad input.

#include "engine/Banc.h"
#include "Essais.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
// Each test gets its own processor, prepared at 48 kHz before the test body runs.
struct Moteur48k : testing::Test
{
    MultibandeProcessor p;
    void SetUp() override { p.moteur.preparer (48000.0); }
};

TEST_F (Moteur48k, NeutreEnZeroLatenceLaSortieEstLEntree)
{
    for (int canaux : { 1, 2 })
    {
        // Preparing again at the start of each pass means the stereo pass does not inherit filter
        // or meter state from the mono pass.
        p.moteur.preparer (48000.0);
        auto s = essais::bruit (canaux, 20000, 3, 0.3f);
        s[0][100] = 2e6f;
        s[0][200] = std::numeric_limits<float>::quiet_NaN();
        s[0][300] = -std::numeric_limits<float>::infinity();
        const auto entree = s;
        banc::traiter (p, s, banc::neutres(), 700);
        for (size_t ch = 0; ch < s.size(); ++ch)
            for (size_t i = 0; i < s[0].size(); ++i)
            {
                const float x = entree[ch][i];
                // Samples with a magnitude up to 1e6 must pass unchanged, and any others must come
                // out as 0. NaN fails the comparison, so the NaN at 200 becomes 0, as do 2e6 at
                // 100 and −inf at 300.
                ASSERT_EQ (s[ch][i], std::abs (x) <= 1e6f ? x : 0.0f) << canaux << " voies, " << i;
            }
        // exchange reads each band's peak reduction and clears it. Neutral settings must have
        // reduced nothing.
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ (p.reductionCrete[b].exchange (0.0f), 0.0f);
    }
}

TEST_F (Moteur48k, NeutreEnPhaseLineaireLaSortieEstLEntreeRetardee)
{
    auto s = essais::bruit (2, 12000, 4, 0.3f);
    s[1][50] = std::numeric_limits<float>::quiet_NaN();
    const auto entree = s;
    banc::traiter (p, s, banc::neutres (1), 512);
    const size_t L = (size_t) p.moteur.lineaire.latence;
    // At 48 kHz the Linear Phase path is expected to delay by exactly 4096 samples.
    ASSERT_EQ (L, 4096u);
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < s[0].size(); ++i)
        {
            // The first L outputs are silence, and after that the output is the input shifted by
            // L. The NaN written at sample 50 of the right channel therefore shows up as 0 at
            // output 4146.
            const float x = i >= L ? entree[ch][i - L] : 0.0f;
            ASSERT_EQ (s[ch][i], std::isnan (x) ? 0.0f : x) << ch << ", " << i;
        }
}

TEST_F (Moteur48k, UnBlocDe2500EstTraiteEnTroisMorceaux)
{
    const auto r = banc::compression();
    auto entier = essais::bruit (2, 2500, 5, 0.3f);
    auto morceaux = entier;

    MultibandeProcessor q;
    q.moteur.preparer (48000.0);
    // These meters are preset so the test can tell accumulated values from replaced ones. The
    // sample count 7 plus 2500 must give 2507, band 1's sum must keep its 100 on top of the run,
    // and band 2's peak of 1000 is expected to survive the run.
    q.sommeReduction[1] = 100.0;
    q.reductionCrete[2] = 1000.0f;
    q.echantillons = 7;

    banc::traiter (q, entier, r, 2500);
    EXPECT_EQ (q.echantillons.load(), 2507);
    EXPECT_EQ (q.positionAnneau.load(), 2500);

    // The same work as three host blocks of 1024, 1024 and 452.
    std::vector<float> sommes[4];
    for (int o : { 0, 1024, 2048 })
    {
        // The three chunk lengths are 1024, 1024 and 2500 − 2048 = 452.
        const int n = std::min (1024, 2500 - o);
        float* voies[2] = { morceaux[0].data() + o, morceaux[1].data() + o };
        juce::AudioBuffer<float> tampon (voies, 2, n);
        // p processes the same audio in three calls, and the meters are read and cleared after
        // each call. Their totals can then be compared with q's single call of 2500 samples.
        p.traiterMoteur (tampon, 2, r);
        for (int b = 0; b < 4; ++b)
            sommes[b].push_back ((float) p.sommeReduction[b].exchange (0.0));
    }
    // Splitting into host blocks must not change a single output sample.
    EXPECT_EQ (entier, morceaux);
    for (int b = 0; b < 4; ++b)
    {
        EXPECT_GT (sommes[b][2], 0.0f);
        // The three per-call sums must add up to q's sum for the band, less the preset 100 on band
        // 1. The tolerance scales with the last call's sum.
        EXPECT_NEAR (q.sommeReduction[b].load() - (b == 1 ? 100.0 : 0.0),
                     (double) sommes[b][0] + sommes[b][1] + sommes[b][2], 1e-3 * sommes[b][2]);
        EXPECT_EQ (q.reductionCrete[b].load(), b == 2 ? 1000.0f : p.reductionCrete[b].load());
        EXPECT_EQ (q.niveauAffichage[b].load(), p.niveauAffichage[b].load());
        EXPECT_GT (q.niveauCrete[b].load(), 0.0f);
        EXPECT_EQ (q.reductionAffichage[b].load(), p.reductionAffichage[b].load());
    }

    // An empty block still publishes the ring index and adds nothing.
    q.positionAnneau = 12345;
    juce::AudioBuffer<float> vide (2, 0);
    q.traiterMoteur (vide, 2, r);
    EXPECT_EQ (q.positionAnneau.load(), 12345);
    EXPECT_EQ (q.echantillons.load(), 2507);
}

TEST_F (Moteur48k, AnneauDeLOscilloscope)
{
    // Stereo: (L + R)/2; the index wraps at 2^30.
    const int depart = (1 << 30) - 3;
    // Starting 3 below 2^30, six samples wrap the index to (2^30 − 3 + 6) mod 2^30 = 3.
    p.positionAnneau = depart;
    std::vector<std::vector<float>> s = { { 0.5f, 0.25f, -1.0f, 0.0f, 0.125f, 1.0f }, { 0.5f, 0.75f, 1.0f, 0.5f, 0.125f, -0.5f } };
    const auto entree = s;
    banc::traiter (p, s, banc::neutres(), 6);
    EXPECT_EQ (p.positionAnneau.load(), 3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (p.anneauSortie[(depart + i) & 8191].load(), (entree[0][(size_t) i] + entree[1][(size_t) i]) * 0.5f) << i;

    // Mono: the sample itself, after processing (here the output gain of +6 dB).
    auto r = banc::neutres();
    // An output gain of 6 makes the engine scale every sample by 10^(6/20), about 1.995.
    r.sortie = 6.0f;
    p.moteur.preparer (48000.0);
    const std::vector<float> mono = { 0.5f, -0.25f, 0.0f };
    std::vector<std::vector<float>> m = { mono };
    banc::traiter (p, m, r, 3);
    // The index continues from 3, so three mono samples bring it to 6 and fill slots 3, 4 and 5.
    EXPECT_EQ (p.positionAnneau.load(), 6);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (m[0][i], (float) (mono[i] * std::pow (10.0, 6.0 / 20.0)));
        EXPECT_EQ (p.anneauSortie[3 + i].load(), m[0][i]);
    }
}

/** Runs `n` samples of `s` from `debut` with `r` and returns their outputs. */
void suite (MultibandeProcessor& p, std::vector<std::vector<float>>& s, size_t debut, size_t n,
            const multibande::Reglages& r, int bloc)
{
    // suite copies the slice, processes it, then writes it back in place. The engine's state
    // therefore carries across consecutive calls, as it would in a host.
    std::vector<std::vector<float>> morceau;
    for (auto& voie : s)
        morceau.emplace_back (voie.begin() + (long) debut, voie.begin() + (long) (debut + n));
    banc::traiter (p, morceau, r, bloc);
    for (size_t ch = 0; ch < s.size(); ++ch)
        std::copy (morceau[ch].begin(), morceau[ch].end(), s[ch].begin() + (long) debut);
}

TEST_F (Moteur48k, FonduEntreLesCheminsEn960Echantillons)
{
    const size_t L = 4096;
    auto s = essais::bruit (2, 40000, 6, 0.3f);
    const auto x = s;
    // d is the Linear Phase path's neutral output: the input delayed by L, with silence before
    // sample L.
    auto d = [&] (size_t ch, size_t i) { return i >= L ? x[ch][i - L] : 0.0f; };

    // Linear Phase from the first chunk, then Zero Latency from a chunk start.
    suite (p, s, 0, 10000, banc::neutres (1), 500);
    suite (p, s, 10000, 10000, banc::neutres (0), 500);

    // Y is the weight of the Linear Phase output and starts at 1. It drops by pasFondu each sample
    // until it reaches 0, and from then on only the direct input y0 is expected.
    double Y = 1.0;
    size_t fondu = 0;
    for (size_t i = 10000; i < 20000; ++i)
    {
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const double y0 = x[ch][i], y1 = d (ch, i);
            const double attendu = Y == 0.0 ? y0 : y0 + (y1 - y0) * Y;
            ASSERT_EQ (s[ch][i], (float) attendu) << i;
        }
        if (Y > 0.0)
            ++fondu;
        Y = std::max (Y - p.moteur.pasFondu, 0.0);
    }
    // Exactly 960 samples carry a nonzero Linear Phase weight, which fixes pasFondu's step count
    // at 48 kHz.
    EXPECT_EQ (fondu, 960u);

    // Back to Linear Phase: at the next block boundary (256 samples), then 960 samples of fade.
    suite (p, s, 20000, 20000, banc::neutres (1), 500);
    size_t bord = 0;
    // bord is the first sample where the output stops equalling the dry input, which is where the
    // fade back starts.
    for (size_t i = 20000; i < 40000 && bord == 0; ++i)
        if (s[0][i] != x[0][i] || s[1][i] != x[1][i])
            bord = i;
    // 20000 is not a multiple of 256, so the switch must wait for 20224, the next multiple of 256.
    // The upper bound of 20256 allows that wait and nothing later.
    EXPECT_EQ (bord % 256, 0u);
    EXPECT_LE (bord, 20256u);
    // From 959 samples into the fade, the output must be the pure delayed input, while sample bord
    // + 958 must still be a mix.
    for (size_t i = bord + 959; i < 40000; ++i)
        for (size_t ch = 0; ch < 2; ++ch)
            ASSERT_EQ (s[ch][i], d (ch, i)) << i;
    EXPECT_NE (s[0][bord + 958], d (0, bord + 958));
}

TEST (MoteurRobuste, EntreesEtReglagesAberrants)
{
    MultibandeProcessor p;
    // A fixed seed makes every failure reproducible from the same sequence of rates, settings and
    // blocks.
    std::mt19937 alea (20240611);
    auto uniforme = [&] (double a, double b) { return std::uniform_real_distribution<double> (a, b) (alea); };
    auto chance = [&] (double q) { return uniforme (0.0, 1.0) < q; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const double frequences[] = { 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 };

    auto valeur = [&] (double bas, double haut) -> float
    {
        // About 5% of values drawn are NaN and another 5% are ±infinity. The remaining draws fall
        // outside each setting's sensible range on both sides.
        if (chance (0.05))
            return nan;
        if (chance (0.05))
            return chance (0.5) ? inf : -inf;
        return (float) uniforme (bas, haut);
    };

    multibande::Reglages r;
    long long total = 0;
    std::vector<std::vector<float>> s;
    while (total < 600000)
    {
        if (total == 0 || chance (0.03))
            p.moteur.preparer (frequences[alea() % 11]);
        if (chance (0.3))
        {
            for (auto& c : r.coupes)
                c = chance (0.2) ? 1000.0f : valeur (-100, 30000);
            for (auto& b : r.bandes)
                b = { valeur (-100, 20), valeur (-1, 40), valeur (-5, 500), valeur (-5, 5000), valeur (-30, 30),
                      chance (0.1), chance (0.2) };
            r.phase = chance (0.5) ? 1 : 0;
            r.sortie = valeur (-30, 30);
            r.mix = valeur (-50, 150);
            r.delta = chance (0.2);
        }
        const int canaux = chance (0.5) ? 2 : 1;
        // About one block in ten is empty. The other blocks have from 0 to 5000 samples, which
        // crosses every internal chunk size.
        const int n = chance (0.1) ? 0 : (int) (alea() % 5001);
        s.assign ((size_t) canaux, std::vector<float> ((size_t) n));
        // Signal levels span 10^−6 to 10^0.5, from near silence to about 3.16, well above full
        // scale.
        const float niveau = (float) std::pow (10.0, uniforme (-6, 0.5));
        for (auto& voie : s)
            for (auto& v : voie)
            {
                v = (float) uniforme (-niveau, niveau);
                if (chance (0.001))
                {
                    // The rare specials include values at and beyond the 1e6 limit, infinities,
                    // NaN and the subnormal 1e-40.
                    const float speciaux[] = { 2e6f, -2e6f, inf, -inf, nan, 1e-40f, 1e6f };
                    v = speciaux[alea() % 7];
                }
            }
        // Empty blocks are counted but never handed to the driver.
        if (n > 0)
            banc::traiter (p, s, r, n);
        total += n;
        for (auto& voie : s)
            for (float v : voie)
                ASSERT_TRUE (std::isfinite (v)) << "après " << total << " échantillons";
    }
    for (int b = 0; b < 4; ++b)
    {
        EXPECT_TRUE (std::isfinite (p.sommeReduction[b].load()));
        EXPECT_TRUE (std::isfinite (p.reductionCrete[b].load()));
        EXPECT_TRUE (std::isfinite (p.niveauCrete[b].load()));
    }

    // The engine still works: neutral is transparent, compression compresses.
    p.moteur.preparer (48000.0);
    auto propre = essais::bruit (2, 30000, 9, 0.3f);
    const auto entree = propre;
    banc::traiter (p, propre, banc::neutres(), 512);
    EXPECT_EQ (propre, entree);

    // The peaks are cleared so that the compression run alone has to push every band's reduction
    // above 3.
    for (int b = 0; b < 4; ++b)
        p.reductionCrete[b] = 0.0f;
    banc::traiter (p, propre, banc::compression(), 512);
    for (int b = 0; b < 4; ++b)
        EXPECT_GT (p.reductionCrete[b].load(), 3.0f) << b;
}
} // namespace
