// The Standalone program's audio settings list the device types the code library
// was built with: JACK must be there beside ALSA.

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

TEST (Autonome, OffreJackEtAlsa)
{
    juce::AudioDeviceManager gestionnaire;
    juce::StringArray types;
    for (auto* type : gestionnaire.getAvailableDeviceTypes())
        types.add (type->getTypeName());

    EXPECT_TRUE (types.contains ("JACK")) << types.joinIntoString (", ");
    EXPECT_TRUE (types.contains ("ALSA")) << types.joinIntoString (", ");
}
