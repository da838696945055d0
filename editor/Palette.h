#pragma once

/** The editor's shared look and its way of writing numbers: the brand colours
    (`identite`), the dark and light colour tables `SOMBRE` and `CLAIR`, the table
    in force `paletteActuelle`, the two font makers and the French number texts
    (decimal comma, minus sign U+2212 for signed values).

    The editor always paints with `CLAIR`; `SOMBRE` is read by name for what is
    drawn over the dark part of the background (header texts, logo) and for the
    knob pointers. The tables are constant after static initialisation.

    Fil : message
    Temps réel : non
*/

#include <juce_gui_basics/juce_gui_basics.h>

/** Brand colours, shared by both tables and the logo. */
namespace identite
{
extern const juce::Colour champagneClair;      // fff8edd3
extern const juce::Colour champagne;           // ffe6cd96
extern const juce::Colour champagneFonce;      // ffb38f50
extern const juce::Colour champagneNuit;       // ff5a4522
extern const juce::Colour texteSurChampagne;   // ff17120a
extern const juce::Colour bandes[4];           // low band first
} // namespace identite

/** One colour table. Code names the fields, never their position. */
struct Palette
{
    juce::Colour fond;              // background
    juce::Colour surface;           // pills, switches, chips, meter tracks, tooltip background
    juce::Colour bordure;           // spectrum border, control panel outline
    juce::Colour contour;           // widget outlines and hover fills, tooltip outline
    juce::Colour texte;             // main text, tooltip text, Auto message
    juce::Colour texteSecondaire;
    juce::Colour texteDiscret;      // ranges, end labels, subtitle, band and information lines
    juce::Colour texteFaible;       // frequency labels, minor ticks, meter scales
    juce::Colour texteEchelle;      // dB labels of the spectrum scale
    juce::Colour ambre;             // bypass, Auto failure
    juce::Colour facadeHaut;        // control panel gradient
    juce::Colour facadeBas;
    juce::Colour separateur;        // control panel separator lines
    juce::Colour reflet;            // control panel highlight lines
    juce::Colour ecranHaut;         // spectrum gradient, label backgrounds
    juce::Colour ecranBas;          // spectrum gradient, solo dimming
    juce::Colour grille;
    juce::Colour grilleZero;        // 0 dB line of the gain scale
    juce::Colour spectre;
    juce::Colour arcFond;           // unfilled knob arc
    juce::Colour bandes[4];         // low band first
    juce::Colour accent;            // crossover handles, reduction bar, global controls, Auto tag
    juce::Colour courbeGain;
    juce::Colour echelleGain;
    juce::Colour echelleGainZero;
    juce::Colour contraste;         // blend target for strong highlights
    juce::Colour texteBadge;        // SOLO badge
    juce::Colour texteBandeau;      // DELTA banner
    juce::Colour pointEteint;       // dot of a control that is off or idle
    juce::Colour logo;
    bool claire;
};

extern const Palette SOMBRE;
extern const Palette CLAIR;

/** The table painters read. Starts at `&SOMBRE`; the editor points it at `&CLAIR`. */
extern const Palette* paletteActuelle;

/** Default sans-serif typeface, "Bold" or "Regular". */
juce::Font police (float hauteur, bool gras);
/** Default monospaced typeface, "Bold" or "Regular". */
juce::Font chasse (float hauteur, bool gras);

/** "120 Hz", "1,2 kHz", "16 kHz": one decimal from 1000 up to 9950 Hz. */
juce::String hertz (double frequence);
/** One decimal when `decimales` is not 0, else an integer (half to even); hyphen-minus. */
juce::String virgule (double valeur, int decimales);
/** "+1,3", "−0,1", "0,0": never a signed zero. */
juce::String signe (double valeur);
/** "4,0 ms" below 9.95 ms, then whole milliseconds: "10 ms". */
juce::String millisecondes (double duree);
/** "−3,2 dB" above 0.05 dB, else "0,0 dB". */
juce::String reductionTexte (float reduction);
