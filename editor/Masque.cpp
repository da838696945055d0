// The repaint mask of a kept image and the masked fill, which reuses the edge table
// and the pixel fillers of JUCE's software renderer.

#include "editor/Masque.h"

#include <algorithm>
#include <cstring>

void Masque::vider() noexcept
{
    zones.clear();
}

void Masque::ajouter (juce::Rectangle<int> r)
{
    if (! r.isEmpty())
        zones.push_back (r);
}

bool Masque::touche (juce::Rectangle<int> r) const noexcept
{
    return std::any_of (zones.begin(), zones.end(), [r] (const auto& z) { return z.intersects (r); });
}

juce::Rectangle<int> Masque::etendue() const noexcept
{
    juce::Rectangle<int> e;
    for (const auto& z : zones)
        e = e.isEmpty() ? z : e.getUnion (z);
    return e;
}

void Masque::preparer (int hauteur)
{
    if ((int) lignes.size() < hauteur)
        lignes.resize ((size_t) hauteur);
    for (auto& l : lignes)
        l.clear();

    for (const auto& z : zones)
        for (int y = std::max (0, z.getY()); y < std::min (hauteur, z.getBottom()); ++y)
            lignes[(size_t) y].push_back ({ z.getX(), z.getRight() });

    // Sorted by start, overlapping or touching spans merged.
    for (auto& l : lignes)
    {
        if (l.size() < 2)
            continue;
        std::sort (l.begin(), l.end(), [] (auto a, auto b) { return a.getStart() < b.getStart(); });
        size_t n = 0;
        for (size_t i = 1; i < l.size(); ++i)
        {
            if (l[i].getStart() <= l[n].getEnd())
                l[n] = l[n].withEnd (std::max (l[n].getEnd(), l[i].getEnd()));
            else
                l[++n] = l[i];
        }
        l.resize (n + 1);
    }
}

namespace
{
/** Passes an edge table's runs on to a JUCE pixel filler, cut to the mask's spans. The
    table calls back left to right along each row, so one cursor per row suffices. */
template <class Rendu>
struct Filtre
{
    Rendu& rendu;
    const Masque& masque;
    const juce::Range<int>* s = nullptr;
    const juce::Range<int>* fin = nullptr;

    void setEdgeTableYPos (int y) noexcept
    {
        const auto& l = masque.ligne (y);
        s = l.data();
        fin = s + l.size();
        if (s != fin)
            rendu.setEdgeTableYPos (y);
    }

    void handleEdgeTablePixel (int x, int alpha) noexcept
    {
        if (dedans (x))
            rendu.handleEdgeTablePixel (x, alpha);
    }

    void handleEdgeTablePixelFull (int x) noexcept
    {
        if (dedans (x))
            rendu.handleEdgeTablePixelFull (x);
    }

    void handleEdgeTableLine (int x, int largeur, int alpha) noexcept
    {
        parcourir (x, largeur, [this, alpha] (int a, int n) { rendu.handleEdgeTableLine (a, n, alpha); });
    }

    void handleEdgeTableLineFull (int x, int largeur) noexcept
    {
        parcourir (x, largeur, [this] (int a, int n) { rendu.handleEdgeTableLineFull (a, n); });
    }

    bool dedans (int x) noexcept
    {
        while (s != fin && s->getEnd() <= x)
            ++s;
        return s != fin && s->getStart() <= x;
    }

    template <class F>
    void parcourir (int x, int largeur, F&& f) noexcept
    {
        const int e = x + largeur;
        while (s != fin && s->getEnd() <= x)
            ++s;
        for (auto* t = s; t != fin && t->getStart() < e; ++t)
        {
            const int a = std::max (x, t->getStart()), b = std::min (e, t->getEnd());
            if (a < b)
                f (a, b - a);
        }
    }
};

/** Runs the fill covers fully, copied from the image of their result; the others to the filler. */
template <class Rendu>
struct CopiePleine
{
    Rendu& rendu;
    const juce::Image::BitmapData& cible;
    const juce::Image::BitmapData& plein;
    int y = 0;

    void setEdgeTableYPos (int ligne) noexcept
    {
        y = ligne;
        rendu.setEdgeTableYPos (ligne);
    }

    void handleEdgeTablePixel (int x, int alpha) noexcept { rendu.handleEdgeTablePixel (x, alpha); }
    void handleEdgeTablePixelFull (int x) noexcept { copier (x, 1); }

    void handleEdgeTableLine (int x, int largeur, int alpha) noexcept
    {
        if (alpha < 0xff)
            rendu.handleEdgeTableLine (x, largeur, alpha);
        else
            copier (x, largeur);
    }

    void handleEdgeTableLineFull (int x, int largeur) noexcept { copier (x, largeur); }

    void copier (int x, int largeur) noexcept
    {
        std::memcpy (cible.getPixelPointer (x, y), plein.getPixelPointer (x, y), (size_t) (largeur * cible.pixelStride));
    }
};

template <class Rendu>
void parcourirMasque (const juce::EdgeTable& table, Rendu& rendu, const Masque& masque)
{
    Filtre<Rendu> filtre { rendu, masque };
    table.iterate (filtre);
}
} // namespace

void remplir (const juce::Image::BitmapData& cible, const Masque& masque, juce::Rectangle<int> bornes,
              const juce::Path& chemin, float echelle, const juce::FillType& remplissage,
              const juce::Image::BitmapData* plein)
{
    namespace remplisseurs = juce::RenderingHelpers::EdgeTableFillers;
    jassert (cible.pixelFormat == juce::Image::RGB);

    // What the software renderer does for fillPath in a context scaled by `echelle`
    // (at 1 it keeps a plain translation, which is the same transform here).
    const auto transformation = juce::AffineTransform::scale (echelle);
    const auto etendue = chemin.getBoundsTransformed (transformation).getSmallestIntegerContainer();
    if (! etendue.intersects (bornes))
        return;

    // Rows are rasterised independently of one another, so the table may leave out the
    // rows the shape or the mask doesn't reach (a smaller table is also cheaper to set up);
    // the columns must stay those of `bornes`, where the table clamps a shape's edges.
    const auto rangees = bornes.getIntersection (masque.etendue()).getIntersection (etendue.expanded (0, 1));
    if (rangees.isEmpty())
        return;
    const auto lignes = bornes.withTop (rangees.getY()).withBottom (rangees.getBottom());
    const juce::EdgeTable table (lignes, chemin, transformation);

    if (remplissage.isGradient())
    {
        auto degrade = *remplissage.gradient;
        jassert (! degrade.isRadial);
        degrade.multiplyOpacity (remplissage.getOpacity());
        auto t = remplissage.transform.followedBy (transformation).translated (-0.5f, -0.5f);
        if (t.isOnlyTranslation())
        {
            degrade.point1.applyTransform (t);
            degrade.point2.applyTransform (t);
            t = {};
        }
        juce::HeapBlock<juce::PixelARGB> couleurs;
        const int n = degrade.createLookupTable (t, couleurs);
        remplisseurs::Gradient<juce::PixelRGB, juce::RenderingHelpers::GradientPixelIterators::Linear>
            rendu (cible, degrade, t, couleurs, n);
        if (plein != nullptr)
        {
            CopiePleine<decltype (rendu)> copie { rendu, cible, *plein };
            parcourirMasque (table, copie, masque);
        }
        else
        {
            parcourirMasque (table, rendu, masque);
        }
    }
    else
    {
        remplisseurs::SolidColour<juce::PixelRGB, false> rendu (cible, remplissage.colour.getPixelARGB());
        parcourirMasque (table, rendu, masque);
    }
}
