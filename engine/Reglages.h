#pragma once

/** The settings snapshot that every part reads, and the defaults shared by the
    parameter layout, the engine's guards, the analysis and the editor.

    One `Reglages` is taken per audio block by the processor and per use by the
    editor; it is a plain value, copied freely. Every value is already rounded to
    its parameter's step.

    Fil : tous
    Temps réel : aucune allocation, aucun verrou
*/

#include "engine/Constantes.h"

#include <array>

namespace multibande
{
/** Default crossovers in Hz, low to high. */
inline constexpr float COUPES_DEFAUT[3] = { 120.0f, 800.0f, 5000.0f };
/** Default attack per band in ms, low to high. */
inline constexpr float ATTAQUE_DEFAUT[4] = { 25.0f, 15.0f, 8.0f, 4.0f };
/** Default release per band in ms, low to high. */
inline constexpr float RELACHE_DEFAUT[4] = { 250.0f, 180.0f, 120.0f, 80.0f };

struct Reglages
{
    struct Bande
    {
        float seuil = 0.0f;    // dB
        float ratio = 2.0f;
        float attaque = 0.0f;  // ms
        float relache = 0.0f;  // ms
        float gain = 0.0f;     // dB
        bool solo = false;
        bool bypass = false;
    };

    float coupes[3] = { COUPES_DEFAUT[0], COUPES_DEFAUT[1], COUPES_DEFAUT[2] };  // Hz
    Bande bandes[4] = { { 0.0f, 2.0f, ATTAQUE_DEFAUT[0], RELACHE_DEFAUT[0], 0.0f, false, false },
                        { 0.0f, 2.0f, ATTAQUE_DEFAUT[1], RELACHE_DEFAUT[1], 0.0f, false, false },
                        { 0.0f, 2.0f, ATTAQUE_DEFAUT[2], RELACHE_DEFAUT[2], 0.0f, false, false },
                        { 0.0f, 2.0f, ATTAQUE_DEFAUT[3], RELACHE_DEFAUT[3], 0.0f, false, false } };
    int phase = 0;         // 0 "Zero Latency", 1 "Linear Phase"
    float sortie = 0.0f;   // dB
    float mix = 100.0f;    // %
    bool delta = false;
};

/** The crossover rule shared by the engine, the analysis and the editor.

    Three crossovers in Hz (any order, NaN allowed) and a sample rate in; three
    ascending crossovers out, each within 30 Hz .. min(16000, 0.45·fs) and at
    least a factor 1.5 apart. A rate that is not above 0 stands for 48 kHz
    (ceiling 21600 Hz, hence 16000). */
std::array<double, 3> bornerCoupes (const double coupes[3], double fs) noexcept;
std::array<double, 3> bornerCoupes (const float coupes[3], double fs) noexcept;

/** The indices of three raw crossovers in ascending order of their values, a NaN
    standing for its default; equal values keep the lower index first. Element k is
    the raw crossover that `bornerCoupes` places k-th. */
std::array<int, 3> ordreCoupes (const double coupes[3]) noexcept;
std::array<int, 3> ordreCoupes (const float coupes[3]) noexcept;

/** The rule's ceiling: min(16000, 0.45·fs) Hz, 21600 Hz standing for 0.45·fs when the rate is not above 0. */
double plafondCoupes (double fs) noexcept;

/** The range {lowest, highest} that crossover `k` (0..2) may take while the others stay at
    `coupes` (already through the rule): 1.5 times above its lower neighbour (30 Hz for the
    first) and 1.5 times below its upper one (the ceiling for the last); never inverted. */
std::array<double, 2> limitesCoupe (int k, const std::array<double, 3>& coupes, double fs) noexcept;
} // namespace multibande
