// The engine's sample loop: input guard, both band splits, the band compressors of
// each path that is heard, the crossfade between the paths, output gain and chunk meters.

#include "engine/MoteurMultibande.h"

#include <algorithm>
#include <cmath>

namespace multibande
{
template <int C>
void Moteur::boucle (float* const* entree, int n, float* const* sortie) noexcept
{
    const int L = lineaire.latence;
    const int B = lineaire.bloc;

    // The held level and the reduction often stay the same from one sample to the next:
    // the logarithm and the powers of the previous sample are reused when their argument is equal.
    struct Memoire
    {
        float niveau = -1.0f;
        double logNiveau = 0.0;
        double exposant = 0.0, puissance = 0.0;   // 10^(exposant/20) − 1; 0 for an exponent of 0
        double reduction = 0.0, delta = 0.0;       // 1 − 10^(−r/20); 0 for r = 0
    } memoires[2][4];

    // One path's band compressors over the band values `v` of this sample; `sec` is the
    // path's dry input. Writes the output per channel, the smoothed reductions and the held levels.
    auto traiterChemin = [this, &memoires] (int p, const double (&v)[C][4], const double (&sec)[C],
                                            double (&y)[C], double (&reductions)[4], float (&niveaux)[4]) noexcept
    {
        const Valeurs& a = actuelles;
        const bool toutSec = a.sec == 1.0;
        double g[4] {};
        for (int b = 0; b < 4; ++b)
        {
            EtatBande& e = etatsBandes[p][b];
            const float tenu = e.fenetre.pousser (e.detecteur.niveau (&v[0][b], C, 4, creteVraie[b]),
                                                  compteur, maintiens[b]);
            e.niveau = tenu;

            Memoire& memo = memoires[p][b];
            double o = 0.0;
            if (tenu > seuilsGenou[b] && a.pentes[b] > 0.0)
            {
                if (tenu != memo.niveau)
                {
                    memo.niveau = tenu;
                    memo.logNiveau = std::log ((double) tenu);
                }
                o = reductionGenou (memo.logNiveau, a.seuilsDb[b], a.pentes[b]);
            }
            const double r = lisserReduction (e.reduction, o, coefAttaque[b], coefRelache[b]);
            e.reduction = r;
            reductions[b] = r;
            niveaux[b] = tenu;

            if (toutSec)
                continue; // the output is the dry input: no band gain is heard

            const double beta = a.facteursBypass[b];
            const double sigma = a.facteursSolo[b];
            const double mu = a.mix;
            const double exposant = a.gainsDb[b] - r;
            if (exposant != memo.exposant)
            {
                memo.exposant = exposant;
                memo.puissance = std::pow (10.0, exposant / 20.0) - 1.0;
            }
            const double humide = memo.puissance * (1.0 - beta) + 1.0;
            double gb = ((humide - 1.0) * mu + 1.0) * sigma;
            if (a.delta > 0.0)
            {
                if (r != memo.reduction)
                {
                    memo.reduction = r;
                    memo.delta = r > 0.0 ? 1.0 - std::pow (10.0, -r / 20.0) : 0.0;
                }
                gb = gb + a.delta * ((1.0 - beta) * sigma * mu * memo.delta - gb);
            }
            g[b] = gb;
        }

        const double s = a.sec;
        for (int ch = 0; ch < C; ++ch)
        {
            if (toutSec)
            {
                y[ch] = sec[ch];
                continue;
            }
            const double e = g[0] * v[ch][0] + g[1] * v[ch][1] + g[2] * v[ch][2] + g[3] * v[ch][3];
            y[ch] = s == 0.0 ? e : e + s * (sec[ch] - e);
        }
    };

    // Stereo runs the tree on both channels at once, one per lane; its states and
    // coefficients live in lanes for the chunk.
    using arbre::Paire;
    Paire etats[11][2], coefs[3][3];
    auto lierCoefs = [&]
    {
        for (int f = 0; f < 3; ++f)
            for (int k = 0; k < 3; ++k)
                coefs[f][k] = Paire { coefsFiltres[f][k], coefsFiltres[f][k] };
    };
    if constexpr (C == 2)
    {
        for (int s = 0; s < 11; ++s)
            for (int k = 0; k < 2; ++k)
                etats[s][k] = Paire { etatsFiltres[0][s][k], etatsFiltres[1][s][k] };
        lierCoefs();
    }

    for (int i = 0; i < n; ++i)
    {
        if (enGlissement)
        {
            enGlissement = ! avancer();
            if constexpr (C == 2)
                lierCoefs();
        }

        double x[C], d[C];
        for (int ch = 0; ch < C; ++ch)
        {
            float v = entree[ch][i];
            if (! (std::abs (v) <= 1e6f))
                v = 0.0f;
            x[ch] = v;
            float& slot = retard[ch][(size_t) positionRetard];
            d[ch] = slot;
            slot = v;
        }
        if (++positionRetard == L)
            positionRetard = 0;

        double zl[C][4];
        if constexpr (C == 2)
        {
            Paire bandes[4];
            arbre::separerDe (Paire { x[0], x[1] }, etats, coefs, bandes);
            for (int b = 0; b < 4; ++b)
            {
                zl[0][b] = bandes[b][0];
                zl[1][b] = bandes[b][1];
            }
        }
        else
        {
            arbre::separer (x[0], etatsFiltres[0], coefsFiltres, zl[0]);
        }

        const double Y = fondu;
        const int q = positionBloc;
        double lp[C][4];
        if (Y > 0.0)
            for (int ch = 0; ch < C; ++ch)
            {
                const float b1 = sorties[0][ch][(size_t) q];
                const float b2 = sorties[1][ch][(size_t) q];
                const float b3 = sorties[2][ch][(size_t) q];
                lp[ch][0] = b1;
                lp[ch][1] = (double) b2 - (double) b1;
                lp[ch][2] = (double) b3 - (double) b2;
                lp[ch][3] = d[ch] - (double) b3;
            }
        for (int ch = 0; ch < C; ++ch)
            entrees[ch][(size_t) (B + q)] = (float) x[ch];
        if (C == 1)
            entrees[1][(size_t) (B + q)] = 0.0f;
        if (++positionBloc == B)
        {
            blocLineaire();
            positionBloc = 0;
        }

        ++compteur;

        double y0[C] {}, y1[C] {}, r0[4] {}, r1[4] {};
        float l0[4] {}, l1[4] {};
        if (Y < 1.0)
            traiterChemin (0, zl, x, y0, r0, l0);
        if (Y > 0.0)
            traiterChemin (1, lp, d, y1, r1, l1);

        // The path heard alone, or both as the crossfade weighs them.
        double y[C], r[4];
        if (Y == 0.0 || Y == 1.0)
        {
            std::copy (Y == 0.0 ? y0 : y1, (Y == 0.0 ? y0 : y1) + C, y);
            std::copy (Y == 0.0 ? r0 : r1, (Y == 0.0 ? r0 : r1) + 4, r);
        }
        else
        {
            for (int ch = 0; ch < C; ++ch)
                y[ch] = y0[ch] + (y1[ch] - y0[ch]) * Y;
            for (int b = 0; b < 4; ++b)
                r[b] = r0[b] + (r1[b] - r0[b]) * Y;
        }
        const float* l = Y < 0.5 ? l0 : l1;

        for (int ch = 0; ch < C; ++ch)
        {
            const float o = (float) (y[ch] * gainSortie);
            sortie[ch][i] = std::abs (o) >= 1e-30 ? o : 0.0f;
        }

        if (fondu != (double) chemin)
            fondu = chemin == 1 ? std::min (fondu + pasFondu, 1.0) : std::max (fondu - pasFondu, 0.0);

        const Valeurs& a = actuelles;
        const double humide = 1.0 - a.sec;
        for (int b = 0; b < 4; ++b)
        {
            const double m = (1.0 - a.facteursBypass[b]) * r[b] * humide;
            reductionBloc[b] = std::max (reductionBloc[b], (float) m);
            sommeReductionBloc[b] += m;
            niveauBloc[b] = std::max (niveauBloc[b], l[b]);
        }
    }

    if constexpr (C == 2)
        for (int s = 0; s < 11; ++s)
            for (int k = 0; k < 2; ++k)
            {
                etatsFiltres[0][s][k] = etats[s][k][0];
                etatsFiltres[1][s][k] = etats[s][k][1];
            }
}

template void Moteur::boucle<1> (float* const*, int, float* const*) noexcept;
template void Moteur::boucle<2> (float* const*, int, float* const*) noexcept;

void Moteur::semer (int de, int vers) noexcept
{
    for (int b = 0; b < 4; ++b)
    {
        const EtatBande& source = etatsBandes[de][b];
        EtatBande& cible = etatsBandes[vers][b];
        cible.reduction = source.reduction;
        cible.niveau = source.niveau;
        // The entered path holds the level of the path left; its detector refills over 16 samples.
        cible.fenetre.vider();
        if (cible.niveau > 0.0f)
            cible.fenetre.pousser (cible.niveau, compteur, 1);
        cible.detecteur = {};
    }
}
} // namespace multibande
