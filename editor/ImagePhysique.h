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

/** Draws the image over (0, 0, largeur, hauteur) of g, scaled to fit: a plain copy at the scale it was painted for. */
inline void dessiner (juce::Graphics& g, const juce::Image& image, int largeur, int hauteur)
{
    const int iw = image.getWidth(), ih = image.getHeight();
    g.drawImageTransformed (image, iw > 0 && ih > 0
                                       ? juce::AffineTransform::scale ((float) largeur / (float) iw,
                                                                       (float) hauteur / (float) ih)
                                       : juce::AffineTransform());
}
} // namespace image_physique
