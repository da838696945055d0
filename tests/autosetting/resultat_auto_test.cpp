// The Auto result: the 31 settings, the French summary byte for byte, the failure
// text, and the processor's analysis function.

#include "autosetting/ResultatAuto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using multibande::AnalyseAuto;
using velquor::autoreglage::Resultat;

namespace
{
// Each test here builds an AnalyseAuto from a short per-band description, passes it to resultatDe,
// and checks the three parts of the result: the list of settings, the summary text and the error
// text. analyse fills in the fields the Bande description leaves out. resume adds the checks that
// hold whenever an analysis succeeds. The last test sets the three crossover atomics, calls the
// function returned by analyseProcesseur, and compares its output with analyserAuto called on the
// same raw crossovers.
constexpr int G = 0, BM = 1, HM = 2, A = 3; // bands low to high

struct Bande
{
    bool active = true;
    double cretes = 2.0;
    double ratio = 1.6;
    bool deborde = false;
};

// Each present band k gets threshold -20 - k and gain 1.5 + k, so no two bands share a value and a
// setting written under the wrong band's name fails the order check. Attack and release come from
// the tables for every band, absent or not.
AnalyseAuto analyse (Bande const (&bandes)[4], double creteEntree = -6.0)
{
    AnalyseAuto a;
    a.creteEntree = creteEntree;
    for (int k = 0; k < 4; ++k)
    {
        auto& b = a.bandes[k];
        b.active = bandes[k].active;
        b.deborde = bandes[k].deborde;
        b.cretes = bandes[k].cretes;
        // An absent band's own ratio is dropped and replaced by 2.0, so the ratio written in its
        // Bande never reaches resultatDe.
        b.ratio = bandes[k].active ? bandes[k].ratio : 2.0;
        b.seuil = b.active ? -20.0 - k : 0.0;
        b.attaque = multibande::ATTAQUE_AUTO[k];
        b.relache = multibande::RELACHE_AUTO[k];
        b.gain = b.active ? 1.5 + k : 0.0;
    }
    return a;
}

// Every call expects success with the full 31 settings, and returns the summary as UTF-8 bytes so
// it can be compared byte for byte.
std::string resume (Bande const (&bandes)[4])
{
    const auto r = multibande::resultatDe (analyse (bandes));
    EXPECT_TRUE (r.erreur.isEmpty());
    EXPECT_EQ (r.reglages.size(), 31u);
    return r.resume.toStdString();
}

const std::string TETE = "Crêtes tenues de 2,0 dB par bande (ratio 1,6:1), make-up compensé : l'équilibre ne bouge pas";
const std::string RIEN = "je n'entends presque rien : lance un passage où le mix joue";
} // namespace

TEST (ResultatDe, ExemplesOctetParOctet)
{
    // The peaks range over the present bands, printed with one decimal and a comma: the lowest,
    // 1.96, prints as 2,0 and the highest, 2.36, as 2,4. All four ratios are 1.6, so the word
    // stays singular.
    const Bande quatre[4] = { { true, 2.04 }, { true, 2.1 }, { true, 2.36 }, { true, 1.96 } };
    EXPECT_EQ (resume (quatre),
               "Crêtes tenues de 2,0 à 2,4 dB par bande (ratio 1,6:1), make-up compensé : l'équilibre ne bouge pas");

    // Band 0 overflows at ratio 3.0 and band 3 is absent. The summary gives the peak range of the
    // three present bands (2,0 to 2,4), a plural ratio range up to 3,0, then the overflow remark,
    // then the absent band.
    const Bande grave[4] = { { true, 2.0, 3.0, true }, { true, 2.4, 1.6 }, { true, 2.2, 1.6 }, { false } };
    const auto texte = resume (grave);
    EXPECT_EQ (texte,
               "Crêtes tenues de 2,0 à 2,4 dB par bande (ratios 1,6 à 3,0:1), make-up compensé : l'équilibre ne bouge pas"
               " · le grave gonfle par moments : tenu un peu plus · rien dans l'aigu : laissé tel quel");

    // Precomposed UTF-8: ê, é, à and the middle dot, each as its two bytes.
    for (const char* octets : { "Cr\xc3\xaates", "compens\xc3\xa9", " \xc3\xa0 ", " \xc2\xb7 ", "laiss\xc3\xa9" })
        EXPECT_NE (texte.find (octets), std::string::npos) << octets;
}

