// Engine preparation: Linear Phase sizes and FFT tables, every buffer sized, every state reset.

#include "engine/MoteurMultibande.h"

#include <algorithm>
#include <cmath>

namespace multibande
{
void Moteur::preparer (double fs)
{
    frequence = fs;

    // About 85.3 ms as a power of two, 1024 .. 65536 samples.
    auto& li = lineaire;
    // Picks the power of two nearest 85.3 ms; at 48 kHz, 0.0853·48000 = 4094.4 rounds to 2^12, so
    // L = 4096, B = 256, n = 3840, K = 7681, P = 31 and N = 512, the struct's defaults. The
    // 1000-sample floor keeps e at 10 or more.
    const int e = std::clamp ((int) std::lround (std::log2 (std::max (0.0853 * fs, 1000.0))), 9, 16);
    li.latence = 1 << e;
    // Block is L/16, but never below 64 samples.
    li.bloc = li.latence / 16 > 64 ? li.latence / 16 : 64;
    li.demiLongueur = li.latence - li.bloc;
    li.longueurFiltre = 2 * li.demiLongueur + 1;
    // Equals 2L/B − 1 partitions of B taps, enough to cover the K-tap filter.
    li.partitions = (2 * li.latence - li.bloc) / li.bloc;
    li.tailleFft = 2 * li.bloc;

    const int N = li.tailleFft, B = li.bloc, P = li.partitions, L = li.latence;
    li.cosinus.resize ((size_t) N / 2);
    li.sinus.resize ((size_t) N / 2);
    for (int k = 0; k < N / 2; ++k)
    {
        // Negative angle: twiddles for the forward transform, half a turn of N points.
        const double theta = -2.0 * PI * k / N;
        li.cosinus[(size_t) k] = (float) std::cos (theta);
        li.sinus[(size_t) k] = (float) std::sin (theta);
    }
    int bits = 0;
    while ((1 << bits) < N)
        ++bits;
    // Bit-reversal permutation of log2(N) bits; for N = 512, index 1 maps to 256.
    li.inversion.resize ((size_t) N);
    for (int k = 0; k < N; ++k)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((k >> b) & 1) << (bits - 1 - b);
        li.inversion[(size_t) k] = r;
    }

    // Every buffer is zero-filled; the reset below would zero most of them anyway.
    for (auto& v : entrees)
        v.assign ((size_t) N, 0.0f);
    spectresRe.assign ((size_t) (P * N), 0.0f);
    spectresIm.assign ((size_t) (P * N), 0.0f);
    for (int s = 0; s < 2; ++s)
    {
        // Each of the two filter slots holds three low-pass filters of P partition spectra.
        filtresRe[s].assign ((size_t) (3 * P * N), 0.0f);
        filtresIm[s].assign ((size_t) (3 * P * N), 0.0f);
    }
    for (auto* v : { &accumRe, &accumIm, &travailRe, &travailIm })
        v->assign ((size_t) N, 0.0f);
    for (int i = 0; i < 3; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            sorties[i][ch].assign ((size_t) B, 0.0f);
            sortiesNouvelles[i][ch].assign ((size_t) B, 0.0f);
        }
    for (auto& v : retard)
        v.assign ((size_t) L, 0.0f);
    noyau.assign ((size_t) li.longueurFiltre, 0.0);

    concu = false;
    jeu = 0;

    const int capacite = capaciteFenetre (fs);
    for (auto& parChemin : etatsBandes)
        for (auto& bande : parChemin)
            bande.fenetre.dimensionner (capacite);

    // The path crossfade takes 20 ms: 960 steps at 48 kHz.
    pasFondu = 1.0 / (0.02 * fs);
    for (int b = 0; b < 4; ++b)
        attaqueMs[b] = relacheMs[b] = -1.0;

    // A zero, negative or non-finite glide time turns gliding off: coefficient 1 jumps to the
    // target.
    if (lissage > 0.0 && std::isfinite (lissage))
    {
        // One-pole coefficient for time constant `lissage`; the crossovers always glide over 20
        // ms.
        coefLissage = 1.0 - std::exp (-1.0 / (fs * lissage));
        coefCoupes = 1.0 - std::exp (-1.0 / (0.02 * fs));
    }
    else
    {
        coefLissage = coefCoupes = 1.0;
        lissage = 0.0;
    }

    pret = true;

    for (auto& canal : etatsFiltres)
        for (auto& etat : canal)
            etat[0] = etat[1] = 0.0;
    for (auto& parChemin : etatsBandes)
        for (auto& bande : parChemin)
        {
            bande.fenetre.vider();
            bande.detecteur = {};
            bande.reduction = 0.0;
            bande.niveau = 0.0f;
        }

    positionRetard = positionBloc = positionSpectres = 0;
    compteur = 0;
    // The first chunk after preparation applies the settings without gliding.
    premierBloc = true;
    enGlissement = false;

    for (int b = 0; b < 4; ++b)
    {
        reductionBloc[b] = 0.0f;
        sommeReductionBloc[b] = 0.0;
        niveauBloc[b] = 0.0f;
    }
}
} // namespace multibande
