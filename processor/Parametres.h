#pragma once

/** The plug-in's 35 host parameters: IDs, band names, ranges, defaults and the
    value-to-text functions the host shows. IDs and texts are defined here only;
    every other part uses these constants.

    Fil : message (construction)
    Temps réel : non (construction seulement)
*/

#include <juce_audio_processors/juce_audio_processors.h>

namespace multibande::ids
{
/** The parameter IDs, written here only: a misspelt name does not compile. */
inline constexpr const char* PHASE = "phase";
inline constexpr const char* SORTIE = "sortie";
inline constexpr const char* MIX = "mix";
inline constexpr const char* DELTA = "delta";
/** The three crossovers, low to high. */
inline constexpr const char* COUPES[3] = { "coupe1", "coupe2", "coupe3" };
/** Stems of the per-band IDs: the ID is the stem and the band number 1..4 (`parBande`). */
inline constexpr const char* SEUIL = "seuil";
inline constexpr const char* RATIO = "ratio";
inline constexpr const char* ATTAQUE = "attaque";
inline constexpr const char* RELACHE = "relache";
inline constexpr const char* GAIN = "gain";
inline constexpr const char* SOLO = "solo";
inline constexpr const char* BYPASS = "bypass";

/** Band names, band 1 (low) to band 4 (high): parameter names and the link's meter messages. */
inline constexpr const char* NOMS_EN[4] = { "Low", "Low Mid", "High Mid", "High" };
/** French band names, for the Auto summary (UTF-8). */
inline constexpr const char* NOMS_FR[4] = { "grave", "bas-m\xc3\xa9" "dium", "haut-m\xc3\xa9" "dium", "aigu" };
/** Short capitalised names, for the editor. */
inline constexpr const char* NOMS_COURTS[4] = { "LOW", "LOW MID", "HIGH MID", "HIGH" };

/** Per-band ID: stem + band number 1..4, e.g. parBande (SEUIL, 2) is "seuil2". */
juce::String parBande (const char* racine, int bande);
} // namespace multibande::ids

namespace multibande::textes
{
/** The host texts of the float parameters (value in the parameter's own unit). */
juce::String decibels (float valeur, int longueurMax);
juce::String frequence (float valeur, int longueurMax);
juce::String temps (float valeur, int longueurMax);
juce::String ratio (float valeur, int longueurMax);
juce::String pourcent (float valeur, int longueurMax);
} // namespace multibande::textes

/** The parameter layout in the host's order (also the link's parameter list order). */
juce::AudioProcessorValueTreeState::ParameterLayout reglages();