TEST (ResultatDe, PlagesEtNombreDuRatio)
{
    struct Cas
    {
        const char* nom;
        Bande bandes[4];
        std::string tete;
    };
    const Cas cas[] = {
        { "one present band: single values, singular",
          { { false }, { true, 2.31, 3.0 }, { false }, { false } },
          "Crêtes tenues de 2,3 dB par bande (ratio 3,0:1)" },
        { "ratios 1.6 and 1.7: plural",
          { { true, 2.0, 1.6 }, { true, 2.0, 1.7 }, { true }, { true } },
          "Crêtes tenues de 2,0 dB par bande (ratios 1,6 à 1,7:1)" },
        { "ratios closer than 0.05: singular",
          { { true, 2.0, 1.6 }, { true, 2.0, 1.64 }, { true }, { true } },
          "Crêtes tenues de 2,0 dB par bande (ratio 1,6:1)" },
        { "peaks that round alike: one value",
          { { true, 2.0 }, { true, 2.04 }, { true, 1.96 }, { true } },
          "Crêtes tenues de 2,0 dB par bande (ratio 1,6:1)" },
        { "absent bands count in neither range",
          { { true, 2.7, 3.0 }, { false, 9.0, 1.0 }, { true, 2.0, 1.6 }, { false, 0.0, 20.0 } },
          "Crêtes tenues de 2,0 à 2,7 dB par bande (ratios 1,6 à 3,0:1)" },
    };
    // Only the head of each summary is compared, cut to the expected length, so any remarks after
    // it do not count.
    for (const auto& c : cas)
        EXPECT_EQ (resume (c.bandes).substr (0, c.tete.size()), c.tete) << c.nom;
}

TEST (ResultatDe, PropositionsDynamiquesEtBandesAbsentes)
{
    struct Cas
    {
        const char* nom;
        Bande bandes[4];
        std::string suite;
    };
    // d is a present band that overflows, p a plain present band and x an absent band. One band
    // gets a phrase of its own; two or more are joined with "et" and take plural verbs; two or
    // more absent bands collapse into "certaines bandes".
    const Bande d { true, 2.0, 1.6, true }, p {}, x { false };
    const Cas cas[] = {
        { "none", { p, p, p, p }, "" },
        { "low alone swells", { d, p, p, p }, " · le grave gonfle par moments : tenu un peu plus" },
        { "low-mid alone overflows", { p, d, p, p }, " · le bas-médium déborde par moments : tenu un peu plus" },
        { "high-mid alone overflows", { p, p, d, p }, " · le haut-médium déborde par moments : tenu un peu plus" },
        { "high alone spikes", { p, p, p, d }, " · l'aigu pique par moments : tenu un peu plus" },
        { "two", { d, p, p, d }, " · le grave et l'aigu débordent par moments : tenus un peu plus" },
        { "three", { d, d, p, d }, " · le grave, le bas-médium et l'aigu débordent par moments : tenus un peu plus" },
        { "four", { d, d, d, d },
          " · le grave, le bas-médium, le haut-médium et l'aigu débordent par moments : tenus un peu plus" },
        { "one absent", { p, x, p, p }, " · rien dans le bas-médium : laissé tel quel" },
        { "absent high", { p, p, p, x }, " · rien dans l'aigu : laissé tel quel" },
        { "two absent", { x, p, p, x }, " · rien dans certaines bandes : laissé tel quel" },
        { "three absent", { x, x, p, x }, " · rien dans certaines bandes : laissé tel quel" },
        { "dynamic first, then absent", { p, d, d, x },
          " · le bas-médium et le haut-médium débordent par moments : tenus un peu plus"
          " · rien dans l'aigu : laissé tel quel" },
    };
    for (const auto& c : cas)
    {
        const auto texte = resume (c.bandes);
        // ASSERT ends the whole test at the first wrong head, before the tail is cut at a wrong
        // offset.
        ASSERT_EQ (texte.substr (0, TETE.size()), TETE) << c.nom;
        EXPECT_EQ (texte.substr (TETE.size()), c.suite) << c.nom;
    }
}

