/*
 * Checks the editor's number-to-text formatters, its two palettes and its font helpers. Each text
 * case pairs a formatter, wrapped to take a double, with an input and the expected string, in
 * which '~' marks the minus sign; `avecMoins` swaps that sign in before the comparison. The
 * palette test checks the light flag, the band colours the dark palette shares with `identite`,
 * and a spread of fields by their ARGB value. The font test checks family, style, boldness and
 * height.
 */
#include "editor/Palette.h"

#include <gtest/gtest.h>


namespace
{
// U+2212 MINUS SIGN, as the texts write it.
const juce::String moins = juce::String::charToString ((juce::juce_wchar) 0x2212);

juce::String avecMoins (const char* texte)
{
    // '~0,1' becomes U+2212 followed by 0,1, while '-3,2' keeps its plain hyphen-minus.
    return juce::String::fromUTF8 (texte).replace ("~", moins);
}

struct CasTexte
{
    const char* nom;
    juce::String (*ecrire) (double);
    double valeur;
    const char* attendu;   // '~' stands for U+2212
};

// These wrappers give every formatter the one signature `CasTexte::ecrire` needs; `reduction`
// narrows to float for `reductionTexte`.
juce::String virguleUne (double v) { return virgule (v, 1); }
juce::String virguleZero (double v) { return virgule (v, 0); }
juce::String reduction (double v) { return reductionTexte ((float) v); }

// Rows sit on rounding thresholds. For example, 999.6 Hz rounds to "1000 Hz", 1000 switches to
// "1,0 kHz", and 9950 reaches "10 kHz" with no decimal. In `signe`, -0.04 prints an unsigned "0,0"
// but -0.05 prints "~0,1".
const CasTexte CAS[] {
    { "hertz", hertz, 20, "20 Hz" },
    { "hertz", hertz, 120, "120 Hz" },
    { "hertz", hertz, 999.4, "999 Hz" },
    { "hertz", hertz, 999.6, "1000 Hz" },
    { "hertz", hertz, 1000, "1,0 kHz" },
    { "hertz", hertz, 1234, "1,2 kHz" },
    { "hertz", hertz, 9949.9, "9,9 kHz" },
    { "hertz", hertz, 9950, "10 kHz" },
    { "hertz", hertz, 16000, "16 kHz" },
    { "hertz", hertz, 20000, "20 kHz" },
    { "virgule", virguleUne, 85.333, "85,3" },
    { "virgule", virguleUne, 2.46, "2,5" },
    { "virgule", virguleUne, -3.25, "-3,2" },     // exact half: nearest even, hyphen-minus
    { "virgule", virguleZero, 12.4, "12" },
    { "virgule", virguleZero, 2.5, "2" },          // exact half to even
    { "virgule", virguleZero, -150, "-150" },
    { "signe", signe, 0, "0,0" },
    { "signe", signe, -0.04, "0,0" },
    { "signe", signe, -0.05, "~0,1" },
    { "signe", signe, 1.26, "+1,3" },
    { "signe", signe, 6, "+6,0" },
    { "signe", signe, -60, "~60,0" },
    { "signe", signe, -0.0, "0,0" },
    { "millisecondes", millisecondes, 0.1, "0,1 ms" },
    { "millisecondes", millisecondes, 4, "4,0 ms" },
    { "millisecondes", millisecondes, 9.94, "9,9 ms" },
    { "millisecondes", millisecondes, 9.95, "10 ms" },
    { "millisecondes", millisecondes, 10.4, "10 ms" },
    { "millisecondes", millisecondes, 25, "25 ms" },
    { "millisecondes", millisecondes, 3000, "3000 ms" },
    { "reductionTexte", reduction, 0, "0,0 dB" },
    { "reductionTexte", reduction, 0.05, "0,0 dB" },
    { "reductionTexte", reduction, 0.06, "~0,1 dB" },
    { "reductionTexte", reduction, 3.24, "~3,2 dB" },
    { "reductionTexte", reduction, 12.35, "~12,4 dB" },
};
} // namespace

TEST (TextesNombres, ExemplesEtSeuils)
{
    // The message names the formatter and its input, so a failing row can be told apart from rows
    // sharing a name.
    for (const auto& cas : CAS)
        EXPECT_EQ (cas.ecrire (cas.valeur), avecMoins (cas.attendu))
            << cas.nom << " (" << cas.valeur << ")";
}

TEST (Palettes, TablesEtIdentite)
{
    EXPECT_FALSE (SOMBRE.claire);
    EXPECT_TRUE (CLAIR.claire);

    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (SOMBRE.bandes[b], identite::bandes[b]) << b;

    // The first and last band colours are pinned to exact ARGB values.
    EXPECT_EQ (identite::bandes[0].getARGB(), 0xffff7a59u);
    EXPECT_EQ (identite::bandes[3].getARGB(), 0xff62b6ffu);
    EXPECT_EQ (identite::champagne.getARGB(), 0xffe6cd96u);
    EXPECT_EQ (SOMBRE.accent, identite::champagne);

    // First, last and a few fields around the band array: a shifted field shows here.
    const std::pair<juce::Colour, juce::uint32> champs[] {
        { SOMBRE.fond, 0xff0a0908 },        { CLAIR.fond, 0xfff4f3f8 },
        { SOMBRE.separateur, 0xff000000 },  { CLAIR.texteDiscret, 0xff6d6a80 },
        { SOMBRE.texteDiscret, 0x8cf4efe5 }, { CLAIR.arcFond, 0xffe6e4ee },
        { CLAIR.bandes[1], 0xff9c6200 },    { CLAIR.accent, 0xff8a6a2e },
        { CLAIR.grilleZero, 0x598a6a2e },   { SOMBRE.texteBandeau, 0xfff4efe5 },
        { CLAIR.pointEteint, 0xffcfccd9 },  { SOMBRE.logo, 0xffffffff },
        { CLAIR.logo, 0xff17151f },
    };
    // On a mismatch, the expected value is printed in hex.
    for (const auto& [couleur, argb] : champs)
        EXPECT_EQ (couleur.getARGB(), argb) << juce::String::toHexString ((int) argb);
}

TEST (Polices, FamilleStyleEtHauteur)
{
    const auto sans = police (12.0f, true);
    EXPECT_EQ (sans.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ (sans.getTypefaceStyle(), "Bold");
    EXPECT_TRUE (sans.isBold());
    EXPECT_FLOAT_EQ (sans.getHeight(), 12.0f);

    const auto mono = chasse (11.0f, false);
    EXPECT_EQ (mono.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_EQ (mono.getTypefaceStyle(), "Regular");
    EXPECT_FALSE (mono.isBold());

    // A zero height reads back as 0.1 and 20000 as 10000.
    EXPECT_FLOAT_EQ (police (0.0f, false).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (chasse (20000.0f, false).getHeight(), 10000.0f);
}
