#pragma once

/** The Auto analysis: an offline model of the plug-in's own chain (Zero Latency
    split, band detectors and hold windows, band gain computer) run over a few
    seconds of recorded audio, which decides per band whether it carries signal,
    how far its peaks stand out, and the ratio, attack, release, threshold and
    make-up that hold its typical peaks by a small target amount.

    It reuses the engine's crossover rule, filter sections, detector and window,
    so the analysis hears exactly what the engine will compress.

    Fil : travail (fil de calcul de l'Auto)
    Temps réel : non (alloue ses vecteurs)
*/

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace multibande
{
/** Attack per band (ms, low to high) chosen by the analysis. */
inline constexpr double ATTAQUE_AUTO[4] = { 30.0, 25.0, 15.0, 8.0 };
/** Release per band (ms, low to high) chosen by the analysis. */
inline constexpr double RELACHE_AUTO[4] = { 300.0, 220.0, 180.0, 120.0 };

/** Rounded to the nearest tenth: x / 0.1 to the nearest integer (halves away from zero), times 0.1. */
inline double auDixieme (double x) noexcept { return std::round (x / 0.1) * 0.1; }

/** What the analysis decided; the initial values are those of an unusable recording. */
struct AnalyseAuto
{
    struct Bande
    {
        bool active = false;    ///< the band carries signal
        bool deborde = false;   ///< its peaks stand out (dynamic amount above 0)
        double ecart = 0.0;     ///< dB: highest minus median of the per-second peak levels
        double seuil = 0.0;     ///< dB
        double ratio = 2.0;
        double attaque = 10.0;  ///< ms
        double relache = 150.0; ///< ms
        double gain = 0.0;      ///< make-up, dB, 0 to 12
        double cretes = 0.0;    ///< typical held-peak reduction at `seuil`, dB
        double perte = 0.0;     ///< energy taken by the compression, dB, before rounding and limits
    };

    double creteEntree = -150.0; ///< peak of the recording, dBFS; -150 when unusable or silent
    Bande bandes[4];
};

/** How the analysis detects each band at a given rate: the conditioned crossovers (Hz),
    the hold of each window (samples), the true-peak flags and the windows' capacity. */
struct DetectionAuto
{
    std::array<double, 3> coupes {};
    int maintiens[4] {};
    bool creteVraie[4] {};
    int capacite = 1;
};

/** Conditions three raw crossovers (Hz, NaN allowed) and derives the detection set-up for `fs` (> 0). */
DetectionAuto detectionAuto (double const* coupes, double fs);

/** Analyses a recording (1 or 2 channels used) at `fs` Hz with three raw crossover values in Hz.
    Pure: an unusable recording gives the initial record. May throw on allocation failure. */
AnalyseAuto analyserAuto (juce::AudioBuffer<float> const& enregistrement, double fs, double const* coupes);

/** Smoothed gain reduction (dB, 0 or more) per sample of a held-level trace (dB), with a
    6 dB soft knee; `sortie` is resized to the levels' length. Settings that are not numbers
    take defaults (threshold 0 dB, ratio 2, attack 10 ms, release 150 ms). */
void simulerReduction (std::vector<float> const& niveaux, double seuil, double ratio,
                       double attaque, double relache, double fs, std::vector<float>& sortie);

/** Typical held-peak reduction (dB): the median over 300 ms windows of the largest
    reduction, counting only windows whose held level rises above -70 dB. */
double reductionCretes (std::vector<float> const& trace, std::vector<float> const& niveaux, double fs);

/** Threshold (dB, -60 to 0) at which `sonde` (threshold in, typical reduction out) meets
    `cible`: an end of the range when the target lies beyond it, else a bisection rounded
    to the nearest tenth. Calls `sonde` at most 18 times. */
double chercherSeuil (std::function<double (double)> const& sonde, double cible);
} // namespace multibande
