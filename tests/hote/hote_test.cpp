// Loads the built VST3 bundle the way a host does and checks what the host sees:
// the plug-in's name, its 35 parameters, the bus layouts it accepts, and audio through it.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> charger (double frequence = 48000.0, int bloc = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, MOXITE_VST3);
    if (types.isEmpty())
        return nullptr;
    juce::String erreur;
    return format.createInstanceFromDescription (*types[0], frequence, bloc, erreur);
}

const char* const NOMS[35] = {
    "Crossover 1", "Crossover 2", "Crossover 3", "Phase", "Output", "Mix", "Delta",
    "Low Threshold", "Low Ratio", "Low Attack", "Low Release", "Low Gain", "Low Solo", "Low Bypass",
    "Low Mid Threshold", "Low Mid Ratio", "Low Mid Attack", "Low Mid Release", "Low Mid Gain", "Low Mid Solo", "Low Mid Bypass",
    "High Mid Threshold", "High Mid Ratio", "High Mid Attack", "High Mid Release", "High Mid Gain", "High Mid Solo", "High Mid Bypass",
    "High Threshold", "High Ratio", "High Attack", "High Release", "High Gain", "High Solo", "High Bypass",
};
} // namespace

TEST (Hote, VoitLeNomEtLesParametres)
{
    auto plugin = charger();
    ASSERT_NE (plugin, nullptr) << "the VST3 bundle did not load: " << MOXITE_VST3;
    EXPECT_EQ (plugin->getName(), "Moxite");

    // The VST3 wrapper adds a host bypass parameter of its own after ours.
    const auto& parametres = plugin->getParameters();
    ASSERT_GE (parametres.size(), 35);
    for (int i = 0; i < 35; ++i)
        EXPECT_EQ (parametres[i]->getName (100), NOMS[i]) << "index " << i;
}

TEST (Hote, AccepteMonoEtStereoSeulementAEgalite)
{
    auto plugin = charger();
    ASSERT_NE (plugin, nullptr);

    using Set = juce::AudioChannelSet;
    struct Cas { Set entree, sortie; bool accepte; };
    const Cas cas[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
    };
    for (const auto& c : cas)
    {
        juce::AudioProcessor::BusesLayout disposition;
        disposition.inputBuses.add (c.entree);
        disposition.outputBuses.add (c.sortie);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (disposition), c.accepte)
            << c.entree.getDescription() << " -> " << c.sortie.getDescription();
    }
}

TEST (Hote, UnBlocDeSonPasse)
{
    auto plugin = charger();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> tampon (2, 512);
    juce::MidiBuffer midi;
    double energieEntree = 0.0, energieSortie = 0.0;
    for (int bloc = 0; bloc < 20; ++bloc)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                const float x = 0.25f * std::sin (2.0f * 3.14159265f * 440.0f * (float) (bloc * 512 + i) / 48000.0f);
                tampon.setSample (ch, i, x);
                energieEntree += (double) x * x;
            }
        plugin->processBlock (tampon, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                const float y = tampon.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (y));
                energieSortie += (double) y * y;
            }
    }
    plugin->releaseResources();
    // Below threshold the bands pass at unity: the energy comes through.
    EXPECT_NEAR (energieSortie / energieEntree, 1.0, 0.05);
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
