#include "editor/Fond.h"

#include "editor/ImagePhysique.h"

#include <RessourcesMoxite.h>

#include <algorithm>
#include <cmath>

namespace decorclair
{
const void* const donnees = ressources::decorclair_jpg;
const std::size_t taille = (std::size_t) ressources::decorclair_jpgSize;
} // namespace decorclair

namespace velquor::decor
{
namespace
{
bool memes (const std::vector<Forme>& a, const std::vector<Forme>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const Forme& f, const Forme& g)
    {
        return f.x == g.x && f.y == g.y && f.largeur == g.largeur && f.hauteur == g.hauteur && f.rayon == g.rayon;
    });
}

/** The last render of the process, shared by the editors opened one after another: a
    reopened window shows at once instead of scaling and blurring again. Message thread
    only; released when JUCE shuts down, before the static objects go. */
struct RenduPartage : private juce::DeletedAtShutdown
{
    ~RenduPartage() override { clearSingletonInstance(); }

    juce::Image trouver (const void* d, const std::vector<Forme>& f, int pw, int ph) const
    {
        if (rendu.isValid() && d == donnees && rendu.getWidth() == pw && rendu.getHeight() == ph && memes (f, formes))
            return rendu;
        return {};
    }

    void garder (const void* d, const std::vector<Forme>& f, const juce::Image& image)
    {
        donnees = d;
        formes = f;
        rendu = image;
    }

    const void* donnees = nullptr;
    std::vector<Forme> formes;
    juce::Image rendu;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (RenduPartage)
};

JUCE_IMPLEMENT_SINGLETON (RenduPartage)
} // namespace

Fond::Fond (const void* d, std::size_t t)
    : donnees (d), taille (t)
{
}

void Fond::changerFormes (std::vector<Forme> nouvelles)
{
    formes = std::move (nouvelles);
    rendu = {};
}

void Fond::dessiner (juce::Graphics& g, int largeur, int hauteur)
{
    const auto physique = image_physique::taille (g, largeur, hauteur);
    if (physique.vide())
        return;
    const float s = physique.echelle;
    const int pw = physique.largeur, ph = physique.hauteur;

    if (! rendu.isValid() || rendu.getWidth() != pw || rendu.getHeight() != ph)
        rendu = RenduPartage::getInstance()->trouver (donnees, formes, pw, ph);

    if (! rendu.isValid())
    {
        if (! texture.isValid() && donnees != nullptr && taille > 0)
            texture = juce::ImageCache::getFromMemory (donnees, (int) taille);

        // Cleared: the scaled texture leaves its last column slightly transparent, and what
        // showed through there was whatever the memory held, different from window to window.
        rendu = juce::Image (juce::Image::ARGB, pw, ph, true, juce::NativeImageType());
        juce::Graphics gr (rendu);

        if (texture.isValid())
        {
            const float tw = (float) texture.getWidth(), th = (float) texture.getHeight();
            if (tw > 0 && th > 0)
            {
                // Cover the render, centred, cut on the two sides that overflow.
                const float k = std::max ((float) pw / tw, (float) ph / th);
                const float dx = ((float) pw - tw * k) / 2.0f, dy = ((float) ph - th * k) / 2.0f;
                gr.drawImageTransformed (texture, juce::AffineTransform::scale (k).translated (dx, dy));
            }
            else
            {
                gr.drawImageAt (texture, 0, 0);
            }
        }
        else
        {
            gr.fillAll (juce::Colour (0xff1a1a22));
        }

        gr.addTransform (juce::AffineTransform::scale (s));

        const juce::DropShadow ombre (juce::Colour (0x6b000000), 20, { 0, 6 });
        for (const auto& f : formes)
        {
            juce::Path p;
            p.addRoundedRectangle (f.x, f.y, f.largeur, f.hauteur, f.rayon, f.rayon, true, true, true, true);
            ombre.drawForPath (gr, p);
        }

        // Shared only once complete: nothing draws into a render after this.
        if (texture.isValid())
            RenduPartage::getInstance()->garder (donnees, formes, rendu);
    }

    g.saveState();
    g.setOpacity (1.0f);
    image_physique::dessiner (g, rendu, largeur, hauteur);
    g.restoreState();
}
} // namespace velquor::decor
