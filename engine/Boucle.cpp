// The engine's sample loop: input guard, both band splits, the band compressors of
// each path that is heard, the crossfade between the paths, output gain and chunk meters.
//
// While nothing glides and one path alone is heard (the usual case), the chunk runs in
// tiles of up to 64 samples, one stage after the other over the tile: split, detectors and
// windows, gain computer, band gains, output and meters. Each stage's chain from one sample
// to the next is short, so the processor overlaps consecutive samples, and what the settings
// fix is read once per tile. Every value is still computed by the same operations in the
// same order as sample by sample; otherwise (glide, crossfade, path switch pending) the
// loop runs sample by sample. That sample-by-sample loop, `traiterChemin` in `Moteur::boucle`,
// is the reference: each stage of a tile says which of its steps it equals.

#include "engine/MoteurMultibande.h"

#include "engine/Arbre.h"
#include "engine/Detecteur.inl"
#include "engine/Fenetre.inl"
#include "engine/Gain.h"
#include "engine/Simd.h"

#include <algorithm>
#include <cmath>

namespace multibande
{
namespace
{
    using arbre::Masque;
    using arbre::Paire;

    constexpr int TUILE = 64;

    // The held level and the reduction often stay the same from one sample to the next:
    // the logarithm and the powers of the previous sample are reused when their argument is equal.
    struct Memoire
    {
        float niveau = -1.0f;
        double logNiveau = 0.0;
        double exposant = 0.0, puissance = 0.0;   // 10^(exposant/20) − 1; 0 for an exponent of 0
        double reduction = 0.0, delta = 0.0;       // 1 − 10^(−r/20); 0 for r = 0
    };

    /** Target reduction (dB) of band `b` for its held level `tenu`. */
    inline double visee (const Moteur& m, int b, float tenu, Memoire& memo) noexcept
    {
        const Moteur::Valeurs& a = m.actuelles;
        if (! (tenu > m.seuilsGenou[b] && a.pentes[b] > 0.0))
            return 0.0;
        if (tenu != memo.niveau)
        {
            memo.niveau = tenu;
            memo.logNiveau = std::log ((double) tenu);
        }
        return reductionGenou (memo.logNiveau, a.seuilsDb[b], a.pentes[b]);
    }

    /** u = 10^(exposant/20) − 1 (0 for an exponent of 0), reusing the last power. */
    inline double puissance (double exposant, Memoire& memo) noexcept
    {
        if (exposant != memo.exposant)
        {
            memo.exposant = exposant;
            memo.puissance = std::pow (10.0, exposant / 20.0) - 1.0;
        }
        return memo.puissance;
    }

    /** d = 1 − 10^(−r/20) (0 for r = 0), the part of the band the compression removes. */
    inline double partRetiree (double r, Memoire& memo) noexcept
    {
        if (r != memo.reduction)
        {
            memo.reduction = r;
            memo.delta = r > 0.0 ? 1.0 - std::pow (10.0, -r / 20.0) : 0.0;
        }
        return memo.delta;
    }

    /** Gain of band `b` for its smoothed reduction `r` (dB): make-up, bypass, mix, solo, delta. */
    inline double gainBande (const Moteur::Valeurs& a, int b, double r, Memoire& memo) noexcept
    {
        const double beta = a.facteursBypass[b], sigma = a.facteursSolo[b];
        const double g = gainSansDelta (puissance (a.gainsDb[b] - r, memo), beta, a.mix, sigma);
        return a.delta > 0.0 ? gainDelta (g, partRetiree (r, memo), beta, a.mix, sigma, a.delta) : g;
    }

    /** One path's output for one channel: its bands `v` weighed by `g`, mixed with the dry `sec`. */
    inline double sortieChemin (const Moteur::Valeurs& a, const double (&g)[4], double v0, double v1,
                                double v2, double v3, double sec) noexcept
    {
        if (a.sec == 1.0)
            return sec;
        const double e = g[0] * v0 + g[1] * v1 + g[2] * v2 + g[3] * v3;
        return a.sec == 0.0 ? e : e + a.sec * (sec - e);
    }

