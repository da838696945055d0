#pragma once

/** Two read-mostly widgets of the facade, both painted from the editor's displayed
    meter values and a fresh settings snapshot.

    `PuceBande`: the chip of one band: colour dot, name, frequency range, present
    gain reduction (or BYPASS), SOLO badge and a reduction bar full at 12 dB; the
    selected band's chip is highlighted and a click selects the band.

    `Vumetre`: the meter of the selected band: LEVEL (peak, 0 to −60 dB, with the
    threshold marker) and GR (gain reduction, 0 to 24 dB, hanging from the top).

    Fil : message
    Temps réel : non
*/

#include "editor/PluginEditor.h"
#include "engine/Reglages.h"

#include <array>
#include <functional>

class MultibandeEditor::PuceBande : public juce::Component,
                                    public juce::SettableTooltipClient
{
public:
    PuceBande (MultibandeProcessor& processeur, const Affichage& affichage, int bande);
    ~PuceBande() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** "20 Hz – 120 Hz": the band's edges after the crossover rule. */
    juce::String texteGamme() const;

    /** One tick of the editor's timer, given the tick's settings and their crossovers after
        the rule: repaints what changed since the last one, only the reduction's figure and
        bar when nothing else did. Returns the areas it repainted (empty ones for none). */
    std::array<juce::Rectangle<int>, 2> avancer (const multibande::Reglages&, const std::array<double, 3>& coupes);

    bool choisie = false;
    std::function<void()> auClic;
    MultibandeProcessor& processeur;
    const Affichage& affichage;
    int bande;
    bool survol = false;

private:
    // What the last tick saw.
    float reductionVue = -1.0f;
    bool bypassVu = false, soloVu = false;
    std::array<double, 3> coupesVues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PuceBande)
};

class MultibandeEditor::Vumetre : public juce::Component,
                                  public juce::SettableTooltipClient
{
public:
    Vumetre (MultibandeProcessor& processeur, const Affichage& affichage);
    ~Vumetre() override;

    void paint (juce::Graphics&) override;

    /** One tick of the editor's timer: repaints right of the static scale (its first 16 px would
        reach into the switches beside it) when what the meter shows of its band changed, the
        threshold marker included (a level anywhere below the scale shows the same). Returns
        the area it repainted, empty for none. */
    juce::Rectangle<int> avancer (const multibande::Reglages&);

    int bande = 0;
    MultibandeProcessor& processeur;
    const Affichage& affichage;

private:
    // What the last tick saw of the band shown: level, reduction, threshold, bypass.
    int bandeVue = -1;
    float niveauVu = 0.0f, reductionVue = 0.0f, seuilVu = 0.0f;
    bool bypassVu = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vumetre)
};