TEST (ResultatDe, TrenteEtUnReglagesDansLOrdre)
{
    const Bande bandes[4] = { {}, { false }, { true, 2.0, 3.0, true }, {} };
    // The failing test uses -50.1, so an input peak of exactly -50 is the lowest level still
    // counted as heard.
    const auto a = analyse (bandes, -50.0); // exactly -50 dBFS is heard
    const auto r = multibande::resultatDe (a);
    ASSERT_TRUE (r.erreur.isEmpty());
    ASSERT_EQ (r.reglages.size(), 31u);

    // Three global settings, then seven for each band, give 3 + 4 × 7 = 31, in this exact order.
    std::vector<std::pair<juce::String, float>> attendus = { { "mix", 100.0f }, { "sortie", 0.0f }, { "delta", 0.0f } };
    for (int k = 0; k < 4; ++k)
    {
        const auto& b = a.bandes[k];
        const juce::String n (k + 1);
        attendus.insert (attendus.end(), { { "seuil" + n, (float) b.seuil }, { "ratio" + n, (float) b.ratio },
                                            { "attaque" + n, (float) b.attaque }, { "relache" + n, (float) b.relache },
                                            { "gain" + n, (float) b.gain }, { "solo" + n, 0.0f }, { "bypass" + n, 0.0f } });
    }
    EXPECT_EQ (r.reglages, attendus);
    // The absent band is set as well: threshold 0, ratio 2, no make-up, the analysis' times.
    EXPECT_EQ (r.reglages[10], (std::pair<juce::String, float> { "seuil2", 0.0f }));
    EXPECT_EQ (r.reglages[11], (std::pair<juce::String, float> { "ratio2", 2.0f }));
    EXPECT_EQ (r.reglages[12], (std::pair<juce::String, float> { "attaque2", 25.0f }));
    EXPECT_EQ (r.reglages[13], (std::pair<juce::String, float> { "relache2", 220.0f }));
}

TEST (ResultatDe, EchoueQuandRienNEstEntendu)
{
    const Bande toutes[4] = { {}, {}, {}, {} };
    const Bande aucune[4] = { { false }, { false }, { false }, { false } };
    // These four inputs all fail: input peaks below -50, every band absent even though the input
    // is loud, and a default-constructed analysis.
    for (const auto& a : { analyse (toutes, -50.1), analyse (toutes, -150.0), analyse (aucune, -6.0), AnalyseAuto {} })
    {
        const auto r = multibande::resultatDe (a);
        EXPECT_EQ (r.erreur.toStdString(), RIEN);
        EXPECT_TRUE (r.reglages.empty());
        EXPECT_TRUE (r.resume.isEmpty());
    }
}

TEST (AnalyseProcesseur, LitLesCoupesAChaqueAppel)
{
    // Two seconds of stereo at 48 kHz: a steady 300 Hz tone plus a 60 Hz tone that jumps from 0.02
    // to 0.4 for the first 0.1 s of every 0.5 s.
    juce::AudioBuffer<float> son (2, 2 * 48000);
    for (int j = 0; j < son.getNumSamples(); ++j)
    {
        const double t = j / 48000.0;
        const float v = (float) (0.3 * std::sin (2.0 * 3.141592653589793 * 300.0 * t)
                                 + (std::fmod (t, 0.5) < 0.1 ? 0.4 : 0.02) * std::sin (2.0 * 3.141592653589793 * 60.0 * t));
        son.setSample (0, j, v);
        son.setSample (1, j, v);
    }

    std::atomic<float> c1 { 120.0f }, c2 { 800.0f }, c3 { 5000.0f };
    std::vector<std::atomic<float>*> coupes { &c1, &c2, &c3 };
    // The returned function takes only the audio and the rate, so the crossovers can reach it only
    // through the pointers in coupes.
    const auto calculer = velquor::autoreglage::analyseProcesseur (coupes);

    auto attendu = [&] (double a, double b, double c)
    {
        const double brutes[3] = { a, b, c };
        return multibande::resultatDe (multibande::analyserAuto (son, 48000.0, brutes));
    };
    auto memes = [] (Resultat const& x, Resultat const& y)
    {
        EXPECT_EQ (x.reglages, y.reglages);
        EXPECT_EQ (x.resume, y.resume);
        EXPECT_EQ (x.erreur, y.erreur);
    };

    // The crossovers are changed between calls, so matching both expected results shows that each
    // call reads their current values.
    memes (calculer (son, 48000.0), attendu (120, 800, 5000));
    c1 = 100.0f;
    c2 = 110.0f;
    c3 = 120.0f;
    const auto serrees = calculer (son, 48000.0);
    // Raw values of 100, 110 and 120 give the same result as 100, 150 and 225, each 1.5 times the
    // one before.
    memes (serrees, attendu (100, 150, 225));
    // This guards against the crossovers having no effect on this audio at all, which would make
    // the two checks above pass for any values.
    EXPECT_NE (serrees.reglages, attendu (120, 800, 5000).reglages);

    // A missing pointer counts as not a number: the default crossover.
    coupes[1] = nullptr;
    memes (calculer (son, 48000.0), attendu (100, 800, 120));
}
