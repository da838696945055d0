#pragma once

/** The processor's measurement thread: every 0.3 s it drains the meter values
    that the audio thread publishes and, while the link is up, turns them into a
    "mesures" message for the leader, or into the status of a recent leader listen
    ("ecoute-chef") when no signal flows.

    Fil : mesures (run)
    Temps réel : non (ne touche pas au fil audio : échanges atomiques seulement)
*/

#include "processor/PluginProcessor.h"

class MultibandeProcessor::FilMesures : public juce::Thread
{
public:
    explicit FilMesures (MultibandeProcessor& proprietaire);
    ~FilMesures() override = default;

    void run() override;

    MultibandeProcessor& processeur;
    /** Length of one period (a change counts from the next wait); tests shorten it. */
    std::atomic<int> periodeMs { 300 };

    /** dB of a linear level in single precision, held at -150 (also for 0, negatives and NaN). */
    static float decibels (float lineaire) noexcept;

private:
    /** One 0.3 s period: drain, then send what the link state calls for. */
    void periode();
    /** A leader listen was asked for less than 120 s ago (read under the listen's lock). */
    bool demandeRecente() const;
};