    /** The output sample: output gain, float, tiny values flushed. */
    inline float sortieFinale (double y, double gainSortie) noexcept
    {
        const float o = (float) (y * gainSortie);
        return std::abs (o) >= 1e-30 ? o : 0.0f;
    }

    /** The chunk meters of one sample for band `b`. */
    inline void mesurer (Moteur& m, int b, double r, float niveau) noexcept
    {
        const Moteur::Valeurs& a = m.actuelles;
        const double metre = (1.0 - a.facteursBypass[b]) * r * (1.0 - a.sec);
        m.reductionBloc[b] = std::max (m.reductionBloc[b], (float) metre);
        m.sommeReductionBloc[b] += metre;
        m.niveauBloc[b] = std::max (m.niveauBloc[b], niveau);
    }

    /** Bands 2j and 2j + 1 of `v`, side by side. */
    template <typename V>
    inline Paire deux (const V* v, int j) noexcept
    {
        return Paire { (double) v[2 * j], (double) v[2 * j + 1] };
    }

    /** Both channels' values of the four bands of one sample (lanes = channels), and the dry input. */
    struct Echantillon
    {
        Paire bandes[4];
        Paire sec;
    };

    /** The per-sample input steps of samples [debut, debut + n): input guard, dry delay, the
        Zero Latency split into `zl`, and while the Linear Phase path runs its band values
        into `lp`, then its input block (`blocLineaire` at each block end) and the counter.
        In mono both lanes carry the one channel. */
    template <int C>
    void entrer (Moteur& m, float* const* entree, int debut, int n, Paire (&etats)[11][2],
                 Paire const (&coefs)[3][3], Echantillon* zl, Echantillon* lp) noexcept
    {
        const int L = m.lineaire.latence;
        const int B = m.lineaire.bloc;
        for (int i = 0; i < n; ++i)
        {
            double x[2], d[2];
            for (int ch = 0; ch < C; ++ch)
            {
                const float v = garderEntree (entree[ch][debut + i]);
                x[ch] = v;
                float& slot = m.retard[ch][(size_t) m.positionRetard];
                d[ch] = slot;
                slot = v;
            }
            if (++m.positionRetard == L)
                m.positionRetard = 0;
            if (C == 1)
            {
                x[1] = x[0];
                d[1] = d[0];
            }

            zl[i].sec = Paire { x[0], x[1] };
            // The state guard after the split: the sections' new states serve only themselves at the next sample.
            arbre::separerAvec (zl[i].sec, etats, coefs, zl[i].bandes, [] (Paire&, Paire&) {});
            if (! arbre::calmes (etats))
                for (auto& etat : etats)
                    arbre::garder (etat[0], etat[1]);

            const int q = m.positionBloc;
            if (m.fondu > 0.0)
            {
                double b[2][4];
                for (int ch = 0; ch < C; ++ch)
                {
                    const float b1 = m.sorties[0][ch][(size_t) q];
                    const float b2 = m.sorties[1][ch][(size_t) q];
                    const float b3 = m.sorties[2][ch][(size_t) q];
                    b[ch][0] = b1;
                    b[ch][1] = (double) b2 - (double) b1;
                    b[ch][2] = (double) b3 - (double) b2;
                    b[ch][3] = d[ch] - (double) b3;
                }
                for (int k = 0; k < 4; ++k)
                    lp[i].bandes[k] = Paire { b[0][k], b[C - 1][k] };
                lp[i].sec = Paire { d[0], d[1] };
            }
            for (int ch = 0; ch < C; ++ch)
                m.entrees[ch][(size_t) (B + q)] = (float) x[ch];
            if (C == 1)
                m.entrees[1][(size_t) (B + q)] = 0.0f;
            if (++m.positionBloc == B)
            {
                m.blocLineaire();
                m.positionBloc = 0;
            }

            ++m.compteur;
        }
    }

