#pragma once

/** The closed-form frequency response of one band of the crossover network, for the display.

    Fil : message (affichage)
    Temps réel : non utilisé par l'audio
*/

#include <complex>

namespace multibande
{
/** Frequency response of one band of the crossover network at `frequence` Hz.
    bande 1..3 selects bands 1 to 3, any other value band 0; mode 1 gives the
    Linear Phase magnitude (real), any other the Zero Latency response. */
std::complex<double> reponseBande (int bande, double frequence, double const* coupes, double fs, int mode);
} // namespace multibande
