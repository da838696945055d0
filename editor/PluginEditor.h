#pragma once

/** The plug-in window, 1040 x 712.

    Fil : message
    Temps réel : non
*/

#include <juce_audio_processors/juce_audio_processors.h>

class MultibandeProcessor;

class MultibandeEditor : public juce::AudioProcessorEditor
{
public:
    explicit MultibandeEditor (MultibandeProcessor&);
    ~MultibandeEditor() override;

    void paint (juce::Graphics&) override;

    MultibandeProcessor& processeur;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultibandeEditor)
};
