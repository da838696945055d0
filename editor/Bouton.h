#pragma once

/** The editor's knob: one float parameter shown as a dark knob with a coloured value
    arc on a track, eleven ticks, a caption, a label at each end of the scale and the
    value as text. A child rotary slider that draws nothing takes the mouse (only its
    72 x 72 square reacts) and is bound to the parameter; the knob paints everything
    from the slider's value and repaints whenever it changes.

    Fil : message
    Temps réel : non
*/

#include "editor/PluginEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class MultibandeEditor::Bouton : public juce::Component,
                                 public juce::SettableTooltipClient
{
public:
    /** The ID must exist in `parametres`; the texts are UTF-8; `valeurTexte` must not be empty. */
    Bouton (juce::AudioProcessorValueTreeState& parametres, const juce::String& id,
            const char* titre, int couleur, std::function<juce::String (double)> valeurTexte,
            const char* texteMin, const char* texteMax, bool neutre);
    ~Bouton() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The knob's tooltip, also given to the slider: the tooltip window asks the
        component under the mouse, which is the slider. */
    void setTooltip (const juce::String&) override;

    juce::Slider curseur;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attache;
    juce::String titre;
    juce::String texteMin;
    juce::String texteMax;
    int couleur;
    bool neutre;
    std::function<juce::String (double)> valeurTexte;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Bouton)
};
