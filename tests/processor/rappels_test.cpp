// Preparation and the audio callbacks as the host drives them: channels, the
// input peak, the latency report through the message thread, and host bypass.

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Counts only the change notifications that flag a latency change, and ignores parameter changes.
struct CompteLatence : juce::AudioProcessorListener
{
    int changements = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override { changements += d.latencyChanged ? 1 : 0; }
};

// Runs the message loop for 30 ms, so latency updates posted asynchronously are delivered before
// the checks.
void laisserTournerLesMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

void choisirPhase (MultibandeProcessor& p, bool lineaire)
{
    // Phase has two choices, so normalised 0 and 1 select index 0 and index 1.
    p.parametres.getParameter ("phase")->setValueNotifyingHost (lineaire ? 1.0f : 0.0f);
}

// Alternates +valeur and −valeur, so each block's peak magnitude is exactly |valeur| while its
// mean stays near zero.
juce::AudioBuffer<float> bloc (int canaux, int n, float valeur)
{
    juce::AudioBuffer<float> b (canaux, n);
    for (int ch = 0; ch < canaux; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, i % 2 == 0 ? valeur : -valeur);
    return b;
}
} // namespace

TEST (Rappels, LaLatenceArriveParLeFilDesMessagesEtUneSeuleFois)
{
    MultibandeProcessor p;
    CompteLatence compte;
    p.addListener (&compte);
    // prepareToPlay may itself report a latency, so the messages are drained and the counter is
    // reset before the counted part begins.
    p.prepareToPlay (48000.0, 512);
    laisserTournerLesMessages();
    compte.changements = 0;

    juce::MidiBuffer midi;
    auto b = bloc (2, 512, 0.1f);
    choisirPhase (p, true);
    p.processBlock (b, midi);
    // The audio thread only records the value; the report reaches the host after the message
    // thread runs.
    EXPECT_EQ (p.latenceAnnoncee.load(), 4096);
    EXPECT_EQ (p.getLatencySamples(), 0) << "the audio thread never reports it itself";
    laisserTournerLesMessages();
    EXPECT_EQ (p.getLatencySamples(), 4096);
    EXPECT_EQ (compte.changements, 1);

    // Further blocks in the same mode trigger nothing; back and forth before the
    // message thread runs ends in one report of the latest value.
    p.processBlock (b, midi);
    choisirPhase (p, false);
    p.processBlock (b, midi);
    choisirPhase (p, true);
    p.processBlock (b, midi);
    choisirPhase (p, false);
    p.processBlock (b, midi);
    laisserTournerLesMessages();
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_EQ (compte.changements, 2);

    // Bypassed blocks keep the split mode's latency.
    choisirPhase (p, true);
    p.processBlockBypassed (b, midi);
    laisserTournerLesMessages();
    EXPECT_EQ (p.getLatencySamples(), 4096);
    p.removeListener (&compte);
}

