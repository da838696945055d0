// Loads the built VST3 and LV2 bundles the way a host does and checks what the host
// sees through each: the plug-in's name, its 35 parameters, the bus layouts it accepts,
// audio through it, the Linear Phase latency and a state round trip.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace
{
enum class Format { vst3, lv2 };

std::unique_ptr<juce::AudioPluginInstance> charger (Format format, double frequence = 48000.0, int bloc = 512)
{
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginFormat> hote;

    if (format == Format::vst3)
    {
        hote = std::make_unique<juce::VST3PluginFormat>();
        hote->findAllTypesForFile (types, MOXITE_VST3);
    }
    else
    {
        // JUCE's LV2 hosting also scans ~/.lv2, and lilv keeps the first bundle it finds
        // for a URI: an installed copy would stand in for the build's. Hide it.
        static const juce::TemporaryFile maisonVide;
        maisonVide.getFile().createDirectory();
        setenv ("HOME", maisonVide.getFile().getFullPathName().toRawUTF8(), 1);

        hote = std::make_unique<juce::LV2PluginFormat>();
        hote->searchPathsForPlugins (juce::FileSearchPath (juce::File (MOXITE_LV2).getParentDirectory().getFullPathName()),
                                     false, false);
        hote->findAllTypesForFile (types, MOXITE_LV2_URI);
    }

    if (types.isEmpty())
        return nullptr;
    juce::String erreur;
    return hote->createInstanceFromDescription (*types[0], frequence, bloc, erreur);
}

const char* const NOMS[35] = {
    "Crossover 1", "Crossover 2", "Crossover 3", "Phase", "Output", "Mix", "Delta",
    "Low Threshold", "Low Ratio", "Low Attack", "Low Release", "Low Gain", "Low Solo", "Low Bypass",
    "Low Mid Threshold", "Low Mid Ratio", "Low Mid Attack", "Low Mid Release", "Low Mid Gain", "Low Mid Solo", "Low Mid Bypass",
    "High Mid Threshold", "High Mid Ratio", "High Mid Attack", "High Mid Release", "High Mid Gain", "High Mid Solo", "High Mid Bypass",
    "High Threshold", "High Ratio", "High Attack", "High Release", "High Gain", "High Solo", "High Bypass",
};

// Each wrapper adds a "Bypass" of its own: the VST3 one after ours, in our order; the
// framework's LV2 hosting makes it of the plug-in's enabled port and lists it first,
// then ours sorted by ID.
struct Cas
{
    Format format;
    const char* nom;
    const char* bundle;
    bool dansNotreOrdre;
    bool accepteLeMono;   // an LV2 bundle declares a fixed stereo pair of ports
};

juce::AudioProcessorParameter* parametre (juce::AudioPluginInstance& plugin, const juce::String& nom)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == nom)
            return p;
    throw std::runtime_error (("no parameter named " + nom).toStdString());   // fails the test
}

std::ostream& operator<< (std::ostream& os, const Cas& c) { return os << c.nom; }

// One block of a 440 Hz sine at -12 dBFS on every channel, starting at sample `debut`.
void remplir (juce::AudioBuffer<float>& tampon, int debut)
{
    for (int ch = 0; ch < tampon.getNumChannels(); ++ch)
        for (int i = 0; i < tampon.getNumSamples(); ++i)
            tampon.setSample (ch, i, 0.25f * std::sin (2.0f * 3.14159265f * 440.0f * (float) (debut + i) / 48000.0f));
}

void traiterUnBloc (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> tampon (2, 512);
    juce::MidiBuffer midi;
    remplir (tampon, 0);
    plugin.processBlock (tampon, midi);
}

// Lets the message thread deliver what the plug-in posted (its latency report).
void laisserPasserLesMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
}

