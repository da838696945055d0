// The Linear Phase split: FFT, closed-form filter design, partitioned convolution,
// and the block step's redesign rules (threshold, crossfade, deferral while unheard).

#include "engine/Banc.h"
#include "Essais.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace
{
using Complexe = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

/** FFT tables for any power of two, built as preparation builds them. */
multibande::Moteur::Lineaire tables (int n)
{
    multibande::Moteur::Lineaire li;
    li.tailleFft = n;
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    for (int k = 0; k < n / 2; ++k)
    {
        li.cosinus.push_back ((float) std::cos (-2.0 * pi * k / n));
        li.sinus.push_back ((float) std::sin (-2.0 * pi * k / n));
    }
    for (int k = 0; k < n; ++k)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((k >> b) & 1) << (bits - 1 - b);
        li.inversion.push_back (r);
    }
    return li;
}

/** The transform exactly as the algorithm is written: exchanges, then each stage,
    group and butterfly in order. */
void fftLitterale (const multibande::Moteur::Lineaire& li, float* re, float* im)
{
    const int n = li.tailleFft;
    for (int i = 0; i < n; ++i)
        if (i < li.inversion[(size_t) i])
        {
            std::swap (re[i], re[li.inversion[(size_t) i]]);
            std::swap (im[i], im[li.inversion[(size_t) i]]);
        }
    for (int a = 2; a <= n; a *= 2)
        for (int g = 0; g < n; g += a)
            for (int i = 0; i < a / 2; ++i)
            {
                const float wr = li.cosinus[(size_t) (i * (n / a))], wi = li.sinus[(size_t) (i * (n / a))];
                const int x = g + i, y = g + i + a / 2;
                const float tr = re[y] * wr - im[y] * wi;
                const float ti = re[y] * wi + im[y] * wr;
                re[y] = re[x] - tr;
                im[y] = im[x] - ti;
                re[x] = re[x] + tr;
                im[x] = im[x] + ti;
            }
}

/** Response at `f` Hz of the taps of filter `i` in `slot`, read back from its partition
    spectra, with the centre tap n as time zero. */
Complexe reponseFiltre (const multibande::Moteur& m, int slot, int i, double f)
{
    const auto& li = m.lineaire;
    const int n = li.tailleFft;
    std::vector<float> re ((size_t) n), im ((size_t) n);
    Complexe h = 0.0;
    for (int j = 0; j < li.partitions; ++j)
    {
        const size_t ou = (size_t) ((i * li.partitions + j) * n);
        // Inverse by exchange, as the convolution does it.
        std::copy_n (m.filtresRe[slot].begin() + (ptrdiff_t) ou, n, re.begin());
        std::copy_n (m.filtresIm[slot].begin() + (ptrdiff_t) ou, n, im.begin());
        li.fft (im.data(), re.data());
        for (int k = 0; k < li.bloc; ++k)
        {
            const int tap = j * li.bloc + k - li.demiLongueur;
            h += (double) re[(size_t) k] / n * std::polar (1.0, -2.0 * pi * f / m.frequence * tap);
        }
    }
    return h;
}

TEST (Lineaire, FftEgaleLaTransformeeDirecte)
{
    std::mt19937 alea (7);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);

    auto verifier = [&] (const multibande::Moteur::Lineaire& li)
    {
        const int n = li.tailleFft;
        SCOPED_TRACE (n);
        std::vector<float> re ((size_t) n), im ((size_t) n);
        for (int k = 0; k < n; ++k)
        {
            re[(size_t) k] = u (alea);
            im[(size_t) k] = u (alea);
        }
        const auto xr = re, xi = im;
        li.fft (re.data(), im.data());

        double pire = 0.0;
        for (int k = 0; k < n; ++k)
        {
            Complexe attendu = 0.0;
            for (int t = 0; t < n; ++t)
                attendu += Complexe (xr[(size_t) t], xi[(size_t) t]) * std::polar (1.0, -2.0 * pi * ((long long) k * t % n) / n);
            pire = std::max (pire, std::abs (Complexe (re[(size_t) k], im[(size_t) k]) - attendu));
        }
        // Single-precision rounding grows with log2(N) over a spectrum of norm ~√N.
        EXPECT_LT (pire, 1e-6 * std::sqrt ((double) n) * std::log2 ((double) n) * 4.0);
    };

    for (int n : { 2, 4, 8, 16, 32 })
        verifier (tables (n));
    for (double fs : { 8000.0, 48000.0, 192000.0 }) // N = 128, 512, 2048
    {
        multibande::Moteur m;
        m.preparer (fs);
        verifier (m.lineaire);
    }
}