TEST (Rappels, PreparerAnnonceLaLatenceDuModeEtRemplaceUneFrequenceInvalide)
{
    // Zero, negative, NaN and infinite rates all fall back to 48000 Hz. The recorders get 288000
    // samples each, which is 6 × 48000, so they are sized from the substituted rate.
    for (double frequence : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        MultibandeProcessor p;
        choisirPhase (p, true);
        p.prepareToPlay (frequence, 512);
        EXPECT_EQ (p.moteur.frequence, 48000.0) << frequence;
        EXPECT_EQ (p.getLatencySamples(), 4096) << frequence;
        EXPECT_EQ (p.reglageAuto.enregistrement.getNumSamples(), 288000) << frequence;
        EXPECT_EQ (p.ecouteChef.reglageAuto.enregistrement.getNumSamples(), 288000) << frequence;
    }

    MultibandeProcessor p;
    choisirPhase (p, true);
    p.prepareToPlay (96000.0, 512);
    // The latency doubles with the rate: 8192 at 96 kHz against 4096 at 48 kHz.
    EXPECT_EQ (p.getLatencySamples(), 8192);
    choisirPhase (p, false);
    p.prepareToPlay (96000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (Rappels, BusMonoDonneUnCanalAuxEnregistreurs)
{
    MultibandeProcessor p;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // setBusesLayout must accept mono, or the rest of the test is meaningless.
    ASSERT_TRUE (p.setBusesLayout (mono));
    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (p.canauxTraites(), 1);
    EXPECT_EQ (p.reglageAuto.enregistrement.getNumChannels(), 1);
    EXPECT_EQ (p.ecouteChef.reglageAuto.enregistrement.getNumChannels(), 1);
}

TEST (Rappels, CanauxDuTampon)
{
    juce::MidiBuffer midi;
    {
        // A stereo bus with a one-channel buffer: untouched, nothing published.
        MultibandeProcessor p;
        p.prepareToPlay (48000.0, 64);
        auto b = bloc (1, 64, 0.5f);
        const auto avant = b;
        p.processBlock (b, midi);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (b.getSample (0, i), avant.getSample (0, i));
        EXPECT_EQ (p.creteEntree.load(), 0.0f);
        EXPECT_EQ (p.echantillons.load(), 0);
    }
    {
        // Three channels with a stereo bus: the third is zeroed, the first two processed.
        MultibandeProcessor p;
        p.prepareToPlay (48000.0, 64);
        auto b = bloc (3, 64, 0.5f);
        p.processBlock (b, midi);
        // Channel 2 lies beyond the stereo bus, so it must come back as silence.
        EXPECT_EQ (b.getMagnitude (2, 0, 64), 0.0f);
        EXPECT_GT (b.getMagnitude (0, 0, 64), 0.0f);
        EXPECT_EQ (p.echantillons.load(), 64);
    }
    {
        // An empty block publishes no peak and counts nothing.
        MultibandeProcessor p;
        p.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> vide (2, 0);
        p.processBlock (vide, midi);
        EXPECT_EQ (p.echantillons.load(), 0);
        EXPECT_EQ (p.dernierSignal.load(), 0.0);
    }
}

TEST (Rappels, CreteDEntreeEtInstantDuDernierSignal)
{
    MultibandeProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;

    auto seuil = bloc (2, 64, 0.001f);
    p.processBlock (seuil, midi);
    // A sample counts as signal only strictly above 0.001, while the peak still records 0.001.
    EXPECT_EQ (p.dernierSignal.load(), 0.0) << "a peak of exactly 0.001 is not signal";
    EXPECT_EQ (p.creteEntree.load(), 0.001f);

    auto fort = bloc (2, 64, 0.5f);
    p.processBlock (fort, midi);
    const double instant = p.dernierSignal.load();
    EXPECT_GT (instant, 0.0);
    EXPECT_EQ (p.creteEntree.load(), 0.5f);

    auto silence = bloc (2, 64, 0.0f);
    p.processBlock (silence, midi);
    // The stored peak only rises; the test resets it by hand below.
    EXPECT_EQ (p.creteEntree.load(), 0.5f) << "a smaller peak never replaces a larger one";
    EXPECT_EQ (p.dernierSignal.load(), instant);

    // Bypassed: no peak and no signal time, but samples are still counted.
    p.creteEntree.store (0.0f);
    const auto avant = p.echantillons.load();
    auto fortContourne = bloc (2, 64, 0.9f);
    p.processBlockBypassed (fortContourne, midi);
    EXPECT_EQ (p.creteEntree.load(), 0.0f);
    EXPECT_EQ (p.dernierSignal.load(), instant);
    EXPECT_EQ (p.echantillons.load(), avant + 64);
}

TEST (Rappels, ContourneLaSortieEstLEntreeRetardeeSansGainNiMelange)
{
    // Bypassed with output +6 dB and a compressing band: the engine runs at mix 0,
    // output 0 dB, so Linear Phase gives back the input L samples later.
    MultibandeProcessor p;
    choisirPhase (p, true);
    p.sortie->store (6.0f);
    p.seuils[1]->store (-40.0f);
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    std::vector<float> entree, sortieL;
    // Twelve blocks of 512 give 6144 samples, which is more than the 4096-sample latency, so 2048
    // delayed samples can be compared.
    for (int k = 0; k < 12; ++k)
    {
        juce::AudioBuffer<float> b (2, 512);
        for (int i = 0; i < 512; ++i)
        {
            const float x = 0.3f * std::sin (0.05f * (float) (k * 512 + i));
            b.setSample (0, i, x);
            b.setSample (1, i, x);
            entree.push_back (x);
        }
        p.processBlockBypassed (b, midi);
        for (int i = 0; i < 512; ++i)
            sortieL.push_back (b.getSample (0, i));
    }
    // The comparison is exact: bypass applies no gain or mix, so the output is the input delayed
    // by 4096 samples.
    for (size_t i = 4096; i < sortieL.size(); ++i)
        ASSERT_EQ (sortieL[i], entree[i - 4096]) << i;
}