    /** Detector levels of band `b` over the tile `e` (n samples) of path `p`. The detector's
        ring is unrolled into a straight history for the tile; the true-peak sums then run over
        four consecutive samples at once, one per lane, each still from the oldest tap up. */
    template <int C>
    void detecter (Moteur& m, int p, int b, const Echantillon* e, int n, float* niveaux) noexcept
    {
        Moteur::Detecteur& d = m.etatsBandes[p][b].detecteur;

        // Per channel the ring from its oldest value, then the tile's values, then room for a last group of four.
        alignas (16) float passe[C][16 + TUILE + 4];
        for (int ch = 0; ch < C; ++ch)
        {
            std::copy (d.anneau[ch] + d.position + 1, d.anneau[ch] + d.position + 17, passe[ch]);
            for (int i = 0; i < n; ++i)
            {
                passe[ch][16 + i] = garderEntree ((float) e[i].bandes[b][ch]);
            }
            std::fill (passe[ch] + 16 + n, passe[ch] + 20 + n, 0.0f);
        }

        // The tile's last 16 values become the ring, still mirrored.
        d.position = (d.position + n) & 15;
        for (int ch = 0; ch < C; ++ch)
        {
            float* a = d.anneau[ch];
            const int s = d.position + 1;
            std::copy (passe[ch] + n, passe[ch] + n + 16, a + s);
            std::copy (a + 16, a + 16 + s, a);     // slots 0 .. position
            std::copy (a + s, a + 16, a + s + 16); // slots position + 17 .. 31
        }

        const bool creteVraie = m.creteVraie[b];
        for (int i = 0; i < n; i += 4)
        {
            Quatre plusHaut = { 0.0f, 0.0f, 0.0f, 0.0f };
            for (int ch = 0; ch < C; ++ch)
            {
                float const* x = passe[ch] + i + 1; // x[k] of lane j: tap k of sample i + j
                plusHaut = plusGrand (plusHaut, absolu (*reinterpret_cast<const QuatreLibre*> (x + 7)));
                if (creteVraie)
                {
                    Quatre p0 = { 0.0f, 0.0f, 0.0f, 0.0f }, p1 = p0, p2 = p0;
                    for (int k = 0; k < 16; ++k)
                    {
                        const Quatre v = *reinterpret_cast<const QuatreLibre*> (x + k);
                        p0 += INTERPOLATION_DIFFUSEE[0][k] * v;
                        p1 += INTERPOLATION_DIFFUSEE[1][k] * v;
                        p2 += INTERPOLATION_DIFFUSEE[2][k] * v;
                    }
                    plusHaut = plusGrand (plusGrand (plusGrand (plusHaut, absolu (p0)), absolu (p1)), absolu (p2));
                }
            }
            *reinterpret_cast<QuatreLibre*> (niveaux + i) = plusHaut;
        }
    }

    /** What one tile's stages hand to one another, per sample of the tile. */
    struct Etages
    {
        alignas (16) float tenus[TUILE][4]; // held levels, the four bands side by side
        Paire reductions[TUILE][2];         // smoothed reductions, bands 0-1 and 2-3
        double puissances[TUILE][4];        // u = 10^((G − r)/20) − 1
        double retirees[TUILE][4];          // d = 1 − 10^(−r/20), with delta only
    };

