#pragma once

/** The Auto button of the header. A click hands over to the processor's Auto
    controller (listen, stop, or restore the settings from before); the button pulls
    the controller's state on every editor tick (`majEtat`) and shows it as a text
    (idle, waiting for playback, countdown, computing, undo) and a look (accent
    outline, pulsing outline, dot and progress bar while listening, amber after a
    failure, champagne once applied).

    Fil : message
    Temps réel : non
*/

#include "editor/PluginEditor.h"

#include <functional>

class MultibandeEditor::BoutonAuto : public juce::Component,
                                     public juce::SettableTooltipClient
{
public:
    explicit BoutonAuto (MultibandeProcessor& processeur);
    ~BoutonAuto() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Brings the text, state and progress up to date from the controller; repaints
        when they changed, and always while listening or computing (the pulse moves).
        Returns whether it repainted. */
    bool majEtat();

    std::function<void()> auClic;
    MultibandeProcessor& processeur;
    juce::String libelle;
    int etat = 0;
    float progression = 0.0f;
    bool survol = false;

private:
    int texteMontre = -1;   // which text `libelle` holds, so that it is built only when it changes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoutonAuto)
};
