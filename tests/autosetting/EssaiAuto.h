#pragma once

/** Test bench for the Auto controllers: a small processor of the test's own with a
    few parameters and a host-side journal of its notifications, a way to run the
    message loop until something happens, and a recognisable input signal.

    Fil : tests (fil des messages)
    Temps réel : non
*/

#include "autosetting/Auto.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>

namespace essai
{
using velquor::autoreglage::Auto;

inline juce::String utf8 (char const* s) { return juce::String::fromUTF8 (s); }

struct Processeur : juce::AudioProcessor, juce::AudioProcessorListener
{
    Processeur()
        : arbre (*this, nullptr, "ESSAI", couche())
    {
        addListener (this);
    }
    ~Processeur() override { removeListener (this); }

    static juce::AudioProcessorValueTreeState::ParameterLayout couche()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "seuil1", 1 }, "Low Threshold",
                                                            juce::NormalisableRange<float> (-60.0f, 0.0f, 0.1f), 0.0f));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "ratio1", 1 }, "Low Ratio",
                                                            juce::NormalisableRange<float> (1.0f, 20.0f, 0.01f, 0.4f), 2.0f));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "solo1", 1 }, "Low Solo", false));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "Mix",
                                                            juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 100.0f));
        return l;
    }

    float brut (char const* id) const { return arbre.getRawParameterValue (id)->load(); }

    // Host side: every notification, in order.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override { journal.add ("valeur " + juce::String (i)); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { journal.add ("debut " + juce::String (i)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { journal.add ("fin " + juce::String (i)); }
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}

    const juce::String getName() const override { return "Essai"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState arbre;
    juce::StringArray journal;
};

/** Runs the message loop until `condition` holds or `ms` have passed. */
template <typename Condition>
bool attendre (Condition condition, int ms = 3000)
{
    const auto fin = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > fin)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** Lets the 100 ms timer tick a few times. */
inline void laisserTourner() { juce::MessageManager::getInstance()->runDispatchLoopUntil (350); }

inline float signal (int canal, int k) { return (canal == 0 ? 0.5f : -0.25f) * (1.0f + (float) (k % 101) / 101.0f); }

/** Feeds `n` samples of `signal` in blocks of 100. */
inline void nourrir (Auto& a, int n, int canaux = 2)
{
    juce::AudioBuffer<float> bloc (canaux, 100);
    for (int fait = 0; fait < n;)
    {
        const int m = juce::jmin (100, n - fait);
        bloc.setSize (canaux, m, false, false, true);
        for (int c = 0; c < canaux; ++c)
            for (int k = 0; k < m; ++k)
                bloc.setSample (c, k, signal (c, fait + k));
        a.ecouter (bloc);
        fait += m;
    }
}

inline void nourrirConstant (Auto& a, float valeur, int n = 100)
{
    juce::AudioBuffer<float> bloc (2, n);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (bloc.getWritePointer (c), valeur, n);
    a.ecouter (bloc);
}

inline juce::String message (Auto& a)
{
    std::lock_guard<std::mutex> garde (a.verrou);
    return a.message;
}

/** Loud noise bursts, one every half second, over a quieter bed: music enough for the
    analysis to find signal in every band. The same on both channels. */
inline juce::AudioBuffer<float> rafales (double fs, double secondes)
{
    juce::AudioBuffer<float> b (2, (int) (fs * secondes));
    juce::Random hasard (7);
    const int periode = (int) (fs / 2.0);
    for (int k = 0; k < b.getNumSamples(); ++k)
    {
        const float x = 0.5f * (hasard.nextFloat() * 2.0f - 1.0f) * (k % periode < periode / 10 ? 1.0f : 0.2f);
        b.setSample (0, k, x);
        b.setSample (1, k, x);
    }
    return b;
}

/** Plays `source` through the processor's audio callback in host blocks of 512. */
inline void jouer (MultibandeProcessor& p, juce::AudioBuffer<float> const& source, bool contourne = false)
{
    juce::AudioBuffer<float> bloc (2, 512);
    juce::MidiBuffer midi;
    for (int debut = 0; debut < source.getNumSamples(); debut += 512)
    {
        const int n = juce::jmin (512, source.getNumSamples() - debut);
        bloc.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            bloc.copyFrom (c, 0, source, c, debut, n);
        if (contourne)
            p.processBlockBypassed (bloc, midi);
        else
            p.processBlock (bloc, midi);
    }
}

/** Every parameter's raw value, in the host's order. */
inline std::vector<float> valeurs (MultibandeProcessor& p)
{
    std::vector<float> v;
    for (auto* parametre : p.getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (parametre))
            v.push_back (r->convertFrom0to1 (r->getValue()));
    return v;
}
} // namespace essai
