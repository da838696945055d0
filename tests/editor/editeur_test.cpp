// The editor opens at its fixed size and paints without a display.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (Editeur, SOuvreA1040Sur712)
{
    MultibandeProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editeur (p.createEditorIfNeeded());
    ASSERT_NE (editeur, nullptr);
    EXPECT_EQ (editeur->getWidth(), 1040);
    EXPECT_EQ (editeur->getHeight(), 712);
    const auto image = editeur->createComponentSnapshot (editeur->getLocalBounds());
    EXPECT_EQ (image.getWidth(), 1040);
    p.editorBeingDeleted (editeur.get());
}
