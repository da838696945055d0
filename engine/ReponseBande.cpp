// Closed-form response of one band of the crossover network, for the display.
// The analogue prototypes are evaluated at the frequency mapped by the bilinear
// transform, so the Zero Latency curves are those of the state-variable tree and
// the Linear Phase curves the magnitudes the linear-phase filters are designed for.

#include "engine/ReponseBande.h"

#include "engine/Arbre.h"
#include "engine/Constantes.h"

#include <algorithm>
#include <cmath>

namespace multibande
{
std::complex<double> reponseBande (int bande, double frequence, double const* coupes, double fs, int mode)
{
    using C = std::complex<double>;

    // Not a number counts as 0 Hz.
    double f = frequence > 0.0 ? frequence : 0.0;
    f = std::min (f, 0.49999 * fs);
    const double d = std::tan (PI * f / fs);

    double x[3];
    for (int i = 0; i < 3; ++i)
        x[i] = d / std::tan (PI * plafonnerCoupe (coupes[i], fs) / fs);

    if (mode == 1)
    {
        double l[3];
        for (int i = 0; i < 3; ++i)
        {
            const double x2 = x[i] * x[i];
            l[i] = 1.0 / (x2 * x2 + 1.0);
        }
        switch (bande)
        {
            case 1: return l[1] - l[0];
            case 2: return l[2] - l[1];
            case 3: return 1.0 - l[2];
            default: return l[0];
        }
    }

    C lp[3], hp[3], ap[3];
    for (int i = 0; i < 3; ++i)
    {
        const double x2 = x[i] * x[i];
        const C den (1.0 - x2, arbre::K * x[i]);
        const C den2 = den * den;
        lp[i] = 1.0 / den2;
        hp[i] = x2 * x2 / den2;
        ap[i] = C (1.0 - x2, -arbre::K * x[i]) / den;
    }
    switch (bande)
    {
        case 1: return lp[1] * ap[2] * hp[0];
        case 2: return hp[1] * ap[0] * lp[2];
        case 3: return hp[1] * ap[0] * hp[2];
        default: return lp[1] * ap[2] * lp[0];
    }
}
} // namespace multibande
