#pragma once

/** The editor's background: the stored texture scaled to cover the editor, with
    soft drop shadows under the main panels. Rendered once per physical pixel size
    and cached, because scaling the texture and blurring the shadows are the costly
    part of painting; later paints only draw the cached image.

    Fil : message
    Temps réel : non
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <vector>

/** The stored texture: a baseline JPEG of 2080 x 1424 pixels, twice the editor's size. */
namespace decorclair
{
extern const void* const donnees;
extern const std::size_t taille;
} // namespace decorclair

namespace velquor::decor
{
/** A rounded rectangle that casts a shadow, in editor pixels. */
struct Forme
{
    float x, y, largeur, hauteur, rayon;
};

struct Fond
{
    Fond (const void* donnees = decorclair::donnees, std::size_t taille = decorclair::taille);

    /** Paints the background over the whole editor of `largeur` x `hauteur` pixels. */
    void dessiner (juce::Graphics&, int largeur, int hauteur);

    /** Replaces the shadow shapes and drops the cached render. */
    void changerFormes (std::vector<Forme> nouvelles);

    const void* donnees;
    std::size_t taille;
    juce::Image texture;        // decoded on first need
    juce::Image rendu;          // cached render at the physical pixel size
    std::vector<Forme> formes;  // whoever changes them invalidates `rendu`
};
} // namespace velquor::decor
