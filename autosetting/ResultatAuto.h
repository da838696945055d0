#pragma once

/** From an analysis to what the Auto controller applies: the 31 parameter values
    (mix, output, delta and every band's seven controls) with a one-line French
    summary, or the failure text when nothing was heard. Also the analysis
    function that the processor installs in its own Auto controller.

    Fil : travail (fil de calcul de l'Auto)
    Temps réel : non
*/

#include "autosetting/AnalyseAuto.h"
#include "autosetting/Auto.h"

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace multibande
{
/** Settings and summary of an analysis; the failure "je n'entends presque rien : …" when
    the input peak is below -50 dBFS or no band carries signal. Crossovers and split mode
    are never part of the settings. */
velquor::autoreglage::Resultat resultatDe (AnalyseAuto const& analyse);
} // namespace multibande

namespace velquor::autoreglage
{
/** The three crossover raw values as the analysis takes them; a missing or null pointer
    reads as not a number, hence the crossover's default. */
std::array<double, 3> lireCoupes (std::vector<std::atomic<float>*> const& coupes);

/** The processor's analysis function: reads the three crossover raw values at each call
    (pointers to `coupe1`..`coupe3`, as the processor holds them; a missing or null one
    counts as not a number, hence its default), analyses the recording with them and
    returns `resultatDe` of the outcome. `coupes` must outlive the function. */
std::function<Resultat (juce::AudioBuffer<float> const&, double)>
    analyseProcesseur (std::vector<std::atomic<float>*> const& coupes);
} // namespace velquor::autoreglage