TEST (Lineaire, FftIdentiqueAuBitALAlgorithmeEcrit)
{
    // Vectorised, reordered or permuted on the way in, every butterfly is the written one.
    std::mt19937 alea (9);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    for (int n : { 1, 2, 4, 8, 16, 64, 1024, 8192 })
    {
        SCOPED_TRACE (n);
        const auto li = tables (n);
        std::vector<float> re ((size_t) n), im ((size_t) n);
        for (int k = 0; k < n; ++k)
        {
            re[(size_t) k] = u (alea);
            im[(size_t) k] = k % 3 == 0 ? 0.0f : u (alea);
        }
        auto er = re, ei = im;
        li.fft (re.data(), im.data());
        fftLitterale (li, er.data(), ei.data());
        for (int k = 0; k < n; ++k)
            ASSERT_TRUE (re[(size_t) k] == er[(size_t) k] && im[(size_t) k] == ei[(size_t) k]) << k;
    }
}

TEST (Lineaire, ConceptionGainUniteEtMoinsSixDbALaCoupure)
{
    struct Cas
    {
        double fs;
        double coupes[3];
    };
    const Cas cas[] = {
        { 48000, { 120, 800, 5000 } },
        { 48000, { 30, 45, 67.5 } },
        { 44100, { 250, 2500, 16000 } },
        { 96000, { 60, 1000, 16000 } },
        { 16000, { 100, 1000, 7200 } },
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.fs);
        multibande::Moteur m;
        m.preparer (c.fs);
        m.concevoir (1, c.coupes);
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE (c.coupes[i]);
            EXPECT_EQ (m.coupesConcues[i], c.coupes[i]);
            EXPECT_NEAR (reponseFiltre (m, 1, i, 0.0).real(), 1.0, 1e-5);
            // Zero phase around tap n: the response at the cutoff is real, |H|² = 0.5.
            const Complexe h = reponseFiltre (m, 1, i, c.coupes[i]);
            EXPECT_NEAR (h.real(), 0.5, 1e-3);
            EXPECT_NEAR (h.imag(), 0.0, 1e-5);
        }
        // The other slot is untouched.
        for (float v : m.filtresRe[0])
            ASSERT_EQ (v, 0.0f);
    }

    // A crossover above 0.45·fs is designed at 0.45·fs but remembered as asked.
    multibande::Moteur m;
    m.preparer (48000);
    const double haut[3] = { 100, 1000, 30000 };
    m.concevoir (0, haut);
    EXPECT_EQ (m.coupesConcues[2], 30000.0);
    EXPECT_NEAR (reponseFiltre (m, 0, 2, 21600).real(), 0.5, 1e-3);
}

multibande::Reglages sansReduction (double c0, double c1, double c2)
{
    auto r = banc::sansReduction (1);
    r.coupes[0] = (float) c0;
    r.coupes[1] = (float) c1;
    r.coupes[2] = (float) c2;
    return r;
}

TEST (Lineaire, LesBandesSommentAuSignalRetardeDeL)
{
    struct Cas
    {
        double fs;
        int canaux;
        double coupes[3];
    };
    const Cas cas[] = {
        { 48000, 2, { 120, 800, 5000 } },
        { 48000, 2, { 30, 45, 67.5 } },
        { 48000, 1, { 16000, 16000, 16000 } },
        { 44100, 2, { 250, 2500, 9000 } },
        { 96000, 2, { 80, 3000, 15000 } },
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.fs);
        SCOPED_TRACE (c.coupes[0]);
        MultibandeProcessor p;
        p.moteur.preparer (c.fs);
        const int l = p.moteur.lineaire.latence;
        auto signal = essais::bruit (c.canaux, 3 * l + 1000, 3, 0.05f, essais::Loi::uniforme);
        const auto entree = signal;
        banc::traiter (p, signal, sansReduction (c.coupes[0], c.coupes[1], c.coupes[2]), 512);

        for (int ch = 0; ch < c.canaux; ++ch)
            for (size_t t = 0; t < signal[0].size(); ++t)
            {
                const float attendu = t < (size_t) l ? 0.0f : entree[(size_t) ch][t - (size_t) l];
                ASSERT_NEAR (signal[(size_t) ch][t], attendu, 1e-8) << "canal " << ch << ", t " << t;
            }
    }
}

