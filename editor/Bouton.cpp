/*
 * Draws a rotary knob bound to one parameter. A child Slider, linked through a SliderAttachment
 * and given the look-and-feel from sansDessin(), takes the mouse and holds the value. The
 * component's own paint draws the caption, the scale arc and ticks, the machined body, the pointer
 * and the value text from that slider's value. Every value change triggers a repaint. All geometry
 * is fixed around a knob centre at y = 61 in component coordinates.
 */
#include "editor/Bouton.h"

#include "editor/OutilsWidgets.h"
#include "editor/SansDessin.h"

#include <cmath>

namespace
{
// The slider square placed in resized (top 25, height 72) has its centre at this y.
constexpr float CENTRE_Y = 61.0f;
constexpr float RAYON_ARC = 31.0f;
constexpr float DEBUT = -2.356194f;   // −0.75π: the scale runs clockwise from lower left to lower right
constexpr float FIN = 2.356194f;

/** Point at angle `a` (clockwise from straight up) and radius `r` around (cx, 61). */
juce::Point<float> polaire (float cx, float a, float r) noexcept
{
    // Angle 0 points straight up and π/2 points right. y subtracts the cosine because screen y
    // grows downward.
    return { cx + r * std::sin (a), CENTRE_Y - r * std::cos (a) };
}

juce::Line<float> rayon (float cx, float a, float r0, float r1) noexcept
{
    return { polaire (cx, a, r0), polaire (cx, a, r1) };
}

void tracerArc (juce::Graphics& g, float cx, float de, float a, float epaisseur)
{
    juce::Path arc;
    // The arc's angles use the same clockwise-from-up convention as polaire, so arcs and tick
    // lines line up.
    arc.addCentredArc (cx, CENTRE_Y, RAYON_ARC, RAYON_ARC, 0.0f, de, a, true);
    g.strokePath (arc, juce::PathStrokeType (epaisseur, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

MultibandeEditor::Bouton::Bouton (juce::AudioProcessorValueTreeState& parametres, const juce::String& id,
                                  const char* titreUtf8, int couleurIndice,
                                  std::function<juce::String (double)> texte,
                                  const char* minUtf8, const char* maxUtf8, bool estNeutre)
    : titre (juce::CharPointer_UTF8 (titreUtf8)),
      texteMin (juce::CharPointer_UTF8 (minUtf8)),
      texteMax (juce::CharPointer_UTF8 (maxUtf8)),
      couleur (couleurIndice),
      neutre (estNeutre),
      valeurTexte (std::move (texte))
{
    curseur.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // 1.25π to 2.75π spans 1.5π, the same span as DEBUT to FIN, since −0.75π equals 1.25π modulo
    // 2π.
    curseur.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    curseur.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    auto* parametre = parametres.getParameter (id);
    // Alt-double-click resets the slider to the parameter's default, converted from its 0–1 form
    // to the real range.
    curseur.setDoubleClickReturnValue (true, parametre->convertFrom0to1 (parametre->getDefaultValue()),
                                       juce::ModifierKeys::altModifier);
    curseur.setLookAndFeel (&sansDessin());
    curseur.setMouseDragSensitivity (260);
    // The slider draws nothing itself, so the whole knob must repaint on every change.
    curseur.onValueChange = [this] { repaint(); };
    addAndMakeVisible (curseur);

    attache = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parametres, id, curseur);

    // Only the slider's square takes the mouse: clicks on the caption, labels or value text fall through.
    setInterceptsMouseClicks (false, true);
}

MultibandeEditor::Bouton::~Bouton()
{
    // The slider keeps a pointer to this look-and-feel, so it is detached before destruction.
    curseur.setLookAndFeel (nullptr);
}

void MultibandeEditor::Bouton::resized()
{
    // A 72-pixel square is centred horizontally. Its centre (cx, 61) matches the drawn knob.
    curseur.setBounds (juce::roundToInt ((float) getWidth() * 0.5f - 36.0f), 25, 72, 72);
}

void MultibandeEditor::Bouton::paint (juce::Graphics& g)
{
    const auto& pal = *paletteActuelle;
    const float w = (float) getWidth();
    const float cx = w / 2.0f;

    const double v = curseur.getValue();
    // A range straddling zero fills the arc from zero's angle instead of from the scale start.
    const bool bipolaire = curseur.getMinimum() < 0.0 && curseur.getMaximum() > 0.0;
    const auto p = (float) curseur.valueToProportionOfLength (v);
    // The proportion maps onto 1.5π: p = 0 gives −0.75π, p = 0.5 gives 0 (straight up), and p = 1
    // gives +0.75π.
    const float a = p * 4.712388f - 2.356194f;
    const float a0 = bipolaire ? (float) curseur.valueToProportionOfLength (0.0) * 4.712388f - 2.356194f : DEBUT;
    // Within 0.01 rad of the origin, no value arc is drawn and the pointer takes its fixed light
    // colour.
    const bool surOrigine = std::abs (a - a0) < 0.01f;
    const auto c = couleurIndex (pal, couleur);

    g.setColour (pal.texte);
    g.setFont (policeLegende (11.5f));
    g.drawText (titre, juce::Rectangle<float> (0.0f, 0.0f, w, juce::jmin ((float) getHeight(), 16.0f)),
                juce::Justification::centred, true);

    g.setColour (pal.arcFond);
    tracerArc (g, cx, DEBUT, FIN, 4.5f);

    if (! surOrigine)
    {
        g.setColour (c.withAlpha ((juce::uint8) 0x29));
        // min/max keeps the arc running in increasing angle on either side of the origin. A wide
        // faint stroke sits under a thin solid one.
        tracerArc (g, cx, juce::jmin (a, a0), juce::jmax (a, a0), 10.0f);
        g.setColour (c);
        tracerArc (g, cx, juce::jmin (a, a0), juce::jmax (a, a0), 4.5f);
    }

    // Lines of one colour are filled as one path (they never touch): one fill instead of one per line.
    juce::Path forts, faibles;
    for (int i = 0; i <= 10; ++i)
    {
        const float angle = DEBUT + (float) i * 0.15f * juce::MathConstants<float>::pi;
        // Eleven ticks sit 0.15π apart. The ends, and the middle tick when the range is bipolar,
        // are longer (37–42 against 37–40) and thicker.
        const bool fort = i == 0 || i == 10 || (i == 5 && bipolaire);
        (fort ? forts : faibles).addLineSegment (rayon (cx, angle, 37.0f, fort ? 42.0f : 40.0f), fort ? 1.6f : 1.0f);
    }
    g.setColour (pal.texteSecondaire);
    g.fillPath (forts);
    g.setColour (pal.texteFaible);
    g.fillPath (faibles);

    g.setColour (pal.texteDiscret);
    g.setFont (police (9.5f, true));
    g.drawText (texteMin, juce::Rectangle<float> (cx - 31.112713f - 4.0f - 30.0f, 95.112686f, 60.0f, 14.0f),
                juce::Justification::centred, false);
    g.drawText (texteMax, juce::Rectangle<float> (cx + 31.112713f + 4.0f - 30.0f, 95.112686f, 60.0f, 14.0f),
                juce::Justification::centred, false);

    // The body keeps its own colours whatever the palette: a dark machined knob.
    g.setColour (juce::Colour (0x73000000));
    // The shadow disc is slightly larger than the body and sits lower, so it shows below the knob.
    g.fillEllipse (cx - 24.725f, 39.495f, 49.45f, 49.45f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3d3830), cx - 23.0f, 38.0f,
                                             juce::Colour (0xff060504), cx + 23.0f, 84.0f, false));
    g.fillEllipse (cx - 23.0f, 38.0f, 46.0f, 46.0f);

    juce::Path pairs, impairs;
    // Forty knurl lines alternate between two faint whites, filled as two paths.
    for (int i = 0; i < 40; ++i)
        (i % 2 == 0 ? pairs : impairs).addLineSegment (rayon (cx, juce::MathConstants<float>::twoPi * (float) i / 40.0f, 19.32f, 22.655f), 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1c));
    g.fillPath (pairs);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x08));
    g.fillPath (impairs);

    const juce::Rectangle<float> chapeau (cx - 17.94f, 43.06f, 35.88f, 35.88f);
    g.setColour (juce::Colour (0xb2000000));
    g.drawEllipse (chapeau, 1.2f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff48423a), cx - 6.279f, 52.927f,
                                             juce::Colour (0xff0d0c0a), cx + 10.764f, 73.558f, true));
    g.fillEllipse (chapeau);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    g.fillEllipse (cx - 13.455f, 48.442f, 16.146f, 8.97f);

    // The pointer runs from radius 5.52 to 21.16 at the value angle. Its dark copy is drawn first,
    // offset 0.8 px down and right, as a shadow.
    const auto aiguille = rayon (cx, a, 5.52f, 21.16f);
    g.setColour (juce::Colour (0x80000000));
    g.drawLine (aiguille.getStart().x + 0.8f, aiguille.getStart().y + 0.8f,
                aiguille.getEnd().x + 0.8f, aiguille.getEnd().y + 0.8f, 2.8f);
    // Off the origin, the pointer colour comes from SOMBRE rather than the current palette, moved
    // 45% toward white, in keeping with the fixed body colours.
    g.setColour (surOrigine ? juce::Colour (0xfff6f1e6)
                            : couleurIndex (SOMBRE, couleur).interpolatedWith (juce::Colours::white, 0.45f));
    g.drawLine (aiguille, 2.6f);

    // Neutral knobs show their value in the text colour; the others use the band colour.
    g.setColour (neutre ? pal.texte : c);
    g.setFont (chasse (12.5f, true));
    g.drawText (valeurTexte (v), juce::Rectangle<float> (cx - w / 2.0f, 103.5f, w, 15.0f),
                juce::Justification::centred, true);
}

void MultibandeEditor::Bouton::setTooltip (const juce::String& texte)
{
    // The slider takes the mouse while this component lets clicks fall through to its children, so
    // the slider also needs the tooltip.
    juce::SettableTooltipClient::setTooltip (texte);
    curseur.setTooltip (texte);
}
