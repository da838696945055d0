#pragma once

/** Look-and-feel whose rotary slider draws nothing: the invisible slider inside each
    knob takes the mouse and holds the value, the knob paints itself.

    Fil : message
    Temps réel : non
*/

#include <juce_gui_basics/juce_gui_basics.h>

class SansDessin : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int largeur, int hauteur,
                           float position, float angleDebut, float angleFin, juce::Slider&) override;
};

/** The one instance, built on first use and alive until unload, so it outlives every knob.
    Not a file-level object: a look-and-feel built during static initialisation reads
    the framework's colours before their own file has initialised them. */
SansDessin& sansDessin();
