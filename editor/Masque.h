#pragma once

/** The part of a kept image that a new frame changes, and filling a shape there only.

    The display keeps its last frame as an image at the device's scale and, while only
    the audio moves, repaints just where the frame changed. A `Masque` holds those
    places as device-pixel rectangles (they may overlap) and, once `preparer` has run,
    as sorted spans per row. `remplir` fills a path inside the mask exactly as JUCE's
    software renderer fills it through a context clipped to `bornes`: the same edge
    table, built over the same bounds, and the same pixel fillers, so the pixels it
    writes are those of a full paint, bit for bit, whatever the mask.

    Fil : message
    Temps réel : non
*/

#include <juce_graphics/juce_graphics.h>

#include <vector>

class Masque
{
public:
    /** Empties the mask (keeping its storage). */
    void vider() noexcept;

    /** Adds r (device pixels); an empty rectangle is ignored. */
    void ajouter (juce::Rectangle<int> r);

    bool vide() const noexcept { return zones.empty(); }

    /** Some rectangle of the mask meets r. */
    bool touche (juce::Rectangle<int> r) const noexcept;

    /** The smallest rectangle holding every rectangle of the mask. */
    juce::Rectangle<int> etendue() const noexcept;

    /** Builds the spans of each row of an image `hauteur` rows high, for `remplir`. */
    void preparer (int hauteur);

    /** The spans of row y, sorted and disjoint (after `preparer`). */
    const std::vector<juce::Range<int>>& ligne (int y) const noexcept { return lignes[(size_t) y]; }

    std::vector<juce::Rectangle<int>> zones;

private:
    std::vector<std::vector<juce::Range<int>>> lignes;
};

/** Fills `chemin`, given in coordinates drawn at `echelle` device pixels per unit, into
    `cible` where `masque` covers, as a context scaled by `echelle` with its clip bounds at
    `bornes` (device pixels) would fill it with `remplissage` (a colour or a linear gradient).
    `plein`, if given, holds what the fill makes of `cible`'s present pixels where it covers
    them fully: those runs are copied from it instead of blended again. */
void remplir (const juce::Image::BitmapData& cible, const Masque& masque, juce::Rectangle<int> bornes,
              const juce::Path& chemin, float echelle, const juce::FillType& remplissage,
              const juce::Image::BitmapData* plein = nullptr);
