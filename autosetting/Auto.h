#pragma once

/** The Auto controller: records six seconds of the playing input, hands the
    recording to an analysis function on a worker thread, then sets the
    parameters that the analysis chose and keeps the previous values, so that the
    next click restores them.

    The controller knows nothing of the analysis: its owner installs `calculer`.
    The processor feeds `ecouter` from the audio thread and sizes the recording
    with `preparer`; the editor (or the leader listen) clicks and reads `etat`,
    `avancement()` and, under `verrou`, `message`.

    Fil : message (clic, minuterie, pose des paramètres), audio (ecouter), travail (analyse), préparation (preparer)
    Temps réel : ecouter sans allocation ni verrou ; le reste non
*/

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace velquor::autoreglage
{
/** Outcome of one analysis. When `erreur` is not empty the other two fields are ignored. */
struct Resultat
{
    /** (parameter ID, value in the parameter's own unit), applied in this order. */
    std::vector<std::pair<juce::String, float>> reglages;
    juce::String resume;
    juce::String erreur;
};

class Auto : private juce::Timer
{
public:
    /** Stored as a plain integer in `etat`. */
    enum Etat : int
    {
        repos = 0,    ///< idle, also the initial state
        ecoute = 1,   ///< the audio thread fills the recording, the timer runs
        calcul = 2,   ///< the worker runs the analysis, the timer polls for its result
        applique = 3, ///< settings applied; the next click restores the previous ones
        echec = 4     ///< failed; `message` holds the reason
    };

    Auto() = default;
    /** Stops the timer, then waits for a running analysis to finish (no time-out). */
    ~Auto() override;

    /** Sizes the recording to ceil(6 x fs) samples of 1 or 2 channels. A change of
        rate above 0.5 Hz, of length or of channels stops the recording under way
        (the state is left as it is). Takes `verrou`. */
    void preparer (double fs, int canaux);

    /** Audio thread: copies a non-silent block (peak 0.001 or more) behind the
        recorded samples while listening. */
    void ecouter (juce::AudioBuffer<float> const& bloc) noexcept;

    /** Message thread: start listening, stop, do nothing while computing, or undo. */
    void cliquer (juce::AudioProcessorValueTreeState& arbre);

    /** Every 100 ms while listening or computing. */
    void timerCallback() override;

    /** Fails with "Auto : " + raison + ".". */
    void echouer (juce::String const& raison);

    /** Sets each (ID, value in the parameter's unit) inside a change gesture; unknown IDs are skipped. */
    void poser (std::vector<std::pair<juce::String, float>> const& liste);

    /** Copies the first `n` recorded samples into `copie` and starts the worker. */
    void lancerCalcul (int n);

    /** Recorded fraction, 0 while the recording has no length (before any prepare). Any thread. */
    float avancement() const noexcept
    {
        const int n = longueur.load();
        return n > 0 ? (float) enregistres.load() / (float) n : 0.0f;
    }

    using juce::Timer::isTimerRunning;

    std::function<Resultat (juce::AudioBuffer<float> const&, double)> calculer;
    mutable std::mutex verrou;
    juce::AudioBuffer<float> enregistrement;
    /** The recording's length, set by `preparer` under `verrou`: what other threads read
        instead of the buffer, which a prepare on the host's thread may resize meanwhile. */
    std::atomic<int> longueur { 0 };
    juce::AudioBuffer<float> copie;
    double frequence = 0.0;
    double instantDebut = 0.0;
    std::atomic<int> enregistres { 0 };
    std::atomic<bool> enEcoute { false };
    std::atomic<bool> resultatPret { false };
    std::atomic<int> etat { repos };
    juce::AudioProcessorValueTreeState* parametres = nullptr;
    std::thread filCalcul;
    Resultat resultat;
    std::vector<std::pair<juce::String, float>> reglagesAvant;
    juce::String message;

    /** Clock of the 25 s rule, in milliseconds; replaceable in tests. */
    std::function<double()> horloge = [] { return juce::Time::getMillisecondCounterHiRes(); };

    /** Starts the worker; may throw (std::system_error when the system has no
        thread to give), which fails the Auto instead of leaving it computing. */
    std::function<std::thread (std::function<void()>)> demarrerFil = [] (std::function<void()> travail)
    { return std::thread (std::move (travail)); };

    JUCE_DECLARE_NON_COPYABLE (Auto)
};
} // namespace velquor::autoreglage
