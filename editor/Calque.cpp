/*
 * Draws a layer keyed by a vector of numbers. The device scale is appended to the key, so a scale
 * change alone forces a repaint. On a repaint, an image whose size still matches is cleared in
 * place, and a new one is allocated otherwise.
 */
#include "editor/Calque.h"

#include "editor/ImagePhysique.h"

void Calque::dessiner (juce::Graphics& g, int largeur, int hauteur, std::vector<double> cle,
                       const std::function<void (juce::Graphics&)>& peindre)
{
    const auto physique = image_physique::taille (g, largeur, hauteur);
    if (physique.vide())
        return;
    const float s = physique.echelle;
    const int pw = physique.largeur, ph = physique.hauteur;

    cle.push_back ((double) s);
    if (! image.isValid() || image.getWidth() != pw || image.getHeight() != ph || cle != cleImage)
    {
        if (image.isValid() && image.getWidth() == pw && image.getHeight() == ph)
            image.clear (image.getBounds());
        else
            image = juce::Image (type, pw, ph, true);

        juce::Graphics gc (image);
        gc.addTransform (juce::AffineTransform::scale (s));
        peindre (gc);
        cleImage = std::move (cle);
    }

    image_physique::dessiner (g, image, largeur, hauteur);
}
