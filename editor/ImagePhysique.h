#pragma once

/** Images painted at the device's pixel scale and drawn back over a widget: the size
    they need, and drawing them back. Shared by the cached layers and the background.

    Fil : message
    Temps réel : non
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

namespace image_physique
{
/** A widget's size in device pixels, at a scale of at least 1. */
struct Taille
{
    float echelle;   // device pixels per widget pixel
    int largeur, hauteur;

    /** Less than one device pixel on a side: nothing to paint. */
    bool vide() const noexcept { return largeur < 1 || hauteur < 1; }
};

/** The size in device pixels of a widget of largeur × hauteur px painted through g. */
inline Taille taille (juce::Graphics& g, int largeur, int hauteur)
{
    const float s = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    return { s, (int) std::nearbyint ((double) largeur * s), (int) std::nearbyint ((double) hauteur * s) };
}

/** Draws the image over (0, 0, largeur, hauteur) of g, scaled to fit: a plain copy at the scale it was painted for.
    At a whole scale only the part inside g's clip is drawn: JUCE clips an image to a region of
    several rectangles row by row over the whole image, and the part saves that work. */
inline void dessiner (juce::Graphics& g, const juce::Image& image, int largeur, int hauteur)
{
    const int iw = image.getWidth(), ih = image.getHeight();
    const int s = iw / std::max (1, largeur);
    const auto zone = g.getClipBounds().getIntersection ({ largeur, hauteur });
    if (s >= 1 && iw == largeur * s && ih == hauteur * s && (float) s == g.getInternalContext().getPhysicalPixelScaleFactor()
        && zone != juce::Rectangle<int> (largeur, hauteur))
    {
        if (! zone.isEmpty())
            g.drawImage (image, zone.getX(), zone.getY(), zone.getWidth(), zone.getHeight(),
                         zone.getX() * s, zone.getY() * s, zone.getWidth() * s, zone.getHeight() * s);
        return;
    }

    g.drawImageTransformed (image, iw > 0 && ih > 0
                                       ? juce::AffineTransform::scale ((float) largeur / (float) iw,
                                                                       (float) hauteur / (float) ih)
                                       : juce::AffineTransform());
}
} // namespace image_physique
