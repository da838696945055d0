// Settings conditioning: the crossover rule, sanitised targets, derived values and the glide.

#include "engine/Arbre.h"
#include "engine/Banc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const float NaN = std::numeric_limits<float>::quiet_NaN();

/** An engine prepared at `fs` whose first chunk took `r` at once. */
multibande::Moteur applique (const multibande::Reglages& r, double fs = 48000.0)
{
    multibande::Moteur m;
    m.preparer (fs);
    // On a freshly prepared engine the first update returns true and the tests read its targets as
    // already reached; later updates return false and glide instead (see GlissementVersLesCibles).
    EXPECT_TRUE (m.mettreAJour (r));
    return m;
}

TEST (Conditionnement, RegleDesCoupes)
{
    struct Cas
    {
        float entree[3];
        double fs;
        double attendu[3];
    };
    // The expected rule: NaN crossovers take 120, 800 and 5000; inputs are sorted, bounded to 30
    // Hz below and to the lower of 16 kHz and 0.45·fs above; each crossover is then at least 1.5
    // times the one below. For 100, 120, 140 the second becomes 100·1.5 = 150 and the third
    // 150·1.5 = 225; at 22050 Hz the ceiling is 0.45·22050 = 9922.5.
    const Cas cas[] = {
        { { 100, 120, 140 }, 48000, { 100, 150, 225 } },
        { { 16000, 16000, 16000 }, 48000, { 16000 / 2.25, 16000 / 1.5, 16000 } },
        { { 120, 800, 16000 }, 22050, { 120, 800, 9922.5 } },
        { { 5000, 800, 120 }, 48000, { 120, 800, 5000 } },
        { { NaN, NaN, NaN }, 48000, { 120, 800, 5000 } },
        { { 10, 800, 90000 }, 48000, { 30, 800, 16000 } },
        { { 1000, 1000, NaN }, 48000, { 1000, 1500, 5000 } },
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (testing::Message() << c.entree[0] << ", " << c.entree[1] << ", " << c.entree[2] << " @ " << c.fs);
        multibande::Reglages r;
        std::copy (c.entree, c.entree + 3, r.coupes);
        const auto m = applique (r, c.fs);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (std::exp2 (m.actuelles.coupesLog2[i]), c.attendu[i], 1e-9 * c.attendu[i]);
    }
    // The worked values of the 16 kHz case.
    multibande::Reglages r;
    r.coupes[0] = r.coupes[1] = r.coupes[2] = 16000.0f;
    const auto m = applique (r);
    // Three crossovers at 16 kHz keep the top one and push the others down: 16000/1.5 = 10666.7
    // and 16000/2.25 = 7111.1.
    EXPECT_NEAR (std::exp2 (m.actuelles.coupesLog2[0]), 7111.1, 0.05);
    EXPECT_NEAR (std::exp2 (m.actuelles.coupesLog2[1]), 10666.7, 0.05);
}

