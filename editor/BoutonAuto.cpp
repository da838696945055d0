/*
 * Runs the header's Auto button: it reads the state and progress of the processor's Auto
 * controller, turns them into a label and a look, and passes clicks on to the controller. The
 * constructor calls majEtat once so the first paint has a label, and the editor's tick calls it
 * after that. majEtat repaints only when the shown text, the state or the progress moved, and on
 * every call while listening or computing so that the pulse moves. paint reads only the cached
 * etat, progression and libelle and never the controller; mouseUp clicks the controller, refreshes
 * at once, then runs the optional auClic.
 */
#include "editor/BoutonAuto.h"

#include "editor/OutilsWidgets.h"
#include "processor/PluginProcessor.h"

#include <cmath>

using velquor::autoreglage::Auto;

MultibandeEditor::BoutonAuto::BoutonAuto (MultibandeProcessor& p)
    : processeur (p)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (juce::CharPointer_UTF8 ("Auto : lance la lecture et clique. Il \xc3\xa9" "coute ta piste 6 secondes, "
                                        "puis r\xc3\xa8gle les boutons d'apr\xc3\xa8s le son. "
                                        "Clique encore pour revenir aux r\xc3\xa9glages d'avant."));
    // Sets libelle and etat before the first paint: texteMontre starts at −1 and every text code
    // is 0 or more, so the label is always built here.
    majEtat();
}

MultibandeEditor::BoutonAuto::~BoutonAuto() = default;

bool MultibandeEditor::BoutonAuto::majEtat()
{
    const auto& ctrl = processeur.reglageAuto;
    const int e = ctrl.etat.load();

    // Which text the state calls for: 0 idle, 1 undo, 2 computing, 3 waiting for playback,
    // 10 + n counting down n seconds. The text itself is built only when this changes.
    int texte = 0;
    if (e == Auto::applique)
        texte = 1;
    else if (e == Auto::calcul)
        texte = 2;
    else if (e == Auto::ecoute)
    {
        // Seconds left, rounded up: at avancement 0.1, (1 − 0.1) × 6 = 5.4 gives 5. At 1.0 or
        // beyond it gives 0 or less, which shows the computing text even before the state itself
        // has changed.
        const int n = (int) std::ceil ((1.0 - (double) ctrl.avancement()) * 6.0);
        // While nothing has been recorded yet (enregistres at 0), the wait-for-playback text
        // replaces the countdown; otherwise n = 5 becomes code 15, shown as "5 s".
        texte = n <= 0 ? 2 : ctrl.enregistres.load() == 0 ? 3 : 10 + n;
    }

    const bool nouveauTexte = texte != texteMontre;
    if (nouveauTexte)
    {
        texteMontre = texte;
        if (texte == 1)
            libelle = "ANNULER L'AUTO";
        else if (texte == 2)
            libelle = juce::String::fromUTF8 ("CALCUL\xe2\x80\xa6");
        else if (texte == 3)
            libelle = juce::String::fromUTF8 ("LANCE LA LECTURE\xe2\x80\xa6");
        else if (texte >= 10)
            libelle = juce::String::fromUTF8 ("\xc3\x89" "COUTE\xe2\x80\xa6 ") + juce::String (texte - 10) + " s";
        else
            libelle = "AUTO";
    }

    // The state is read again: the controller's timer may have moved on meanwhile.
    const int e2 = ctrl.etat.load();
    const float d = ctrl.avancement();
    // A progress step of 0.004 or less does not count as a change by itself.
    const bool change = nouveauTexte || e2 != etat || std::abs (d - progression) > 0.004f;

    etat = e2;
    progression = d;

    const bool repeint = change || e2 == Auto::ecoute || e2 == Auto::calcul;
    if (repeint)
        repaint();
    return repeint;
}

void MultibandeEditor::BoutonAuto::mouseEnter (const juce::MouseEvent&) { survoler (*this, survol, true); }

void MultibandeEditor::BoutonAuto::mouseExit (const juce::MouseEvent&) { survoler (*this, survol, false); }

