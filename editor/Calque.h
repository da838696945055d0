#pragma once

/** A layer of a widget that changes seldom, painted once at the device's pixel scale
    and drawn back as an image until its key, its size or the scale changes. Drawing
    it back at the scale it was painted for is a plain copy, so the pixels are those
    of painting it directly; at another scale the image is resampled.

    Fil : message
    Temps réel : non
*/

#include "editor/ImagePhysique.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>

/** N: how many numbers make the layer's key. */
template <std::size_t N>
class Calque
{
public:
    using Cle = std::array<double, N>;

    /** An opaque layer (one that covers its whole area) is kept without alpha: copying it back is cheaper. */
    explicit Calque (bool opaque = false) noexcept : type (opaque ? juce::Image::RGB : juce::Image::ARGB) {}

    /** Draws the layer over (0, 0, largeur, hauteur) of `g`, first repainting it with
        `peindre (juce::Graphics&)` (given a context in the same coordinates) when `cle`
        differs from the key it was painted with, or the size or the device scale changed. */
    template <typename Peintre>
    void dessiner (juce::Graphics& g, int largeur, int hauteur, const Cle& cle, Peintre&& peindre)
    {
        const auto physique = image_physique::taille (g, largeur, hauteur);
        if (! physique.vide())
            image_physique::dessiner (g, preparer (physique, cle, peindre), largeur, hauteur);
    }

    /** The layer at the device size `physique`, repainted first as `dessiner` would. */
    template <typename Peintre>
    const juce::Image& preparer (image_physique::Taille physique, const Cle& cle, Peintre&& peindre)
    {
        const bool memeTaille = image.isValid() && image.getWidth() == physique.largeur
                                && image.getHeight() == physique.hauteur;
        if (! memeTaille || cle != cleImage || physique.echelle != echelleImage)
        {
            if (memeTaille)
                image.clear (image.getBounds());
            else
                image = juce::Image (type, physique.largeur, physique.hauteur, true);

            juce::Graphics gc (image);
            gc.addTransform (juce::AffineTransform::scale (physique.echelle));
            peindre (gc);
            cleImage = cle;
            echelleImage = physique.echelle;
        }
        return image;
    }

private:
    juce::Image::PixelFormat type;
    juce::Image image;
    Cle cleImage {};
    float echelleImage = 0.0f;
};
