#pragma once

/** The product's logo: nine rounded bars like a small spectrum, four peak caps in
    the band colours and the wordmark "Moxite" to their right. The shapes are stored
    as SVG path data with the program and parsed once per process.

    Fil : message
    Temps réel : non
*/

#include <juce_gui_basics/juce_gui_basics.h>

namespace multibande
{
/** Draws the logo with its left edge and vertical centre at `position`, scaled by
    `taille` (15 in the header: bars 25.6 px wide); the wordmark takes `couleur`, the caps
    always keep the band colours. `variante` selects the darker bar gradient. The fifth
    argument is unused. */
void dessinerLogo (juce::Graphics&, juce::Point<float> position, float taille,
                   juce::Colour couleur, float, bool variante);
} // namespace multibande