void MultibandeEditor::BoutonAuto::mouseUp (const juce::MouseEvent& e)
{
    if (! relacheDedans (*this, e))
        return;

    processeur.reglageAuto.cliquer (processeur.parametres);
    // Refreshes at once, so the new state shows without waiting for the next tick.
    majEtat();
    if (auClic)
        auClic();
}

void MultibandeEditor::BoutonAuto::paint (juce::Graphics& g)
{
    const auto& pal = *paletteActuelle;
    const int w = getWidth();
    const int h = getHeight();
    const int e = etat;
    const bool actif = e == Auto::ecoute || e == Auto::calcul;

    // About one cycle per 1.05 s, at the timer's rate.
    const float pulse = actif ? (float) (0.5 + 0.5 * std::sin (6.0 * juce::Time::getMillisecondCounterHiRes() / 1000.0))
                              : 0.0f;

    const auto r = cadreArrondi (*this);
    constexpr float coin = 7.0f;

    // Once applied, the button gets the champagne fill, and hovering adds a translucent white
    // veil. In any other state it gets a surface fill (contour colour on hover) with an outline:
    // amber after a failure, accent with alpha 0.55 to 0.95 following the pulse while active, and
    // accent at 0.7 otherwise.
    if (e == Auto::applique)
    {
        remplirChampagne (g, *this, r, coin);
        if (survol)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x26));
            g.fillRoundedRectangle (r, coin);
        }
    }
    else
    {
        g.setColour (survol ? pal.contour : pal.surface);
        g.fillRoundedRectangle (r, coin);
        g.setColour (e == Auto::echec ? pal.ambre.withAlpha ((juce::uint8) 0xcc)
                                      : pal.accent.withAlpha (actif ? 0.55f + 0.4f * pulse : 0.7f));
        g.drawRoundedRectangle (r, coin, 1.0f);
    }

    // Vertical centre of the text row, which leaves out the bottom pixel row: for h = 29 this
    // gives 0.5 + 14 = 14.5.
    const float cy = 0.5f + (float) juce::jmax (0, h - 1) / 2.0f;
    if (actif)
    {
        g.setColour (pal.accent.withAlpha (0.15f + 0.25f * pulse));
        // The 18 px halo and the 9 px dot below it are centred at x = 18.5, left of the label
        // area, which starts at 34.
        g.fillEllipse (18.5f - 9.0f, cy - 9.0f, 18.0f, 18.0f);
    }
    g.setColour (e == Auto::applique ? identite::texteSurChampagne
                 : actif             ? pal.accent.interpolatedWith (pal.courbeGain, pulse)
                                     : pal.pointEteint);
    g.fillEllipse (18.5f - 4.5f, cy - 4.5f, 9.0f, 9.0f);

    g.setColour (e == Auto::applique ? identite::texteSurChampagne : pal.texte);
    g.setFont (policeLegende (11.5f));
    // The label sits between x = 34 and 9 px from the right edge, on one line, and may be squeezed
    // horizontally down to 80 % to fit.
    g.drawFittedText (libelle, juce::Rectangle<int> (34, 0, juce::jmax (0, w - 43), juce::jmax (0, h - 1)),
                      juce::Justification::centred, 1, 0.8f);

    if (e == Auto::ecoute)
    {
        // The track starts at x = 34.5, is w − 45 px wide and lies 6.5 px above the bottom. The
        // filled part is that width times progression clamped to 0..1, so w = 145 and progression
        // 0.5 fill 50 px.
        const juce::Rectangle<float> piste (34.5f, (float) h - 6.5f, (float) w - 45.0f, 2.5f);
        g.setColour (pal.contour);
        g.fillRoundedRectangle (piste, 1.2f);
        g.setColour (pal.accent);
        g.fillRoundedRectangle (piste.withWidth (juce::jmax (0.0f, ((float) w - 45.0f) * juce::jlimit (0.0f, 1.0f, progression))), 1.2f);
    }
}
