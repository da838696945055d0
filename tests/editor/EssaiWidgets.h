#pragma once

// Shared by the widget tests: a processor with the light palette in force,
// synthetic mouse events, pixel reads, a window's partial repaint, samples for the
// scope ring and a counter of host gestures.

#include "editor/Palette.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "Essais.h"
#include "Repeindre.h"

#include <gtest/gtest.h>

#include <cstring>

namespace essai
{
/** A mouse event on `c` at `pos`, pressed at `depart`. */
inline juce::MouseEvent souris (juce::Component& c, juce::Point<float> pos, juce::Point<float> depart,
                                int clics = 1, juce::ModifierKeys touches = {})
{
    const auto maintenant = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, touches, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, maintenant, depart, maintenant, clics, pos != depart);
}

inline juce::MouseEvent souris (juce::Component& c, juce::Point<float> pos) { return souris (c, pos, pos); }

/** A click released at `pos` (press at the same place). */
inline void cliquer (juce::Component& c, juce::Point<float> pos)
{
    c.mouseDown (souris (c, pos));
    c.mouseUp (souris (c, pos));
}

/** The component's own painting, children included, at scale 1. */
inline juce::Image image (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

/** Largest channel difference between two colours, alpha included. */
inline int ecart (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}

/** The pixels where two images of the same size differ: how many, and the smallest rectangle holding them. */
struct PixelsDifferents
{
    int nombre = 0;
    juce::Rectangle<int> zone;
};

inline PixelsDifferents comparer (const juce::Image& a, const juce::Image& b)
{
    // Rows of the same format are compared whole first: pixel reads are slow in the
    // sanitizer build, and most rows match.
    const bool memeFormat = a.getFormat() == b.getFormat() && a.getWidth() == b.getWidth();
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    PixelsDifferents d;
    for (int y = 0; y < a.getHeight(); ++y)
    {
        if (memeFormat && std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) == 0)
            continue;
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                ++d.nombre;
                d.zone = d.zone.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : d.zone.getUnion ({ x, y, 1, 1 });
            }
    }
    return d;
}

/** Writes `nombre` samples, `echantillon (i)` for i = 0, 1, ..., into the processor's scope ring
    from `debut`, then publishes the new position, as the audio thread does. */
template <class Echantillon>
void ecrireAnneau (MultibandeProcessor& p, int debut, int nombre, Echantillon&& echantillon)
{
    constexpr int bornes = MultibandeProcessor::TAILLE_ANNEAU - 1;
    for (int i = 0; i < nombre; ++i)
        p.anneauSortie[(debut + i) & bornes].store ((float) echantillon (i));
    p.positionAnneau.store ((debut + nombre) & bornes);
}

/** `dessus` drawn over the opaque `dessous`. */
inline juce::Colour sur (juce::Colour dessus, juce::Colour dessous) { return dessous.overlaidWith (dessus); }

#define EXPECT_COULEUR(image, x, y, attendue, tolerance)                                                   \
    EXPECT_LE (essai::ecart ((image).getPixelAt ((x), (y)), (attendue)), (tolerance))                      \
        << "pixel (" << (x) << ", " << (y) << ") " << (image).getPixelAt ((x), (y)).toDisplayString (true) \
        << " au lieu de " << juce::Colour (attendue).toDisplayString (true)

/** Counts the host's change gestures of one processor. */
struct Gestes : juce::AudioProcessorListener
{
    explicit Gestes (juce::AudioProcessor& p) : processeur (p) { processeur.addListener (this); }
    ~Gestes() override { processeur.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++valeurs; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++debuts; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++fins; }

    juce::AudioProcessor& processeur;
    int debuts = 0, fins = 0, valeurs = 0;
};

/** A processor, the light palette in force, and a way to set parameters as the host does. */
struct AvecProcesseur : ::testing::Test
{
    AvecProcesseur() { paletteActuelle = &CLAIR; }

    void poser (const char* id, float valeur) { essais::regler (processeur, id, valeur); }

    float valeur (const char* id) const
    {
        return processeur.parametres.getRawParameterValue (id)->load();
    }

    MultibandeProcessor processeur;
};
} // namespace essai
