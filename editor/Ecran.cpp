// The display's construction, layout and mouse: dragging a crossover handle,
// resetting it by double-click, and choosing a band by clicking in its zone.

#include "editor/Ecran.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cfloat>

namespace
{
/** True when setting v on the parameter would leave its normalised value as it is
    (absolute tolerance of the smallest normal float, relative of the float epsilon). */
bool dejaA (const juce::RangedAudioParameter& parametre, float v)
{
    const float a = parametre.getValue();
    const float b = parametre.convertTo0to1 (v);
    // If either value is NaN or infinite, they count as equal only when they compare equal, which
    // a NaN never does.
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;
    const float ecart = std::abs (a - b);
    // Either tolerance is enough: the absolute one covers values near zero, where the relative one
    // would shrink to almost nothing.
    return ecart <= FLT_MIN || ecart <= FLT_EPSILON * std::max (std::abs (a), std::abs (b));
}

juce::RangedAudioParameter& coupe (MultibandeProcessor& processeur, int k)
{
    // k must be 0..2; the jassert checks that the ID exists only in debug builds.
    auto* parametre = processeur.parametres.getParameter (multibande::ids::COUPES[k]);
    jassert (parametre != nullptr);
    return *parametre;
}

bool dansTrace (juce::Rectangle<float> p, juce::Point<float> point)
{
    return point.x >= p.getX() && point.x < p.getRight() && point.y >= p.getY() && point.y < p.getBottom();
}

/** The crossover parameter whose value handle k shows. The handles show the crossovers
    sorted, while a host's generic controls may leave the raw values in any order. */
int parametreDe (const multibande::Reglages& r, int k)
{
    return multibande::ordreCoupes (r.coupes)[(size_t) k];
}
} // namespace

MultibandeEditor::Ecran::Ecran (MultibandeProcessor& p,
                                const MultibandeEditor::Affichage& a,
                                std::function<int()> lire,
                                std::function<void (int)> choisir,
                                std::function<void (juce::Graphics&)> dessous)
    : processeur (p), affichage (a), lireBande (std::move (lire)), choisirBande (std::move (choisir)),
      peindreDessous (std::move (dessous))
{
    setOpaque (true);
    // A 4096-point Hann window for the 2^12-point FFT. Dividing by 4095 makes both ends exactly
    // zero.
    hann.resize (4096);
    for (size_t i = 0; i < hann.size(); ++i)
        hann[i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / 4095.0f);
    // Twice the FFT size, because the frequency-only transform works in place and needs 2 × 4096
    // floats.
    tamponFft.assign (8192, 0.0f);
    frequenceVue = ecran::frequence (processeur);

    for (int k = 0; k < 3; ++k)
        attaches[k] = std::make_unique<juce::ParameterAttachment> (coupe (processeur, k), [this] (float) { repaint(); });

    setTooltip (juce::String::fromUTF8 (
        "Le spectre de ce qui sort, coloré bande par bande. La courbe claire est le gain de chaque bande "
        "EN DIRECT : elle s'enfonce de ce que la compression retire (et remonte de son Gain). Glisse les "
        "coupures (en bas) pour déplacer les frontières entre les bandes (double-clic : leur place de départ) ; "
        "clique dans une bande pour la régler."));
}

MultibandeEditor::Ecran::~Ecran()
{
    // A window closed mid-drag must not leave the host with a gesture that never ends.
    if (parametreSaisi >= 0)
        attaches[parametreSaisi]->endGesture();
}

void MultibandeEditor::Ecran::resized()
{
    zoneTrace = ecran::zoneTrace ((float) getWidth(), (float) getHeight());
    const int n = (int) zoneTrace.getWidth();
    // One level per whole plot column (at least one), all starting at the −96 dB floor.
    niveauxSpectre.assign ((size_t) (n < 2 ? 1 : n), -96.0f);
    // Setting cleColonnes to −1 forces the response cache to be rebuilt for the new number of
    // columns.
    cleColonnes = -1;
    echelleTrace = 0.0f;   // the kept frame is repainted whole
}

