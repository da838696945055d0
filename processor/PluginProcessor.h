#pragma once

/** The host-facing processor: buses, the 35 parameters, the settings snapshot,
    the audio callbacks and the values they publish for the other threads, the
    latency report, the saved state and the host answers. It owns every run-time
    object of an instance; members are declared in construction order.

    Fil : message (construction, état), audio (traitement)
    Temps réel : processBlock et processBlockBypassed n'allouent rien et ne verrouillent rien
*/

#include "autosetting/Auto.h"
#include "autosetting/EcouteChef.h"
#include "engine/MoteurMultibande.h"
#include "link/Membre.h"
#include "processor/Parametres.h"
#include "processor/VerrouFinal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

class MultibandeProcessor : public juce::AudioProcessor,
                            private juce::AsyncUpdater
{
public:
    MultibandeProcessor();
    ~MultibandeProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;
    /** Stores a new track name in the link member and sends it to the leader. */
    void updateTrackProperties (const TrackProperties&) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    /** All 35 values, each rounded to its parameter's step. Any thread; atomics only. */
    multibande::Reglages reglagesActuels() const noexcept;

    /** Runs the engine over one block in chunks of at most 1024 samples and publishes its meters. */
    void traiterMoteur (juce::AudioBuffer<float>& tampon, int canaux, const multibande::Reglages& r) noexcept;

    /** Channels processed for the current main input bus: 1 or 2. */
    int canauxTraites() const noexcept;

    /** First, so that it goes last: held through the members' destruction when a host
        destroys the processor off the message thread. */
    VerrouFinal verrouFinal;

    juce::AudioProcessorValueTreeState parametres;
    multibande::Moteur moteur;
    velquor::reseau::Membre membre;

    // Published by the audio thread; each accumulating value has exactly one reader that drains it.
    std::atomic<double> dernierSignal { 0.0 };
    std::atomic<float> creteEntree { 0.0f };
    std::atomic<double> sommeReduction[4] {};
    std::atomic<float> reductionCrete[4] {};
    std::atomic<float> niveauCrete[4] {};
    std::atomic<int64_t> echantillons { 0 };
    static constexpr int TAILLE_ANNEAU = 8192; // samples of the scope ring, a power of two
    std::atomic<float> anneauSortie[TAILLE_ANNEAU] {};
    std::atomic<int> positionAnneau { 0 };
    std::atomic<float> reductionAffichage[4] {};
    std::atomic<float> niveauAffichage[4] {};
    std::atomic<int> latenceAnnoncee { 0 };

    std::vector<std::atomic<float>*> coupes, seuils, ratios, attaques, relaches, gains, solos, bypass;
    std::atomic<float>* phase = nullptr;
    std::atomic<float>* sortie = nullptr;
    std::atomic<float>* mix = nullptr;
    std::atomic<float>* delta = nullptr;

    class FilMesures;
    std::unique_ptr<FilMesures> filMesures;
    velquor::autoreglage::Auto reglageAuto;
    velquor::autoreglage::EcouteChef ecouteChef;

private:
    void handleAsyncUpdate() override;
    void traiterBloc (juce::AudioBuffer<float>&, bool contourne) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultibandeProcessor)
};
