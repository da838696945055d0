#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

MultibandeEditor::MultibandeEditor (MultibandeProcessor& p)
    : juce::AudioProcessorEditor (p), processeur (p)
{
    setSize (1040, 712);
}

MultibandeEditor::~MultibandeEditor() = default;

void MultibandeEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xfff4f1ea));
}