TEST (Lineaire, ImpulsionUnitaireRessortApresL)
{
    // End to end through the host callback, with the parameters as a host sets them.
    MultibandeProcessor p;
    namespace ids = multibande::ids;
    essais::regler (p, ids::PHASE, 1.0f);
    for (int b = 1; b <= 4; ++b)
        essais::regler (p, ids::parBande (ids::RATIO, b), 1.0f);
    p.prepareToPlay (48000, 512);
    ASSERT_EQ (p.moteur.lineaire.latence, 4096);

    juce::AudioBuffer<float> tampon (2, 512);
    juce::MidiBuffer midi;
    for (int bloc = 0; bloc < 12; ++bloc)
    {
        tampon.clear();
        if (bloc == 0)
        {
            tampon.setSample (0, 0, 1.0f);
            tampon.setSample (1, 0, 1.0f);
        }
        p.processBlock (tampon, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 512; ++k)
                ASSERT_EQ (tampon.getSample (ch, k), bloc * 512 + k == 4096 ? 1.0f : 0.0f) << bloc * 512 + k;
    }
}

/** A processor running in Linear Phase at 48 kHz on noise, positioned on a block boundary. */
struct Parcours : ::testing::Test
{
    MultibandeProcessor p;
    multibande::Moteur& m = p.moteur;
    multibande::Reglages r = banc::compression (1);

    void SetUp() override { p.moteur.preparer (48000); }

    void jouer (int blocs)
    {
        auto s = essais::bruit (2, blocs * m.lineaire.bloc, (unsigned) m.compteur + 1, 0.3f, essais::Loi::uniforme);
        banc::traiter (p, s, r, 512);
    }
};

TEST_F (Parcours, SpectreEtConvolutionSontCeuxQuiSontEcrits)
{
    jouer (200); // ends on a block boundary, long after the only design
    const auto& li = m.lineaire;
    const int n = li.tailleFft, b = li.bloc, p = li.partitions, l = li.latence;
    const int dernier = (m.positionSpectres + p - 1) % p;

    // The newest spectrum is the transform of the last N inputs, channel 0 as re, 1 as im.
    std::vector<float> xr ((size_t) n), xi ((size_t) n);
    for (int k = 0; k < n; ++k)
    {
        const size_t t = (size_t) ((m.positionRetard - n + k + 2 * l) % l);
        xr[(size_t) k] = m.retard[0][t];
        xi[(size_t) k] = m.retard[1][t];
    }
    fftLitterale (li, xr.data(), xi.data());
    for (int k = 0; k < n; ++k)
        ASSERT_TRUE (m.spectresRe[(size_t) (dernier * n + k)] == xr[(size_t) k]
                     && m.spectresIm[(size_t) (dernier * n + k)] == xi[(size_t) k]) << k;

    // Each output block: accum += X·H over the partitions, newest spectrum first, the
    // inverse by exchange, the second half scaled by 1/N.
    for (int i = 0; i < 3; ++i)
    {
        std::vector<float> ar ((size_t) n, 0.0f), ai ((size_t) n, 0.0f);
        for (int j = 0; j < p; ++j)
        {
            const size_t v = (size_t) ((p + dernier - j) % p) * (size_t) n;
            const size_t h = (size_t) ((i * p + j) * n);
            for (size_t k = 0; k < (size_t) n; ++k)
            {
                const float x0 = m.spectresRe[v + k], x1 = m.spectresIm[v + k];
                const float h0 = m.filtresRe[m.jeu][h + k], h1 = m.filtresIm[m.jeu][h + k];
                ar[k] += x0 * h0 - x1 * h1;
                ai[k] += x0 * h1 + x1 * h0;
            }
        }
        fftLitterale (li, ai.data(), ar.data());
        for (int k = 0; k < b; ++k)
        {
            float y[2] = { ar[(size_t) (b + k)] * (1.0f / (float) n), ai[(size_t) (b + k)] * (1.0f / (float) n) };
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (m.sorties[i][ch][(size_t) k], std::abs (y[ch]) < 1e-30f ? 0.0f : y[ch]) << i << " " << ch << " " << k;
        }
    }
}

