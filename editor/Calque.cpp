#include "editor/Calque.h"

#include <algorithm>
#include <cmath>

void Calque::dessiner (juce::Graphics& g, int largeur, int hauteur, std::vector<double> cle,
                       const std::function<void (juce::Graphics&)>& peindre)
{
    const float s = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int pw = (int) std::nearbyint ((double) largeur * s);
    const int ph = (int) std::nearbyint ((double) hauteur * s);
    if (pw < 1 || ph < 1)
        return;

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

    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) largeur / (float) pw,
                                                                  (float) hauteur / (float) ph));
}