int MultibandeEditor::Ecran::coupureSous (juce::Point<float> p) const
{
    if (p.x < 0.0f || p.y < 0.0f || p.x >= (float) getWidth() || p.y >= (float) getHeight())
        return -1;

    const auto coupes = multibande::bornerCoupes (processeur.reglagesActuels().coupes, ecran::frequence (processeur));
    const ecran::Poignees poignees (zoneTrace, coupes);

    int candidate = -1;
    // A line is caught only within 9 px of the mouse horizontally and inside the plot's height;
    // the closest such line wins.
    float meilleure = 9.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float x = poignees.x[k], yc = poignees.centre[k];
        // A hit on a pill's 68 × 23 px box returns at once, so a pill beats any line, and earlier
        // handles beat later ones.
        if (p.x >= x - 34.0f && p.x < x + 34.0f && p.y >= yc - 11.5f && p.y < yc + 11.5f)
            return k;

        const float distance = std::abs (p.x - x);
        if (p.y >= zoneTrace.getY() && p.y <= zoneTrace.getBottom() && distance < meilleure)
        {
            candidate = k;
            meilleure = distance;
        }
    }
    return candidate;
}

void MultibandeEditor::Ecran::mouseMove (const juce::MouseEvent& e) { survoler (e.position); }

void MultibandeEditor::Ecran::survoler (juce::Point<float> position)
{
    const int k = coupureSous (position);
    if (k >= 0)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (dansTrace (zoneTrace, position))
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);

    // Repaints only when the hovered handle changes, not on every move.
    if (k != coupureSurvolee)
    {
        coupureSurvolee = k;
        repaint();
    }
}

void MultibandeEditor::Ecran::mouseExit (const juce::MouseEvent&)
{
    if (coupureSurvolee >= 0)
    {
        coupureSurvolee = -1;
        repaint();
    }
}

void MultibandeEditor::Ecran::mouseDown (const juce::MouseEvent& e)
{
    coupureSaisie = coupureSous (e.position);
    if (coupureSaisie >= 0)
    {
        // The parameter is fixed here for the whole drag, so that re-sorting during the drag
        // cannot switch the drag to another parameter. The gesture lasts until mouseUp, or until
        // the destructor if the window closes first.
        parametreSaisi = parametreDe (processeur.reglagesActuels(), coupureSaisie);
        attaches[parametreSaisi]->beginGesture();
        return;
    }
    if (! dansTrace (zoneTrace, e.position) || choisirBande == nullptr)
        return;

    const auto g = multibande::bornerCoupes (processeur.reglagesActuels().coupes, ecran::frequence (processeur));
    const float f = ecran::frequenceA ((e.position.x - zoneTrace.getX()) / zoneTrace.getWidth());
    // Picks the band from the frequency under the mouse and the limited crossovers: with
    // crossovers at 200, 2000 and 8000 Hz, a click at 500 Hz chooses band 1.
    choisirBande (f < g[0] ? 0 : f < g[1] ? 1 : f < g[2] ? 2 : 3);
}

void MultibandeEditor::Ecran::mouseDrag (const juce::MouseEvent& e)
{
    if (coupureSaisie < 0 || parametreSaisi < 0)
        return;
    const int k = coupureSaisie;

    const double fs = processeur.getSampleRate();
    const auto [bas, plafond] = multibande::limitesCoupe (k, multibande::bornerCoupes (processeur.reglagesActuels().coupes, fs), fs);

    const float f = ecran::frequenceA ((e.position.x - zoneTrace.getX()) / zoneTrace.getWidth());
    // The frequency is clamped to [bas, plafond] and rounded to whole hertz. For example, 30 % of
    // the plot width gives 20 × 1000^0.3 ≈ 158.9 Hz, which is sent as 159.
    const double v = std::round (f < bas ? bas : std::min (plafond, (double) f));

    // No value is sent when the parameter already holds it, so a still mouse adds nothing to the
    // gesture.
    if (! dejaA (coupe (processeur, parametreSaisi), (float) v))
        attaches[parametreSaisi]->setValueAsPartOfGesture ((float) v);
}

void MultibandeEditor::Ecran::mouseUp (const juce::MouseEvent&)
{
    if (parametreSaisi >= 0)
        attaches[parametreSaisi]->endGesture();
    // Both indices are reset, so later drags do nothing until the next mouseDown grabs a handle.
    coupureSaisie = -1;
    parametreSaisi = -1;
}

void MultibandeEditor::Ecran::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The handle goes back to its own starting place, through the parameter it shows.
    const int k = coupureSous (e.position);
    if (k < 0)
        return;
    const int i = parametreDe (processeur.reglagesActuels(), k);
    if (! dejaA (coupe (processeur, i), multibande::COUPES_DEFAUT[k]))
        attaches[i]->setValueAsCompleteGesture (multibande::COUPES_DEFAUT[k]);
    survoler (e.position);   // the handle may have moved away from the mouse
}
