/*
 * Stateless helpers that the widgets call while painting and handling the mouse; apart from
 * `survoler`, which writes the flag it is given and asks for a repaint, none of them keeps or
 * changes any state.
 */
#include "editor/OutilsWidgets.h"

juce::Colour couleurIndex (const Palette& p, int index) noexcept
{
    if (index >= 0 && index < 4)
        return p.bandes[index];
    // Index 4 also lands on `accent`, which is the colour the editor gives the global controls;
    // index 5 gives `ambre`, which is the colour of the Bypass switches.
    return index == 5 ? p.ambre : p.accent;
}

juce::Font policeLegende (float hauteur)
{
    return police (hauteur, true).withExtraKerningFactor (0.16f);
}

juce::Rectangle<float> cadreArrondi (const juce::Component& c) noexcept
{
    // For a 106 × 128 component this is (0.5, 0.5, 105, 127), so a 1-pixel stroke centred on it
    // covers pixels 0 to 105 across and 0 to 127 down, and none outside.
    return { 0.5f, 0.5f, (float) juce::jmax (0, c.getWidth() - 1), (float) juce::jmax (0, c.getHeight() - 1) };
}

void remplirChampagne (juce::Graphics& g, const juce::Component& c, juce::Rectangle<float> r, float coin)
{
    g.setGradientFill (juce::ColourGradient (identite::champagneClair, 0.5f, 0.5f,
                                             identite::champagneFonce,
                                             (float) c.getWidth() - 0.5f, (float) c.getHeight() - 0.5f, false));
    g.fillRoundedRectangle (r, coin);
}

void survoler (juce::Component& c, bool& survol, bool dessus)
{
    survol = dessus;
    c.repaint();
}

bool atteint (juce::Graphics& g, juce::Rectangle<float> r)
{
    // The 2-pixel margin catches the antialiased edges and outline strokes that spill just past
    // `r`.
    return g.clipRegionIntersects (r.getSmallestIntegerContainer().expanded (2));
}

bool relacheDedans (const juce::Component& c, const juce::MouseEvent& e) noexcept
{
    const auto pos = e.getPosition();
    return pos.x >= 0 && pos.x < c.getWidth() && pos.y >= 0 && pos.y < c.getHeight();
}
