// Settings conditioning: the snapshot becomes 27 sanitised targets; the values in
// force glide toward them per sample, and what depends on them follows at once.

#include "engine/MoteurMultibande.h"

#include "engine/Arbre.h"
#include "engine/Gain.h"

#include <algorithm>
#include <cmath>

namespace multibande
{
namespace
{
    /** A snapshot value as a double: its default when NaN, else held to [bas, haut]. */
    double borne (float v, double defaut, double bas, double haut) noexcept
    {
        return std::isnan (v) ? defaut : std::clamp ((double) v, bas, haut);
    }

    /** One glide step of `v` toward `t`. Returns true when `v` moved. */
    bool glisser (double& v, double t, double coef, double accroche) noexcept
    {
        // A value already at its target reports no move, so nothing is derived again.
        if (v == t)
            return false;
        // One-pole step: with coef 0.5, 0 toward 1 goes 0.5, 0.75, …, and would never land on 1
        // without the snap below.
        double suivant = v + coef * (t - v);
        if (std::abs (t - suivant) < accroche)
            suivant = t;
        const bool bouge = suivant != v;
        v = suivant;
        return bouge;
    }

    template <int N>
    bool egales (const double (&a)[N], const double (&b)[N]) noexcept
    {
        for (int i = 0; i < N; ++i)
            if (! (a[i] == b[i]))
                return false;
        return true;
    }