    /** Stage 1, the reference loop's detector level and window (`niveau`, then `pousser`,
        then the band's `niveau` kept): the held level of every band over the tile. The four
        windows advance side by side, so that a window's newest candidates have left the
        store queue when it is next read. */
    template <int C>
    void tenirNiveaux (Moteur& m, int p, const Echantillon* e, int n, Etages& t) noexcept
    {
        float niveaux[4][TUILE]; // detector levels, band by band (written four at a time)
        for (int b = 0; b < 4; ++b)
            detecter<C> (m, p, b, e, n, niveaux[b]);
        const long long instant = m.compteur - n; // the tile's counter before its first sample
        Fenetre::Tete tetes[4];
        for (int b = 0; b < 4; ++b)
            tetes[b] = { m.etatsBandes[p][b].fenetre.debut, m.etatsBandes[p][b].fenetre.nombre };
        for (int i = 0; i < n; ++i)
            for (int b = 0; b < 4; ++b)
                t.tenus[i][b] = m.etatsBandes[p][b].fenetre.ajouter (tetes[b], niveaux[b][i], instant + i + 1, m.maintiens[b]);
        for (int b = 0; b < 4; ++b)
        {
            m.etatsBandes[p][b].fenetre.debut = tetes[b].debut;
            m.etatsBandes[p][b].fenetre.nombre = tetes[b].nombre;
        }
        for (int b = 0; b < 4; ++b)
            m.etatsBandes[p][b].niveau = t.tenus[n - 1][b];
    }

    /** Stage 2, the reference loop's `visee` then `lisserReduction`: the gain computer and
        the smoothed reduction, two bands per Paire. The logarithm is taken, band by band,
        only for a held level above the knee that differs from the last one. */
    void reduire (Moteur& m, int p, int n, Memoire (&memoires)[4], Etages& t) noexcept
    {
        const Moteur::Valeurs& a = m.actuelles;
        Paire genou[2], seuil[2], pente[2], attaque[2], relache[2], r[2], niveau[2], logNiveau[2];
        for (int j = 0; j < 2; ++j)
        {
            genou[j] = deux (m.seuilsGenou, j);
            seuil[j] = deux (a.seuilsDb, j);
            pente[j] = deux (a.pentes, j);
            attaque[j] = deux (m.coefAttaque, j);
            relache[j] = deux (m.coefRelache, j);
            r[j] = Paire { m.etatsBandes[p][2 * j].reduction, m.etatsBandes[p][2 * j + 1].reduction };
            niveau[j] = Paire { memoires[2 * j].niveau, memoires[2 * j + 1].niveau };
            logNiveau[j] = Paire { memoires[2 * j].logNiveau, memoires[2 * j + 1].logNiveau };
        }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < 2; ++j)
            {
                const Paire tenu = deux (t.tenus[i], j);
                const Masque dessus = (tenu > genou[j]) & (pente[j] > 0.0);
                const Masque nouveau = dessus & (tenu != niveau[j]);
                if (nouveau[0] != 0 || nouveau[1] != 0)
                    for (int k = 0; k < 2; ++k)
                        if (nouveau[k] != 0)
                        {
                            niveau[j][k] = tenu[k];
                            logNiveau[j][k] = std::log (tenu[k]);
                        }
                const Paire o = dessus ? reductionGenouDe (logNiveau[j], seuil[j], pente[j]) : Paire {};
                r[j] = lisserReductionDe (r[j], o, attaque[j], relache[j]);
                t.reductions[i][j] = r[j];
            }
        for (int b = 0; b < 4; ++b)
        {
            m.etatsBandes[p][b].reduction = r[b / 2][b % 2];
            memoires[b].niveau = (float) niveau[b / 2][b % 2];
            memoires[b].logNiveau = logNiveau[b / 2][b % 2];
        }
    }

    /** Stage 3, the powers inside the reference loop's `gainBande` (`puissance`, and
        `partRetiree` with delta), band by band. */
    void elever (const Moteur::Valeurs& a, int n, Memoire (&memoires)[4], Etages& t) noexcept
    {
        const bool delta = a.delta > 0.0;
        for (int b = 0; b < 4; ++b)
        {
            const double gain = a.gainsDb[b];
            for (int i = 0; i < n; ++i)
                t.puissances[i][b] = puissance (gain - t.reductions[i][b / 2][b % 2], memoires[b]);
            if (delta)
                for (int i = 0; i < n; ++i)
                    t.retirees[i][b] = partRetiree (t.reductions[i][b / 2][b % 2], memoires[b]);
        }
    }

