#pragma once

/** A layer of a widget that changes seldom, painted once at the device's pixel scale
    and drawn back as an image until its key, its size or the scale changes. Drawing
    it back at the scale it was painted for is a plain copy, so the pixels are those
    of painting it directly; at another scale the image is resampled.

    Fil : message
    Temps réel : non
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class Calque
{
public:
    /** An opaque layer (one that covers its whole area) is kept without alpha: copying it back is cheaper. */
    explicit Calque (bool opaque = false) noexcept : type (opaque ? juce::Image::RGB : juce::Image::ARGB) {}

    /** Draws the layer over (0, 0, largeur, hauteur) of `g`, first repainting it with
        `peindre` (given a context in the same coordinates) when `cle` differs from the
        key it was painted with, or the size or the device scale changed. */
    void dessiner (juce::Graphics& g, int largeur, int hauteur, std::vector<double> cle,
                   const std::function<void (juce::Graphics&)>& peindre);

    /** Forgets the layer: the next `dessiner` paints it again. */
    void invalider() noexcept { image = {}; }

private:
    juce::Image::PixelFormat type;
    juce::Image image;
    std::vector<double> cleImage;
};
