/*
 * Defines the brand colours, the two colour tables and the number texts declared in the header.
 * The formatters build their text themselves, with `std::to_chars` and integer arithmetic, so the
 * decimal comma and the minus sign do not depend on the C locale. Any non-finite input becomes a
 * zero text and never reaches the conversion.
 */
#include "editor/Palette.h"

#include <charconv>
#include <cmath>

// Same translation unit, in this order: SOMBRE copies identite::bandes.
namespace identite
{
const juce::Colour champagneClair (0xfff8edd3);
const juce::Colour champagne (0xffe6cd96);
const juce::Colour champagneFonce (0xffb38f50);
const juce::Colour champagneNuit (0xff5a4522);
const juce::Colour texteSurChampagne (0xff17120a);
const juce::Colour bandes[4] { juce::Colour (0xffff7a59), juce::Colour (0xffffc04d),
                               juce::Colour (0xff4fd6a0), juce::Colour (0xff62b6ff) };
} // namespace identite

namespace
{
// Shortens the table entries below; each argument is an ARGB value.
juce::Colour c (juce::uint32 argb) { return juce::Colour (argb); }
} // namespace

// Positional aggregate initialisation: the values must follow the order of `Palette`'s fields. The
// braced group of four is `bandes`, and the final bool is `claire`.
const Palette SOMBRE {
    c (0xff0a0908), c (0xff16130f), c (0xff28241d), c (0xff3b352a),
    c (0xfff4efe5), c (0xffd3cab9), c (0x8cf4efe5), c (0x80f4efe5), c (0x6bf4efe5),
    c (0xfff59e0b),
    c (0xff1a1712), c (0xff0c0b09), juce::Colours::black, c (0xffffffff),
    c (0xff110f0c), c (0xff050504),
    c (0x16e6cd96), c (0x34e6cd96), c (0xffa9a294), c (0xff27231c),
    { identite::bandes[0], identite::bandes[1], identite::bandes[2], identite::bandes[3] },
    c (0xffe6cd96), c (0xfff8edd3), c (0x73e6cd96), c (0xbfe6cd96),
    c (0xffffffff), c (0xff17120a), c (0xfff4efe5), c (0xff2c2820), c (0xffffffff),
    false
};

const Palette CLAIR {
    c (0xfff4f3f8), c (0xffffffff), c (0xffdddbe6), c (0xffcbc8d8),
    c (0xff17151f), c (0xff4b485e), c (0xff6d6a80), c (0xff76738a), c (0xff76738a),
    c (0xff9a5a08),
    c (0xffffffff), c (0xfffaf9fc), c (0xffb9b6c6), c (0xffffffff),
    c (0xffffffff), c (0xfffaf9fc),
    c (0x1f17151f), c (0x598a6a2e), c (0xff8a8698), c (0xffe6e4ee),
    { c (0xffc8421f), c (0xff9c6200), c (0xff0f7f59), c (0xff2b74c4) },
    c (0xff8a6a2e), c (0xff6b5220), c (0xff9b804d), c (0xff8a6a2e),
    c (0xff17151f), c (0xffffffff), c (0xfff8edd3), c (0xffcfccd9), c (0xff17151f),
    true
};

// Painters read the colours through this pointer. The editor points it at `CLAIR` in its
// constructor and again in `appliquerApparence`.
const Palette* paletteActuelle = &SOMBRE;

juce::Font police (float hauteur, bool gras)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), gras ? "Bold" : "Regular", hauteur);
}

juce::Font chasse (float hauteur, bool gras)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), gras ? "Bold" : "Regular", hauteur);
}

namespace
{
// Fixed point with one decimal, rounded from the exact stored value, comma for point;
// independent of the C locale.
juce::String uneDecimale (double valeur)
{
    // A NaN or an infinity prints as zero instead of reaching `to_chars`.
    if (! std::isfinite (valeur))
        return "0,0";

    // The buffer is large enough for any finite double in fixed notation, whose integer part can
    // run to 309 digits, so the conversion always fits.
    char tampon[400];
    const auto fin = std::to_chars (tampon, tampon + sizeof (tampon), valeur, std::chars_format::fixed, 1);
    std::string texte (tampon, fin.ptr);
    // Example: 1.2345 is written as "1.2" and becomes "1,2".
    for (auto& ch : texte)
        if (ch == '.')
            ch = ',';
    return juce::String (texte);
}

// Nearest integer, halves to even.
juce::String entier (double valeur)
{
    if (! std::isfinite (valeur))
        return "0";
    // Under the default rounding mode, 2.5 gives "2" and 3.5 gives "4".
    return juce::String ((juce::int64) std::nearbyint (valeur));
}

const juce::String moins = juce::String::charToString ((juce::juce_wchar) 0x2212);
} // namespace

juce::String hertz (double frequence)
{
    // From 9950 Hz up the text uses whole kHz. For example 9960 gives "10 kHz" rather than "10,0
    // kHz", 16000 gives "16 kHz", and 1200 gives "1,2 kHz".
    if (frequence >= 9950.0)
        return entier (frequence / 1000.0) + " kHz";
    if (frequence >= 1000.0)
        return uneDecimale (frequence / 1000.0) + " kHz";
    return entier (frequence) + " Hz";
}

juce::String virgule (double valeur, int decimales)
{
    // Only a count of 0 selects the integer form; any other count gives one decimal.
    return decimales != 0 ? uneDecimale (valeur) : entier (valeur);
}

juce::String signe (double valeur)
{
    if (! std::isfinite (valeur))
        return "0,0";

    // Tenths, halves away from zero; written from the integer so no sign can survive a zero.
    const auto dixiemes = (juce::int64) std::round (valeur * 10.0);
    // Examples: 12.34 is 123 tenths, written "+12,3"; −0.04 rounds to 0 tenths, written "0,0";
    // −0.06 rounds to −1, written "−0,1".
    const auto absolu = dixiemes < 0 ? -dixiemes : dixiemes;
    // Dividing by 10 gives the integer part and the remainder gives the tenth digit, both taken
    // from a non-negative integer.
    const juce::String chiffres = juce::String (absolu / 10) + "," + juce::String (absolu % 10);

    if (dixiemes > 0)
        return "+" + chiffres;
    if (dixiemes < 0)
        return moins + chiffres;
    return chiffres;
}

juce::String millisecondes (double duree)
{
    // This uses the same switch as `hertz`: with one decimal, 9.96 would read "10,0", so from 9.95
    // up the text is whole, as in "10 ms".
    return (duree < 9.95 ? uneDecimale (duree) : entier (duree)) + " ms";
}

juce::String reductionTexte (float reduction)
{
    // Compared in float: 0.05f itself must read 0,0 dB.
    if (reduction > 0.05f)
        return moins + uneDecimale ((double) reduction) + " dB";
    return "0,0 dB";
}