    /** Stage 4, the rest of the reference loop per sample: the band gains (`gainBande`), the
        path's output (`sortieChemin`), the output sample (`sortieFinale`) and the chunk
        meters (`mesurer`). `toutSec`: the output is the dry input, and stage 3 was left out. */
    template <int C>
    void sortir (Moteur& m, const Echantillon* e, int n, const Etages& t, float* const* sortie, int debut,
                 bool toutSec) noexcept
    {
        const Moteur::Valeurs& a = m.actuelles;
        const bool delta = a.delta > 0.0;
        Paire beta[2], sigma[2], garde[2], sommes[2];
        for (int j = 0; j < 2; ++j)
        {
            beta[j] = deux (a.facteursBypass, j);
            sigma[j] = deux (a.facteursSolo, j);
            garde[j] = 1.0 - beta[j];
            sommes[j] = deux (m.sommeReductionBloc, j);
        }
        const Paire mu = Paire { a.mix, a.mix }, dp = Paire { a.delta, a.delta };
        const double s = a.sec, humide = 1.0 - s;
        Quatre reductionMax = *reinterpret_cast<const QuatreLibre*> (m.reductionBloc);
        Quatre niveauMax = *reinterpret_cast<const QuatreLibre*> (m.niveauBloc);
        for (int i = 0; i < n; ++i)
        {
            Paire y = e[i].sec;
            if (! toutSec)
            {
                Paire g[2];
                for (int j = 0; j < 2; ++j)
                {
                    g[j] = gainSansDelta (deux (t.puissances[i], j), beta[j], mu, sigma[j]);
                    if (delta)
                        g[j] = gainDelta (g[j], deux (t.retirees[i], j), beta[j], mu, sigma[j], dp);
                }
                const Paire* v = e[i].bandes;
                const Paire somme = Paire { g[0][0], g[0][0] } * v[0] + Paire { g[0][1], g[0][1] } * v[1]
                                    + Paire { g[1][0], g[1][0] } * v[2] + Paire { g[1][1], g[1][1] } * v[3];
                y = s == 0.0 ? somme : somme + s * (y - somme);
            }
            for (int ch = 0; ch < C; ++ch)
                sortie[ch][debut + i] = sortieFinale (y[ch], m.gainSortie);

            Paire metre[2];
            for (int j = 0; j < 2; ++j)
            {
                metre[j] = garde[j] * t.reductions[i][j] * humide;
                sommes[j] += metre[j];
            }
            reductionMax = plusGrand (reductionMax, Quatre { (float) metre[0][0], (float) metre[0][1],
                                                             (float) metre[1][0], (float) metre[1][1] });
            niveauMax = plusGrand (niveauMax, *reinterpret_cast<const QuatreLibre*> (t.tenus[i]));
        }
        for (int b = 0; b < 4; ++b)
        {
            m.reductionBloc[b] = reductionMax[b];
            m.niveauBloc[b] = niveauMax[b];
            m.sommeReductionBloc[b] = sommes[b / 2][b % 2];
        }
    }

    /** The tile `e` of `n` samples of path `p`, the path heard alone and nothing gliding:
        the reference loop's steps for one path, each stage over the whole tile. */
    template <int C>
    void traiterTuile (Moteur& m, int p, const Echantillon* e, int n, Memoire (&memoires)[4], float* const* sortie,
                       int debut) noexcept
    {
        Etages t;
        tenirNiveaux<C> (m, p, e, n, t);
        reduire (m, p, n, memoires, t);
        const bool toutSec = m.actuelles.sec == 1.0; // the output is the dry input: no band gain is heard
        if (! toutSec)
            elever (m.actuelles, n, memoires, t);
        sortir<C> (m, e, n, t, sortie, debut, toutSec);
    }
} // namespace

