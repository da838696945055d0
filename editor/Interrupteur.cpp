/*
 * Implements the switch and the pill widgets. The switch holds no state of its own: the attachment
 * callback sets `allume` and repaints, and a release on the body sends the opposite value as one
 * complete gesture, which comes back through that same callback. The pill only forwards a release
 * inside it to `auClic`. Both follow hover through `survoler` and paint from the current palette,
 * the pill switching to the champagne fill when `actif`.
 */
#include "editor/Interrupteur.h"

#include "editor/OutilsWidgets.h"

MultibandeEditor::Interrupteur::Interrupteur (juce::RangedAudioParameter& parametre, const char* titreUtf8,
                                              const char* sousTitreUtf8, int couleurIndice)
    : attache (parametre,
               [this] (float v)
               {
                   // Any value above 0.5 counts as on, so a boolean parameter's 0 and 1 map to off
                   // and on.
                   allume = v > 0.5f;
                   repaint();
               },
               nullptr),
      titre (juce::CharPointer_UTF8 (titreUtf8)),
      sousTitre (juce::CharPointer_UTF8 (sousTitreUtf8)),
      couleur (couleurIndice)
{
    // Runs the callback once with the parameter's current value; without it `allume` would stay
    // false until the parameter next changed.
    attache.sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

MultibandeEditor::Interrupteur::~Interrupteur() = default;

void MultibandeEditor::Interrupteur::mouseEnter (const juce::MouseEvent&) { survoler (*this, survol, true); }

void MultibandeEditor::Interrupteur::mouseExit (const juce::MouseEvent&) { survoler (*this, survol, false); }

void MultibandeEditor::Interrupteur::mouseUp (const juce::MouseEvent& e)
{
    // Only the body toggles; the caption and the subtitle are text.
    const auto pos = e.position;
    if (pos.x >= 0.0f && pos.x < (float) getWidth() && pos.y >= 20.0f && pos.y < 50.0f)
        attache.setValueAsCompleteGesture (allume ? 0.0f : 1.0f);
}

void MultibandeEditor::Interrupteur::paint (juce::Graphics& g)
{
    const auto& pal = *paletteActuelle;
    const int w = getWidth();
    const auto c = couleurIndex (pal, couleur);

    g.setColour (pal.texte);
    g.setFont (policeLegende (11.0f));
    g.drawText (titre, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) juce::jmin (getHeight(), 15)),
                juce::Justification::centred, true);

    // The body spans y 20 to 50, the same band that `mouseUp` tests for a toggle.
    g.setColour (survol ? pal.contour : pal.surface);
    g.fillRoundedRectangle (0.0f, 20.0f, (float) w, 30.0f, 7.0f);
    g.setColour (allume ? c.withAlpha ((juce::uint8) 0xd9) : pal.contour);
    // The half-pixel offset puts the 1 px border on pixel centres; `w - 1` is clamped so a
    // zero-width widget gets no negative width.
    g.drawRoundedRectangle (0.5f, 20.5f, (float) juce::jmax (0, w - 1), 29.0f, 7.0f, 1.0f);

    if (allume)
    {
        // The 18 px halo and the 9 px dot share the centre (17, 35): 8 + 9 = 12.5 + 4.5 = 17 and
        // 26 + 9 = 30.5 + 4.5 = 35.
        g.setColour (c.withAlpha ((juce::uint8) 0x40));
        g.fillEllipse (8.0f, 26.0f, 18.0f, 18.0f);
    }
    g.setColour (allume ? c : pal.pointEteint);
    g.fillEllipse (12.5f, 30.5f, 9.0f, 9.0f);

    g.setColour (allume ? pal.texte : pal.texteSecondaire);
    g.setFont (police (11.5f, true));
    // The label starts at x 29, just right of the dot, with its width clamped at zero.
    g.drawText (allume ? juce::String ("En service") : juce::String (juce::CharPointer_UTF8 ("\xc3\x89teint")),
                juce::Rectangle<float> (29.0f, 20.0f, (float) juce::jmax (0, w - 29), 30.0f),
                juce::Justification::centredLeft, true);

    if (sousTitre.isNotEmpty())
    {
        g.setColour (allume ? c.interpolatedWith (pal.contraste, 0.4f) : pal.texteDiscret);
        g.setFont (police (10.0f, false));
        // One line only, squeezed horizontally down to 80 % before the text is cut.
        g.drawFittedText (sousTitre, juce::Rectangle<int> (0, 53, w, 13), juce::Justification::centred, 1, 0.8f);
    }
}

MultibandeEditor::Pilule::Pilule (juce::String texte)
    : libelle (std::move (texte))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

MultibandeEditor::Pilule::~Pilule() = default;

void MultibandeEditor::Pilule::mouseEnter (const juce::MouseEvent&) { survoler (*this, survol, true); }

void MultibandeEditor::Pilule::mouseExit (const juce::MouseEvent&) { survoler (*this, survol, false); }

void MultibandeEditor::Pilule::mouseUp (const juce::MouseEvent& e)
{
    // The pill lies wholly inside the editor, so the bounds test is the framework's containment
    // test; unlike it, it also holds for an editor not yet on screen.
    if (relacheDedans (*this, e) && auClic)
        auClic();
}

void MultibandeEditor::Pilule::paint (juce::Graphics& g)
{
    const auto& pal = *paletteActuelle;
    const auto r = cadreArrondi (*this);
    // A radius of half the height gives fully round ends, e.g. a 28 px frame gets 14 px corners.
    const float coin = r.getHeight() / 2.0f;

    if (actif)
    {
        remplirChampagne (g, *this, r, coin);
        // Hover doubles the white border's alpha, from 0x40 to 0x80.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (survol ? 0x80 : 0x40)));
        g.drawRoundedRectangle (r, coin, 1.0f);
        g.setColour (identite::texteSurChampagne);
    }
    else
    {
        g.setColour (survol ? pal.contour : pal.surface);
        g.fillRoundedRectangle (r, coin);
        g.setColour (survol ? pal.accent : pal.contour);
        g.drawRoundedRectangle (r, coin, 1.0f);
        g.setColour (survol ? pal.texte : pal.texteSecondaire);
    }

    g.setFont (police (12.5f, true));
    g.drawText (libelle, getLocalBounds(), juce::Justification::centred, true);
}
