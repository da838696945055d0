// The sample loop's two ways through a chunk: in tiles, stage by stage (one path heard,
// nothing gliding), and sample by sample (glide, crossfade). Both must give the same bits.

#include "engine/Banc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
/** Noise under loud bursts, a true-peak tone at fs/4, silence long enough for the filter
    states to fall below 1e-25, and a tail of tiny values. */
std::vector<std::vector<float>> signal (int canaux, int n)
{
    std::mt19937 alea (11);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::vector<std::vector<float>> s ((size_t) canaux, std::vector<float> ((size_t) n));
    for (int ch = 0; ch < canaux; ++ch)
        for (int i = 0; i < n; ++i)
        {
            const int partie = (i / 6000 + ch) % 5;
            const double t = (i % 6000) / 48000.0;
            const float bruit = u (alea);
            float x = 0.0f;
            if (partie == 0)
                x = 0.1f * bruit + (float) (0.8 * std::exp (-t / 0.01)) * bruit;
            else if (partie == 1)
                x = (float) (0.9 * std::sin (1.5707963267948966 * i + 0.7));
            else if (partie == 3)
                x = 1e-30f * bruit;
            else if (partie == 4)
                x = 0.3f * bruit;
            s[(size_t) ch][(size_t) i] = x;
        }
    return s;
}
} // namespace

TEST (Boucle, TuilesEtPasAPasDonnentLesMemesBits)
{
    struct Cas
    {
        const char* nom;
        int phase, canaux;
        float coupes[3], mix;
        bool delta;
        int solo, bypass; // band, or -1
        int bloc;         // samples per call, one chunk each: 700 ends every tile on a group of
                          // four, 701 and 61 leave a last tile of 61 (a partial group)
    };
    const Cas cas[] = {
        { "ZL stéréo", 0, 2, { 120.0f, 800.0f, 5000.0f }, 100.0f, false, -1, -1, 700 },
        { "ZL mono, crêtes vraies sur trois bandes", 0, 1, { 2000.0f, 6000.0f, 12000.0f }, 60.0f, false, -1, 1, 700 },
        { "ZL delta et solo", 0, 2, { 200.0f, 1500.0f, 7000.0f }, 80.0f, true, 2, 3, 700 },
        { "ZL tout sec", 0, 2, { 120.0f, 800.0f, 5000.0f }, 0.0f, false, -1, -1, 700 },
        { "PL stéréo", 1, 2, { 120.0f, 800.0f, 5000.0f }, 100.0f, false, -1, 0, 700 },
        { "ZL stéréo, blocs de 701", 0, 2, { 120.0f, 800.0f, 5000.0f }, 100.0f, false, -1, -1, 701 },
        { "PL stéréo, blocs de 701", 1, 2, { 200.0f, 1500.0f, 7000.0f }, 80.0f, true, -1, 2, 701 },
        { "ZL mono, blocs de 61", 0, 1, { 2000.0f, 6000.0f, 12000.0f }, 100.0f, false, -1, -1, 61 },
    };
    for (const auto& c : cas)
    {
        auto r = banc::compression (c.phase);
        for (int b = 0; b < 4; ++b)
        {
            r.bandes[b].seuil = -30.0f - 4.0f * (float) b;
            r.bandes[b].attaque = 1.0f + 3.0f * (float) b;
            r.bandes[b].relache = 40.0f + 20.0f * (float) b;
            r.bandes[b].solo = b == c.solo;
            r.bandes[b].bypass = b == c.bypass;
        }
        std::copy (c.coupes, c.coupes + 3, r.coupes);
        r.mix = c.mix;
        r.delta = c.delta;
        r.sortie = -3.0f;

        // `enTuiles` takes the tiles after its first chunk; `pasAPas` is kept sample by sample
        // by a glide that has nothing to move.
        MultibandeProcessor enTuiles, pasAPas;
        enTuiles.moteur.preparer (48000.0);
        pasAPas.moteur.preparer (48000.0);
        auto a = signal (c.canaux, 60000);
        auto b = a;
        const int bloc = c.bloc;
        double plusForte = 0.0;
        for (int o = 0; o < (int) a[0].size(); o += bloc)
        {
            const int n = std::min (bloc, (int) a[0].size() - o);
            float* va[2] = { a[0].data() + o, a.back().data() + o };
            float* vb[2] = { b[0].data() + o, b.back().data() + o };
            juce::AudioBuffer<float> ta (va, c.canaux, n), tb (vb, c.canaux, n);
            enTuiles.traiterMoteur (ta, c.canaux, r);
            pasAPas.moteur.enGlissement = true;
            pasAPas.traiterMoteur (tb, c.canaux, r);

            for (int ch = 0; ch < c.canaux; ++ch)
                for (int i = o; i < o + n; ++i)
                    ASSERT_EQ (a[(size_t) ch][(size_t) i], b[(size_t) ch][(size_t) i]) << c.nom << ", voie " << ch << ", " << i;
            // The chunk's meter record (the published values are also drained by the measurement thread).
            const auto& ma = enTuiles.moteur;
            const auto& mb = pasAPas.moteur;
            for (int k = 0; k < 4; ++k)
            {
                ASSERT_EQ (ma.sommeReductionBloc[k], mb.sommeReductionBloc[k]) << c.nom << ", " << o;
                ASSERT_EQ (ma.reductionBloc[k], mb.reductionBloc[k]) << c.nom << ", " << o;
                ASSERT_EQ (ma.niveauBloc[k], mb.niveauBloc[k]) << c.nom << ", " << o;
                plusForte = std::max (plusForte, ma.etatsBandes[c.phase][k].reduction);
            }
        }
        EXPECT_GT (plusForte, 3.0) << c.nom; // the comparison covers compressed bands
    }
}

TEST (Boucle, ApresUneImpulsionLeSilenceRameneChaqueEtatAZero)
{
    // The tiles skip the state guard while every state lies within its limits: a state that
    // decays below 1e-25 must still be flushed, so that silence ends with every state at 0.
    for (int canaux : { 2, 1 })
    {
        MultibandeProcessor p;
        p.moteur.preparer (48000.0);
        std::vector<std::vector<float>> s ((size_t) canaux, std::vector<float> (48000, 0.0f));
        for (auto& voie : s)
            voie[0] = 1.0f;
        banc::traiter (p, s, banc::compression(), 512);
        ASSERT_EQ (p.moteur.fondu, 0.0); // the tiles ran
        for (int ch = 0; ch < canaux; ++ch)
            for (int f = 0; f < 11; ++f)
                for (int k = 0; k < 2; ++k)
                    EXPECT_EQ (p.moteur.etatsFiltres[ch][f][k], 0.0) << canaux << " voies, voie " << ch << ", section " << f;
    }
}
