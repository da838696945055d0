#pragma once

/** Two small widgets of the editor.

    `Interrupteur`: an on/off parameter as a switch (SOLO, BYPASS, DELTA): caption,
    rounded body with a dot and "En service" / "Éteint", and a subtitle. A release on
    the body toggles the parameter in one gesture; what it shows follows the
    parameter only through its attachment, whoever changes it.

    `Pilule`: a rounded pill with a fixed text and a click callback; the split-mode
    selector uses two, the editor marking the current one `actif`.

    Fil : message
    Temps réel : non
*/

#include "editor/PluginEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class MultibandeEditor::Interrupteur : public juce::Component,
                                       public juce::SettableTooltipClient
{
public:
    /** `titre` and `sousTitre` are UTF-8; `sousTitre` may be empty. */
    Interrupteur (juce::RangedAudioParameter& parametre, const char* titre, const char* sousTitre, int couleur);
    ~Interrupteur() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::ParameterAttachment attache;
    juce::String titre;
    juce::String sousTitre;
    int couleur;
    bool allume = false;
    bool survol = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Interrupteur)
};

class MultibandeEditor::Pilule : public juce::Component,
                                 public juce::SettableTooltipClient
{
public:
    explicit Pilule (juce::String texte);
    ~Pilule() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> auClic;
    bool actif = false;
    juce::String libelle;
    bool survol = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pilule)
};
