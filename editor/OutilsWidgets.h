#pragma once

/** Small drawing rules shared by the facade's widgets (knob, switch, pill, Auto
    button, band chip, meter): the colour index of the controls, the caption font,
    the half-pixel frame of a rounded body and the champagne fill of an active body.

    Fil : message
    Temps réel : non
*/

#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** 0 to 3: the band colour of that index; 5: `ambre`; anything else: `accent`. */
juce::Colour couleurIndex (const Palette& p, int index) noexcept;

/** Caption font: `police` in bold, letters spread by 0.16 of the height. */
juce::Font policeLegende (float hauteur);

/** (0.5, 0.5, w − 1, h − 1), never negative: a 1-pixel outline stays inside the component. */
juce::Rectangle<float> cadreArrondi (const juce::Component& c) noexcept;

/** Fills `r` with the champagne gradient of an active body, light at the top left. */
void remplirChampagne (juce::Graphics& g, const juce::Component& c, juce::Rectangle<float> r, float coin);

/** Hover state of a widget: stored, then the widget repaints. */
void survoler (juce::Component& c, bool& survol, bool dessus);

/** g's clip reaches r, or the pixels around it a text or an outline drawn there may touch:
    what lies wholly outside the clip need not be laid out nor drawn. */
bool atteint (juce::Graphics& g, juce::Rectangle<float> r);

/** The release point of `e` in whole pixels lies inside `c` (0 <= x < width, 0 <= y < height). */
bool relacheDedans (const juce::Component& c, const juce::MouseEvent& e) noexcept;