TEST (Conditionnement, LimitesDUneCoupeSelonLaRegle)
{
    struct Cas
    {
        std::array<double, 3> coupes;
        int k;
        double fs, bas, plafond;
    };
    // limitesCoupe gives the range of crossover k with the others fixed: the floor is 30 or 1.5
    // times the one below, the ceiling is the one above divided by 1.5, or the global ceiling for
    // the top one. In the last case the floor is 1000·1.5 = 1500, above the ceiling 1500/1.5 =
    // 1000, so the ceiling is raised to the floor.
    const Cas cas[] = {
        { { 120, 800, 5000 }, 0, 48000, 30, 800 / 1.5 },
        { { 120, 800, 5000 }, 1, 48000, 180, 5000 / 1.5 },
        { { 120, 800, 5000 }, 2, 48000, 1200, 16000 },
        { { 120, 800, 5000 }, 2, 22050, 1200, 9922.5 },
        { { 120, 800, 5000 }, 2, 0, 1200, 16000 },     // no rate: 21600 stands for 0.45·fs
        { { 1000, 1200, 1500 }, 1, 48000, 1500, 1500 }, // never inverted
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (testing::Message() << "coupe " << c.k << " @ " << c.fs);
        const auto [bas, plafond] = multibande::limitesCoupe (c.k, c.coupes, c.fs);
        EXPECT_DOUBLE_EQ (bas, c.bas);
        EXPECT_DOUBLE_EQ (plafond, c.plafond);
    }

    // A crossover moved to either limit of its range is one the rule keeps as it is.
    const std::array<double, 3> regles = { 120, 800, 5000 };
    // limitesCoupe and bornerCoupes must agree: moving one crossover to either end of its range
    // and bounding again changes nothing.
    for (double fs : { 48000.0, 22050.0 })
        for (int k = 0; k < 3; ++k)
            for (int bout = 0; bout < 2; ++bout)
            {
                auto f = regles;
                f[(size_t) k] = multibande::limitesCoupe (k, regles, fs)[(size_t) bout];
                const double brut[3] = { f[0], f[1], f[2] };
                const auto apres = multibande::bornerCoupes (brut, fs);
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR (apres[(size_t) i], f[(size_t) i], 1e-9 * f[(size_t) i]) << k << ", " << bout << " @ " << fs;
            }
}

TEST (Conditionnement, CoefficientsDesFiltresA48k)
{
    const auto m = applique (multibande::Reglages());
    const double attendus[3][3] = { { 0.988954248, 0.007767388, 0.000061006 },
                                    { 0.928623778, 0.048667110, 0.002550535 },
                                    { 0.626845272, 0.212785297, 0.072230875 } };
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (m.coefsFiltres[i][k], attendus[i][k], 5e-10) << "coupe " << i << " a" << k + 1;

    // Above 0.45·fs the design stops at 0.45·fs: g stays finite.
    double a[3];
    multibande::arbre::coefficients (0.45 * 48000.0, 48000.0, a);
    multibande::Reglages haut;
    haut.coupes[2] = 16000.0f;
    // 0.45·32000 = 14400, so a 16 kHz request is designed at 14400 and its coefficients match a
    // direct design there.
    const auto m2 = applique (haut, 32000.0); // T = 14400
    EXPECT_NEAR (std::exp2 (m2.actuelles.coupesLog2[2]), 14400.0, 1e-9);
    multibande::arbre::coefficients (14400.0, 32000.0, a);
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ (m2.coefsFiltres[2][k], a[k]);
}

TEST (Conditionnement, MaintiensEtCreteVraie)
{
    const auto m = applique (multibande::Reglages());
    // Each hold is one period of the band's lower edge, with 30 Hz for band 0 and a 1 ms floor:
    // 48000/30 = 1600, 48000/120 = 400, 48000/800 = 60, and 48000/5000 = 9.6 rises to 48.
    EXPECT_EQ (m.maintiens[0], 1600);
    EXPECT_EQ (m.maintiens[1], 400);
    EXPECT_EQ (m.maintiens[2], 60);
    EXPECT_EQ (m.maintiens[3], 48);
    EXPECT_FALSE (m.creteVraie[0]);
    EXPECT_FALSE (m.creteVraie[1]);
    // The true-peak flag is set for bands whose upper crossover lies above fs/16, and for the top
    // band; at the defaults only 5000 and the top band qualify.
    EXPECT_TRUE (m.creteVraie[2]);
    EXPECT_TRUE (m.creteVraie[3]);

    // A period of 30 Hz, 1 ms at most; the true-peak flag follows fs/16 (3000 Hz).
    multibande::Reglages r;
    r.coupes[0] = 30.0f;
    r.coupes[1] = 3100.0f;
    r.coupes[2] = 12000.0f;
    const auto m2 = applique (r);
    EXPECT_EQ (m2.maintiens[1], 1600);
    EXPECT_EQ (m2.maintiens[3], 48);
    EXPECT_TRUE (m2.creteVraie[1]);
}