template <int C>
void Moteur::boucle (float* const* entree, int n, float* const* sortie) noexcept
{
    Memoire memoires[2][4];

    // The tree runs with both channels at once, one per lane (mono: the channel in both);
    // its states and coefficients live in lanes for the chunk.
    Paire etats[11][2], coefs[3][3];
    auto lierCoefs = [&]
    {
        for (int f = 0; f < 3; ++f)
            for (int k = 0; k < 3; ++k)
                coefs[f][k] = Paire { coefsFiltres[f][k], coefsFiltres[f][k] };
    };
    for (int s = 0; s < 11; ++s)
        for (int k = 0; k < 2; ++k)
            etats[s][k] = Paire { etatsFiltres[0][s][k], etatsFiltres[C - 1][s][k] };
    lierCoefs();

    // One path heard alone, nothing gliding and no switch pending for the whole chunk.
    const bool stable = ! enGlissement && cheminVoulu == chemin && fondu == (double) chemin;
    if (stable)
    {
        const int p = chemin;
        Echantillon tuile[TUILE], lp[TUILE];
        for (int debut = 0; debut < n; debut += TUILE)
        {
            const int t = std::min (TUILE, n - debut);
            entrer<C> (*this, entree, debut, t, etats, coefs, tuile, lp);
            traiterTuile<C> (*this, p, p == 0 ? tuile : lp, t, memoires[p], sortie, debut);
        }
    }
    else
    {
        // One path's band compressors over the sample `e`: the output per channel, the
        // smoothed reductions and the held levels.
        auto traiterChemin = [this, &memoires] (int p, const Echantillon& e, double (&y)[C], double (&reductions)[4],
                                                float (&niveaux)[4]) noexcept
        {
            double v[2][4]; // channel by channel, four bands each: the detector's stride is 4
            for (int b = 0; b < 4; ++b)
            {
                v[0][b] = e.bandes[b][0];
                v[1][b] = e.bandes[b][1];
            }
            double g[4] {};
            for (int b = 0; b < 4; ++b)
            {
                EtatBande& etat = etatsBandes[p][b];
                const float tenu = etat.fenetre.pousser (etat.detecteur.niveau (&v[0][b], C, 4, creteVraie[b]),
                                                         compteur, maintiens[b]);
                etat.niveau = tenu;
                const double r = lisserReduction (etat.reduction, visee (*this, b, tenu, memoires[p][b]),
                                                  coefAttaque[b], coefRelache[b]);
                etat.reduction = r;
                reductions[b] = r;
                niveaux[b] = tenu;
                if (actuelles.sec != 1.0) // else the output is the dry input: no band gain is heard
                    g[b] = gainBande (actuelles, b, r, memoires[p][b]);
            }
            for (int ch = 0; ch < C; ++ch)
                y[ch] = sortieChemin (actuelles, g, v[ch][0], v[ch][1], v[ch][2], v[ch][3], e.sec[ch]);
        };

        for (int i = 0; i < n; ++i)
        {
            if (enGlissement)
            {
                enGlissement = ! avancer();
                lierCoefs();
            }

            const double Y = fondu;
            Echantillon zl {}, lp {};
            entrer<C> (*this, entree, i, 1, etats, coefs, &zl, &lp);

            double y0[C] {}, y1[C] {}, r0[4] {}, r1[4] {};
            float l0[4] {}, l1[4] {};
            if (Y < 1.0)
                traiterChemin (0, zl, y0, r0, l0);
            if (Y > 0.0)
                traiterChemin (1, lp, y1, r1, l1);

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
                sortie[ch][i] = sortieFinale (y[ch], gainSortie);

            if (fondu != (double) chemin)
                fondu = chemin == 1 ? std::min (fondu + pasFondu, 1.0) : std::max (fondu - pasFondu, 0.0);

            for (int b = 0; b < 4; ++b)
                mesurer (*this, b, r[b], l[b]);
        }
    }

    for (int s = 0; s < 11; ++s)
        for (int k = 0; k < 2; ++k)
        {
            etatsFiltres[0][s][k] = etats[s][k][0];
            if (C == 2)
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
