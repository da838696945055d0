#pragma once

// A window's partial repaint, for the editor tests and benchmarks alike: what a tick
// asked for is cleared in a kept image, then the component is painted through it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace essai
{
/** Repaints `c` into the kept image `image` (its size at `echelle`) only where `zones` lie,
    as a window does: those areas cleared, then `c` painted through them. */
inline void repeindre (juce::Image& image, juce::Component& c, float echelle, const juce::RectangleList<int>& zones)
{
    for (const auto& zone : zones)
        image.clear ((zone.toFloat() * echelle).getSmallestIntegerContainer());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (echelle));
    g.reduceClipRegion (zones);
    c.paintEntireComponent (g, true);
}
} // namespace essai