class Hote : public testing::TestWithParam<Cas>
{
protected:
    void SetUp() override
    {
        plugin = charger (GetParam().format);
        ASSERT_NE (plugin, nullptr) << "the bundle did not load: " << GetParam().bundle;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_P (Hote, VoitLeNomEtLesParametres)
{
    EXPECT_EQ (plugin->getName(), "Moxite");

    juce::StringArray noms;
    for (auto* p : plugin->getParameters())
        noms.add (p->getName (100));
    ASSERT_EQ (noms.size(), 36) << noms.joinIntoString (", ");

    if (GetParam().dansNotreOrdre)
    {
        for (int i = 0; i < 35; ++i)
            EXPECT_EQ (noms[i], NOMS[i]) << "index " << i;
        EXPECT_EQ (noms[35], "Bypass");
    }
    else
    {
        EXPECT_EQ (noms[0], "Bypass");
        for (const auto* nom : NOMS)
            EXPECT_TRUE (noms.contains (nom)) << nom;
    }
}

TEST_P (Hote, AccepteMonoEtStereoSeulementAEgalite)
{
    using Set = juce::AudioChannelSet;
    struct Disposition { Set entree, sortie; bool accepte; };
    const Disposition dispositions[] = {
        { Set::mono(), Set::mono(), GetParam().accepteLeMono },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
    };
    for (const auto& d : dispositions)
    {
        juce::AudioProcessor::BusesLayout disposition;
        disposition.inputBuses.add (d.entree);
        disposition.outputBuses.add (d.sortie);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (disposition), d.accepte)
            << d.entree.getDescription() << " -> " << d.sortie.getDescription();
    }
}

TEST_P (Hote, UnBlocDeSonPasse)
{
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> tampon (2, 512);
    juce::MidiBuffer midi;
    double energieEntree = 0.0, energieSortie = 0.0;
    for (int bloc = 0; bloc < 20; ++bloc)
    {
        remplir (tampon, bloc * 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                energieEntree += (double) tampon.getSample (ch, i) * tampon.getSample (ch, i);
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

TEST_P (Hote, ApprendLaLatenceDeLaPhaseLineaire)
{
    plugin->prepareToPlay (48000.0, 512);
    traiterUnBloc (*plugin);
    laisserPasserLesMessages();
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    // The audio thread sees the new mode at its next block and reports it from the message thread.
    parametre (*plugin, "Phase")->setValue (1.0f);
    traiterUnBloc (*plugin);
    laisserPasserLesMessages();
    traiterUnBloc (*plugin);
    EXPECT_EQ (plugin->getLatencySamples(), 4096);

    parametre (*plugin, "Phase")->setValue (0.0f);
    traiterUnBloc (*plugin);
    laisserPasserLesMessages();
    traiterUnBloc (*plugin);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}

TEST_P (Hote, EtatFaitLAllerRetour)
{
    plugin->prepareToPlay (48000.0, 512);
    // Values that sit on their parameters' steps, none of them the default.
    const std::pair<const char*, float> reglages[] = {
        { "Phase", 1.0f }, { "Mix", 0.0f }, { "Delta", 1.0f }, { "Low Threshold", 0.5f }, { "High Mid Solo", 1.0f },
    };
    for (const auto& [nom, valeur] : reglages)
        parametre (*plugin, nom)->setValue (valeur);
    traiterUnBloc (*plugin);

    juce::MemoryBlock etat;
    plugin->getStateInformation (etat);
    ASSERT_GT (etat.getSize(), 0u);

    auto copie = charger (GetParam().format);
    ASSERT_NE (copie, nullptr);
    copie->prepareToPlay (48000.0, 512);
    copie->setStateInformation (etat.getData(), (int) etat.getSize());
    traiterUnBloc (*copie);   // an LV2 host learns restored values from the plug-in's next run

    for (const auto* nom : NOMS)
        EXPECT_FLOAT_EQ (parametre (*copie, nom)->getValue(), parametre (*plugin, nom)->getValue()) << nom;
    for (const auto& [nom, valeur] : reglages)
        EXPECT_FLOAT_EQ (parametre (*copie, nom)->getValue(), valeur) << nom;
}

INSTANTIATE_TEST_SUITE_P (Formats, Hote,
                          testing::Values (Cas { Format::vst3, "VST3", MOXITE_VST3, true, true },
                                           Cas { Format::lv2, "LV2", MOXITE_LV2, false, false }),
                          [] (const auto& info) { return std::string (info.param.nom); });

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