TEST_F (Parcours, UnPetitDeplacementNeReconcoitPas)
{
    jouer (200);
    ASSERT_TRUE (m.concu);
    const int jeu = m.jeu;

    r.coupes[1] = 800.04f; // 7.2e-5 octave
    jouer (200);
    EXPECT_EQ (m.jeu, jeu);
    EXPECT_NEAR (m.coupesConcues[1], 800.0, 1e-9);

    r.coupes[1] = 806.0f; // 0.011 octave: redesigned while it glides, to within 1e-4 octave
    jouer (200);
    EXPECT_GT (std::abs (m.coupesConcues[1] - 800.0), 1.0);
    EXPECT_LE (std::abs (std::log2 (m.coupesConcues[1] / 806.0)), 1e-4);
}

TEST_F (Parcours, UnChangementEntendUFonduSurUnBloc)
{
    jouer (200);
    ASSERT_EQ (m.positionBloc, 0);
    const int ancien = m.jeu;

    // One block with a new middle crossover: redesigned into the other slot at its end.
    r.coupes[1] = 1600.0f;
    jouer (1);
    ASSERT_EQ (m.jeu, 1 - ancien);
    EXPECT_GT (std::abs (m.coupesConcues[1] - 800.0), 1.0);

    // Replay that block's convolution with the old filters: the outputs cross from them
    // to the new ones sample by sample, the last sample wholly new.
    std::vector<float> vieilles[3][2];
    for (auto& i : vieilles)
        for (auto& v : i)
            v.resize ((size_t) m.lineaire.bloc);
    const int position = m.positionSpectres;
    m.positionSpectres = (position + m.lineaire.partitions - 1) % m.lineaire.partitions;
    m.convoluer (ancien, vieilles);
    m.positionSpectres = position;

    const int b = m.lineaire.bloc;
    for (int i = 0; i < 3; ++i)
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < b; ++k)
            {
                const float v = vieilles[i][ch][(size_t) k];
                const float n = m.sortiesNouvelles[i][ch][(size_t) k];
                ASSERT_EQ (m.sorties[i][ch][(size_t) k], v + (n - v) * ((float) (k + 1) * (1.0f / (float) b)));
            }
    EXPECT_NE (m.sorties[1][0][0], m.sortiesNouvelles[1][0][0]);
}

TEST_F (Parcours, ApresUnGlissementLeFiltreEstCeluiDeLaNouvelleCoupure)
{
    r = sansReduction (120, 800, 5000);
    r.bandes[1].solo = true; // band 1 alone: LP2 − LP1
    jouer (200);
    r.coupes[0] = 300.0f;
    r.coupes[1] = 2000.0f;
    jouer (800); // the 20 ms glide has long ended, and every partition has seen the new filters

    MultibandeProcessor neuf;
    neuf.moteur.preparer (48000);
    auto s = essais::bruit (2, 2000 * m.lineaire.bloc, 11, 0.05f, essais::Loi::uniforme);
    auto t = s;
    banc::traiter (p, s, r, 512);
    banc::traiter (neuf, t, r, 512);
    const size_t debut = (size_t) (4 * m.lineaire.latence);
    for (int ch = 0; ch < 2; ++ch)
        for (size_t k = debut; k < s[0].size(); ++k)
            ASSERT_NEAR (s[(size_t) ch][k], t[(size_t) ch][k], 2e-5) << k;
}

TEST_F (Parcours, UnChangementInaudibleAttendLeRetourEnPhaseLineaire)
{
    jouer (200);
    const int jeu = m.jeu;

    r.phase = 0;
    jouer (10); // 20 ms crossfade ends within 4 blocks
    ASSERT_EQ (m.fondu, 0.0);

    r.coupes[1] = 2000.0f;
    const auto figees = m.sorties[1][0];
    jouer (200);
    EXPECT_NEAR (m.coupesConcues[1], 800.0, 1e-9);
    EXPECT_EQ (m.sorties[1][0], figees); // the convolution itself is skipped

    // Back to Linear Phase: at the next block boundary the filters are replaced in place.
    r.phase = 1;
    jouer (1);
    EXPECT_EQ (m.chemin, 1);
    EXPECT_EQ (m.jeu, jeu);
    EXPECT_NEAR (m.coupesConcues[1], 2000.0, 1e-9);
}
} // namespace