TEST (Conditionnement, ValeursAssainies)
{
    multibande::Reglages r;
    // Aggregate order as the expectations read it: threshold, ratio, attack, release, gain, solo,
    // bypass. Each NaN takes its default, and each value out of range is clamped.
    r.bandes[0] = { NaN, NaN, NaN, NaN, NaN, false, false };
    r.bandes[1] = { -90.0f, 0.5f, 0.0f, 5.0f, 40.0f, false, true };
    r.bandes[2] = { 5.0f, 50.0f, 900.0f, 9000.0f, -40.0f, true, false };
    r.mix = NaN;
    r.sortie = 30.0f;
    const auto m = applique (r);
    const auto& v = m.actuelles;

    EXPECT_EQ (v.seuilsDb[0], 0.0);
    EXPECT_EQ (v.pentes[0], 0.5);
    EXPECT_EQ (v.gainsDb[0], 0.0);
    EXPECT_EQ (m.attaqueMs[0], 25.0);
    EXPECT_EQ (m.relacheMs[0], 250.0);

    EXPECT_EQ (v.seuilsDb[1], -60.0);
    EXPECT_EQ (v.pentes[1], 0.0);
    EXPECT_EQ (v.gainsDb[1], 12.0);
    EXPECT_NEAR (m.attaqueMs[1], 0.1, 1e-7);
    EXPECT_EQ (m.relacheMs[1], 10.0);
    EXPECT_EQ (v.facteursBypass[1], 1.0);

    EXPECT_EQ (v.seuilsDb[2], 0.0);
    // The ratio is clamped to 20, and the slope is 1 − 1/ratio; the default ratio gives 0.5 and a
    // ratio of 1 gives 0.
    EXPECT_EQ (v.pentes[2], 1.0 - 1.0 / 20.0);
    EXPECT_EQ (v.gainsDb[2], -12.0);
    EXPECT_EQ (m.attaqueMs[2], 300.0);
    EXPECT_EQ (m.relacheMs[2], 3000.0);

    // Band 2 soloed: the others are muted.
    EXPECT_EQ (v.facteursSolo[0], 0.0);
    EXPECT_EQ (v.facteursSolo[2], 1.0);
    EXPECT_EQ (v.facteursSolo[3], 0.0);

    EXPECT_EQ (v.mix, 1.0);
    EXPECT_EQ (v.sortieDb, 12.0);
    EXPECT_NEAR (m.gainSortie, 3.9810717055349722, 1e-15);
    // The knee point sits 3 dB below the clamped threshold of −60, as an amplitude: 10^(−63/20).
    EXPECT_NEAR (m.seuilsGenou[1], std::pow (10.0, -63.0 / 20.0), 1e-15);
    EXPECT_EQ (v.sec, 0.0);
}

TEST (Conditionnement, InterrupteurToutSec)
{
    struct Cas
    {
        const char* nom;
        multibande::Reglages r;
        double sec;
    };
    // Builds neutral settings and then applies a single change to them.
    auto avec = [] (auto changer)
    {
        auto r = banc::neutres();
        changer (r);
        return r;
    };
    // sec is 1 when the output can only be the dry signal: neutral bands, mix 0 even with
    // compression, or a changed band that is bypassed. Any gain, any ratio off 1, any solo, or
    // delta with mix 0 clears it, and the default settings clear it too, since their slope is 0.5.
    const Cas cas[] = {
        { "neutre", banc::neutres(), 1.0 },
        { "mix 0 et compression", avec ([] (auto& r) { r = banc::compression(); r.mix = 0.0f; }), 1.0 },
        { "delta sans mix", avec ([] (auto& r) { r.mix = 0.0f; r.delta = true; }), 0.0 },
        { "un gain", avec ([] (auto& r) { r.bandes[3].gain = 0.1f; }), 0.0 },
        { "un ratio", avec ([] (auto& r) { r.bandes[0].ratio = 1.01f; }), 0.0 },
        { "contourne", avec ([] (auto& r) { r.bandes[0] = { -30, 8, 1, 50, 6, false, true }; }), 1.0 },
        { "solo neutre", avec ([] (auto& r) { r.bandes[1].solo = true; }), 0.0 },
        { "ratio 1 puis defauts", multibande::Reglages(), 0.0 },
    };
    for (const auto& c : cas)
        EXPECT_EQ (applique (c.r).actuelles.sec, c.sec) << c.nom;
}