    bool egales (const Moteur::Valeurs& a, const Moteur::Valeurs& b) noexcept
    {
        return egales (a.coupesLog2, b.coupesLog2) && egales (a.seuilsDb, b.seuilsDb)
            && egales (a.pentes, b.pentes) && egales (a.gainsDb, b.gainsDb)
            && egales (a.facteursSolo, b.facteursSolo) && egales (a.facteursBypass, b.facteursBypass)
            && a.mix == b.mix && a.sortieDb == b.sortieDb && a.delta == b.delta && a.sec == b.sec;
    }
} // namespace

double coefficientTemps (double ms, double fs) noexcept
{
    const double s = ms / 1000.0;
    // 10 ms at 48 kHz gives 1 − exp(−1/480) ≈ 0.00208; a time of 0 or less gives 1, an immediate
    // jump.
    return s > 0.0 ? 1.0 - std::exp (-1.0 / (s * fs)) : 1.0;
}

bool Moteur::mettreAJour (Reglages const& r) noexcept
{
    // Sample rate read once; it feeds both the crossover clamp and the time coefficients.
    const double fs = frequence;
    Valeurs c;

    // Crossovers are clamped and spaced by bornerCoupes, then kept as log2 so that their glide
    // moves evenly in octaves.
    const auto f = bornerCoupes (r.coupes, fs);
    for (int i = 0; i < 3; ++i)
        c.coupesLog2[i] = std::log2 (f[(size_t) i]);

    // A solo on any band mutes every band without solo (factor 0); with no solo at all, every band
    // keeps factor 1.
    bool unSolo = false;
    for (auto& bande : r.bandes)
        unSolo = unSolo || bande.solo;

    bool tousCalmes = true;
    for (int b = 0; b < 4; ++b)
    {
        const auto& bande = r.bandes[b];
        c.seuilsDb[b] = borne (bande.seuil, 0.0, -60.0, 0.0);
        // Ratio becomes slope 1 − 1/ratio: ratio 4 gives 0.75, ratio 1 gives 0, no reduction.
        c.pentes[b] = 1.0 - 1.0 / borne (bande.ratio, 2.0, 1.0, 20.0);
        c.gainsDb[b] = borne (bande.gain, 0.0, -12.0, 12.0);
        c.facteursSolo[b] = bande.solo || ! unSolo ? 1.0 : 0.0;
        c.facteursBypass[b] = bande.bypass ? 1.0 : 0.0;
        // Stays true only while each band is bypassed, or has slope 0 and gain 0 dB.
        tousCalmes = tousCalmes && (bande.bypass || (c.pentes[b] <= 0.0 && c.gainsDb[b] == 0.0));

        // Attack and release act at once: a new time replaces its coefficient without glide.
        const double attaque = borne (bande.attaque, ATTAQUE_DEFAUT[b], 0.1, 300.0);
        // The coefficient is recomputed only when the clamped time differs from the one in force.
        if (! (attaque == attaqueMs[b]))
        {
            attaqueMs[b] = attaque;
            coefAttaque[b] = coefficientTemps (attaque, fs);
        }
        const double relache = borne (bande.relache, RELACHE_DEFAUT[b], 10.0, 3000.0);
        if (! (relache == relacheMs[b]))
        {
            relacheMs[b] = relache;
            coefRelache[b] = coefficientTemps (relache, fs);
        }
    }

    // Percent to fraction: 50 becomes 0.5.
    c.mix = borne (r.mix, 100.0, 0.0, 100.0) / 100.0;
    c.sortieDb = borne (r.sortie, 0.0, -12.0, 12.0);
    c.delta = r.delta ? 1.0 : 0.0;
    // All dry when nothing would differ from the input: spares the phase rotation of the split.
    c.sec = r.delta ? 0.0 : (c.mix <= 0.0 || (! unSolo && tousCalmes) ? 1.0 : 0.0);

    cheminVoulu = r.phase == 1 ? 1 : 0;

    // First call: the targets apply at once with no glide, every derived value is built, and only
    // this call returns true.
    if (premierBloc)
    {
        cibles = actuelles = c;
        deriverTout();
        premierBloc = enGlissement = false;
        return true;
    }
    // Only a changed snapshot restarts the glide; NaN never compares equal, so it counts as
    // changed.
    if (! egales (c, cibles))
    {
        cibles = c;
        enGlissement = true;
    }
    return false;
}

void Moteur::deriverTout() noexcept
{
    for (int b = 0; b < 4; ++b)
        deriverSeuil (b);
    deriverSortie();
    deriverCoupes();
}

void Moteur::deriverSeuil (int b) noexcept
{
    // The knee's linear lower edge is kept so that the sample loop takes no logarithm below it.
    seuilsGenou[b] = seuilGenou (actuelles.seuilsDb[b]);
}

void Moteur::deriverSortie() noexcept
{
    // 0 dB gives exactly 1 without pow; −6 dB gives about 0.501.
    gainSortie = actuelles.sortieDb == 0.0 ? 1.0 : std::pow (10.0, actuelles.sortieDb / 20.0);
}

void Moteur::deriverCoupes() noexcept
{
    const double fs = frequence;
    double f[3];
    for (int i = 0; i < 3; ++i)
    {
        // Back to Hz, then capped at 0.45·fs before the filter coefficients are built.
        f[i] = std::exp2 (actuelles.coupesLog2[i]);
        arbre::coefficients (plafonnerCoupe (f[i], fs), fs, coefsFiltres[i]);
    }
    reglerDetection (f, fs, maintiens, creteVraie);
}

bool Moteur::avancer() noexcept
{
    auto& v = actuelles;
    const auto& t = cibles;
    const double c = coefLissage;

    bool coupesBougent = false;
    for (int i = 0; i < 3; ++i)
        coupesBougent = glisser (v.coupesLog2[i], t.coupesLog2[i], coefCoupes, 1e-7) || coupesBougent;
    // Filters and detection are rebuilt at most once per sample, and only when a crossover moved.
    if (coupesBougent)
        deriverCoupes();

    for (int b = 0; b < 4; ++b)
    {
        if (glisser (v.seuilsDb[b], t.seuilsDb[b], c, 1e-5))
            deriverSeuil (b);
        glisser (v.pentes[b], t.pentes[b], c, 1e-7);
        glisser (v.gainsDb[b], t.gainsDb[b], c, 1e-5);
        glisser (v.facteursSolo[b], t.facteursSolo[b], c, 1e-7);
        glisser (v.facteursBypass[b], t.facteursBypass[b], c, 1e-7);
    }
    glisser (v.mix, t.mix, c, 1e-7);
    if (glisser (v.sortieDb, t.sortieDb, c, 1e-5))
        deriverSortie();
    glisser (v.delta, t.delta, c, 1e-7);
    glisser (v.sec, t.sec, c, 1e-7);

    // True once every value in force has reached its target.
    return egales (v, t);
}
} // namespace multibande
