#pragma once

/** The leader listen: on the leader's "ecoute-chef" request, a second Auto
    controller records the track and measures it the way the Auto function does,
    without setting anything on this instance. The measurement is kept with the
    request's number, and `etat()` gives the status object that the measurement
    thread sends to the leader.

    The processor prepares and feeds `reglageAuto` like its own controller,
    installs `mesurer`, and hands every other link message to `demande`.

    Fil : message (demande, minuterie), travail (mesure), mesures (etat)
    Temps réel : non
*/

#include "autosetting/AnalyseAuto.h"
#include "autosetting/Auto.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace velquor::autoreglage
{
class EcouteChef : private juce::Timer
{
public:
    /** Installs the leader-listen analysis in `reglageAuto`. */
    EcouteChef();
    ~EcouteChef() override;

    /** The processor's handler of the link's other messages (message thread): acts on
        "ecoute-chef" only, and restarts the listening from the beginning. */
    void demande (juce::var const& message, juce::AudioProcessorValueTreeState& arbre);

    /** Every 100 ms while a request waits for a running computation to end. */
    void timerCallback() override;

    /** Status for the leader, or void before any numbered request. Measurement thread. */
    juce::var etat() const;

    /** The analysis of `reglageAuto` (its worker thread): measures through `mesurer`,
        keeps the measurement if no newer request came, and sets nothing. */
    Resultat analyser (juce::AudioBuffer<float> const& enregistrement, double fs);

    using juce::Timer::isTimerRunning;

    std::function<juce::var (juce::AudioBuffer<float> const&, double, juce::var const&)> mesurer;
    mutable std::mutex verrou;
    juce::var consigne;
    juce::var resultat;
    int n = 0;
    int nFini = 0;
    /** Number and message of the request whose listening is under way or being measured:
        noted on the message thread when that listening starts, read by the worker. */
    int nEcoute = 0;
    juce::var consigneEcoute;
    double instantDemande = 0.0;
    std::atomic<bool> enAttente { false };
    juce::AudioProcessorValueTreeState* parametres = nullptr;
    Auto reglageAuto;

private:
    /** Starts a new listening for the current request, or queues it while the controller computes. */
    void relancer();

    JUCE_DECLARE_NON_COPYABLE (EcouteChef)
};

/** The measurement object sent to the leader: the settings and summary of `resultatDe`
    with the per-band figures of the analysis, or {"erreur": reason}. */
juce::var mesure (multibande::AnalyseAuto const& analyse);

/** The processor's measurement function: analyses the recording with the crossover raw
    values (Hz) read at each call; the request is not used. `coupes` (three non-null
    pointers, as the processor holds them) must outlive the function. */
std::function<juce::var (juce::AudioBuffer<float> const&, double, juce::var const&)>
    mesureProcesseur (std::vector<std::atomic<float>*> const& coupes);
} // namespace velquor::autoreglage