TEST (Conditionnement, GlissementVersLesCibles)
{
    auto m = applique (multibande::Reglages());
    // This is the per-sample fraction of the remaining distance that a smoothed value covers.
    const double c = m.coefLissage;

    multibande::Reglages r;
    r.bandes[1].seuil = -20.0f;
    r.coupes[1] = 1600.0f;
    EXPECT_FALSE (m.mettreAJour (r));
    EXPECT_TRUE (m.enGlissement);
    EXPECT_EQ (m.actuelles.seuilsDb[1], 0.0); // nothing moves before the first sample

    EXPECT_FALSE (m.avancer());
    // The first sample covers the fraction c of the way from 0 to −20. The knee follows at once as
    // 10^((s − 3)/20), since 0.1151… is ln(10)/20.
    EXPECT_DOUBLE_EQ (m.actuelles.seuilsDb[1], c * -20.0);
    EXPECT_DOUBLE_EQ (m.seuilsGenou[1], std::exp ((c * -20.0 - 3.0) * 0.11512925464970229));
    // Crossovers glide in log2 with their own slower coefficient, so from 800 to 1600 Hz (one
    // octave) the first step equals coefCoupes.
    const double pas1 = m.actuelles.coupesLog2[1] - std::log2 (800.0);
    EXPECT_NEAR (pas1, m.coefCoupes, 1e-12); // one octave away: the first step is the coefficient

    // A threshold arrives long before the crossover; every derived value follows to the end.
    int n = 1;
    // avancer returns true only once every target has been reached; the crossover, at about
    // 0.00104 per sample against 0.00416, is the slower one.
    while (! m.avancer())
        ++n;
    EXPECT_GT (n, 10000);
    EXPECT_LT (n, 20000);
    EXPECT_EQ (m.actuelles.seuilsDb[1], -20.0);
    EXPECT_EQ (m.actuelles.coupesLog2[1], std::log2 (1600.0));
    // At 1600 Hz, band 2's period is 48000/1600 = 30 samples, which is below the 48-sample floor.
    EXPECT_EQ (m.maintiens[2], 48); // 1/1600 s is below the 1 ms floor
    double a[3];
    multibande::arbre::coefficients (1600.0, 48000.0, a);
    EXPECT_DOUBLE_EQ (m.coefsFiltres[1][0], a[0]);

    // Same settings again: nothing to glide.
    m.enGlissement = false;
    EXPECT_FALSE (m.mettreAJour (r));
    EXPECT_FALSE (m.enGlissement);
}

TEST (Conditionnement, AttaqueEtRelacheSansGlissement)
{
    auto m = applique (multibande::Reglages());
    multibande::Reglages r;
    r.bandes[3].attaque = 0.1f;
    r.bandes[3].relache = NaN;
    m.mettreAJour (r);
    // 0.1 ms at 48 kHz is 4.8 samples, so the coefficient is 1 − exp(−1/4.8) ≈ 0.188. A NaN
    // release takes band 3's default of 80 ms, and neither change starts a glide.
    EXPECT_NEAR (m.coefAttaque[3], 1.0 - std::exp (-1.0 / 4.8), 1e-8);
    EXPECT_NEAR (m.coefAttaque[3], 0.188, 5e-4);
    EXPECT_EQ (m.relacheMs[3], 80.0);
    EXPECT_FALSE (m.enGlissement);
}
} // namespace
