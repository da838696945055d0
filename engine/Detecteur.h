#pragma once

/** The band level detector: the sample level of a band, or its 4x true peak, with both
    channels linked; and the detection set-up that the engine and the Auto analysis share
    (hold lengths, true-peak flags, window capacity), so both hear a band the same way.

    The per-sample step `niveau` is inline in engine/Detecteur.inl, for the sample loops.

    Fil : audio (détection), Auto (calcul) ; réglage sur le fil qui prépare ou met à jour
    Temps réel : aucune allocation, aucun verrou
*/

namespace multibande
{
/** 4x true-peak interpolation taps: row r gives the point (r + 1)/4 of a sample
    after the value delayed by 8 samples. Filled once at program start. */
extern const float (&INTERPOLATION)[3][16];

/** Sample and 4x true-peak level of one band, channels linked. Lags the band by 8 samples. */
struct Detecteur
{
    /** Per channel the last 16 values, twice in a row: slots s and s + 16 always hold the
        same value, so that the 16 values from the oldest (slot `position` + 1) to the
        newest (slot `position` + 16) lie side by side. */
    float anneau[2][32] {};
    int position = 0;

    /** Level (linear, 0 or more) of this sample. `valeur` points at channel 0's band
        value; channel 1's is `ecart` doubles further. */
    inline float niveau (double const* valeur, int canaux, int ecart, bool creteVraie) noexcept;
};

/** Hold time in seconds of band `bande`'s sliding maximum: 1/30 s for band 0, else one
    period of its lower crossover `coupeBasse` (Hz), within 1..35 ms. */
double dureeMaintien (int bande, double coupeBasse) noexcept;

/** The same hold in samples at `fs`: at least 1. */
int maintien (int bande, double coupeBasse, double fs) noexcept;

/** Slots of a window at `fs`: the longest hold (35 ms) plus 2. */
int capaciteFenetre (double fs) noexcept;

/** The detection set-up of the four bands from the three crossovers `coupes` (Hz, ascending):
    the hold of each band, and its true-peak flag (a band whose upper crossover lies above
    fs/16, and always the top band). */
void reglerDetection (const double (&coupes)[3], double fs, int (&maintiens)[4], bool (&creteVraie)[4]) noexcept;
} // namespace multibande
