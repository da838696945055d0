#pragma once

/** The four-band engine: every piece of state of the band split, the detectors,
    the gain computers and the two split paths (Zero Latency and Linear Phase).

    The processor owns one `Moteur` as its member `moteur`. The engine has no
    process entry of its own: `MultibandeProcessor::prepareToPlay` sizes and
    resets it through `preparer`, and `MultibandeProcessor::traiterMoteur` runs it block by block.
    Every buffer is sized during preparation; nothing is allocated while audio runs.
    This header holds the engine's state only: the detector, the window, the gain
    maths and the crossover tree have their own headers.

    Fil : audio (traitement), préparation sur le fil de l'hôte
    Temps réel : aucune allocation, aucun verrou
*/

#include "engine/Constantes.h"
#include "engine/Detecteur.h"
#include "engine/Fenetre.h"
#include "engine/Reglages.h"

#include <cstdint>
#include <vector>

namespace multibande
{
class Moteur
{
public:
    // The band detector and its window (engine/Detecteur.h, engine/Fenetre.h), by their engine names.
    using Detecteur = multibande::Detecteur;
    using Fenetre = multibande::Fenetre;

    struct EtatBande
    {
        Fenetre fenetre;
        Detecteur detecteur;
        double reduction = 0.0;  // dB, 0 or more
        float niveau = 0.0f;     // held level, linear
    };

    /** The 27 sanitised values; bands low to high. */
    struct Valeurs
    {
        double coupesLog2[3] {};
        double seuilsDb[4] {};
        double pentes[4] {};
        double gainsDb[4] {};
        double facteursSolo[4] {};
        double facteursBypass[4] {};
        double mix = 1.0;
        double sortieDb = 0.0;
        double delta = 0.0;
        double sec = 0.0;
    };

    /** Sizes and FFT tables of the Linear Phase split. */
    struct Lineaire
    {
        int latence = 4096;        // L
        int bloc = 256;            // B
        int demiLongueur = 3840;   // n
        int partitions = 31;       // P
        int tailleFft = 512;       // N
        int longueurFiltre = 7681; // K
        std::vector<float> cosinus;
        std::vector<float> sinus;
        std::vector<int> inversion;

        /** In-place forward complex FFT of N points, no scaling. */
        void fft (float* re, float* im) const noexcept;
    };

    // Rate and glide set-up. Written by `preparer` on the thread that prepares
    // (`lissage` also by the processor's constructor); read by the audio thread.
    double frequence = 48000.0; // Hz
    double lissage = 0.005;     // time constant of the settings' glide, s
    double coefLissage = 1.0;   // glide coefficient of every value but the crossovers
    double coefCoupes = 1.0;    // glide coefficient of the crossovers
    double pasFondu = 1.0;      // crossfade step per sample between the paths
    bool pret = false;          // prepared at least once

    // Settings in force and their targets. Audio thread: `mettreAJour` at each chunk start,
    // `avancer` per sample while something glides; `preparer` resets the two flags.
    bool premierBloc = true;    // the next chunk takes the settings at once
    bool enGlissement = false;  // some value of `actuelles` still differs from `cibles`
    Valeurs actuelles;
    Valeurs cibles;

    // Derived from the settings in force. Audio thread: `mettreAJour` and the `deriver…`
    // functions; `preparer` sets attaqueMs and relacheMs to −1 so that the first chunk remakes all.
    double coefAttaque[4] {};   // per-sample attack coefficient of each band
    double coefRelache[4] {};   // per-sample release coefficient of each band
    double attaqueMs[4] {};     // attack time that coefAttaque was made from, ms
    double relacheMs[4] {};     // release time that coefRelache was made from, ms
    double seuilsGenou[4] {};   // linear level of each band's lower knee edge
    int maintiens[4] {};        // hold of each band's window, samples
    bool creteVraie[4] {};      // band uses the 4x true-peak detector
    double gainSortie = 1.0;    // linear output gain
    double coefsFiltres[3][3] = { { 1.0, 0.0, 0.0 }, { 1.0, 0.0, 0.0 }, { 1.0, 0.0, 0.0 } }; // a1, a2, a3 per crossover

    // Zero Latency tree and band compressors. Audio thread: `boucle` (and `semer` at a path
    // switch); `preparer` zeroes them.
    double etatsFiltres[2][11][2] {}; // per channel the two states of the eleven sections
    EtatBande etatsBandes[2][4];      // per path (0 Zero Latency, 1 Linear Phase) and band
    int64_t compteur = 0;             // samples since preparation: the windows' time stamp

    // Path and crossfade. Audio thread: `mettreAJour` sets the asked path, `traiterMoteur`
    // and `blocLineaire` switch, `boucle` moves the crossfade.
    int cheminVoulu = 0;        // path the settings ask for: 0 Zero Latency, 1 Linear Phase
    int chemin = 0;             // path toward which the crossfade moves
    double fondu = 0.0;         // 0 Zero Latency alone .. 1 Linear Phase alone

    // Linear Phase split. Sized and zeroed by `preparer`; audio thread: `boucle` fills the input
    // block and the dry ring, `blocLineaire` transforms, designs and convolves. The message
    // thread reads `lineaire.latence` (it changes only in preparation).
    Lineaire lineaire;
    std::vector<float> entrees[2];                // per channel the last 2B input samples
    std::vector<float> spectresRe, spectresIm;    // spectrum delay line: P slots of N values
    int positionSpectres = 0;                     // slot that receives the next input spectrum
    std::vector<float> filtresRe[2], filtresIm[2]; // per filter slot the partition spectra, 3·P·N
    int jeu = 0;                                  // filter slot in use
    bool concu = false;                           // filters designed since preparation
    double coupesConcues[3] {};                   // crossovers of the last design, Hz
    std::vector<float> accumRe, accumIm;          // convolution accumulator, N values
    std::vector<float> travailRe, travailIm;      // design scratch for one partition, N values
    std::vector<float> sorties[3][2];             // per low-pass filter and channel, the block's B outputs
    std::vector<float> sortiesNouvelles[3][2];    // the same with the other slot during a filter change
    std::vector<float> retard[2];                 // dry delay ring of L samples per channel
    int positionRetard = 0;
    int positionBloc = 0;                         // sample position in the current block, 0..B−1
    std::vector<double> noyau;                    // taps of one filter during design, K values

    // Chunk meters. Audio thread: `traiterMoteur` clears them at each chunk start and merges
    // them into the processor's published values after `boucle` has filled them.
    float reductionBloc[4] {};        // largest metered reduction of each band, dB
    double sommeReductionBloc[4] {};  // sum of the metered reduction over the chunk, dB·samples
    float niveauBloc[4] {};           // largest held level of each band, linear

    /** Sizes, tables and state reset for sample rate `fs` (positive, finite). Allocates. */
    void preparer (double fs);

    /** One glide step of every value in force; true when all have reached their targets. */
    bool avancer() noexcept;
    /** Hands the band states of path `de` to path `vers` at a path switch. */
    void semer (int de, int vers) noexcept;
    /** The crossovers in force in Hz, held to the ceiling: those the filters are designed for. */
    void coupesAConcevoir (double (&coupes)[3]) const noexcept;
    /** Designs the three linear-phase low-pass filters into slot `slot` (crossovers in Hz). */
    void concevoir (int slot, double const* coupes) noexcept;
    /** Convolves the spectrum delay line with slot `slot`'s filters into `sortie`. */
    void convoluer (int slot, std::vector<float> (&sortie)[3][2]) noexcept;
    /** The Linear Phase block step, when `positionBloc` reaches B. */
    void blocLineaire() noexcept;

    /** The sample loop over one chunk of `n` samples for C = 1 or 2 channels. */
    template <int C>
    void boucle (float* const* entree, int n, float* const* sortie) noexcept;

    /** Settings update at a chunk start: sanitises `r` into the 27 candidate targets,
        refreshes the attack and release coefficients and `cheminVoulu`. On the first
        chunk after preparation the candidates take force at once (returns true);
        otherwise changed candidates become the targets of the glide (returns false). */
    bool mettreAJour (Reglages const& r) noexcept;
    /** Recomputes every value derived from `actuelles`. */
    void deriverTout() noexcept;
    /** Knee edge of band `b`, output gain, and what follows the crossovers (filter
        coefficients, true-peak flags, hold lengths), from `actuelles`. */
    void deriverSeuil (int b) noexcept;
    void deriverSortie() noexcept;
    void deriverCoupes() noexcept;
};
} // namespace multibande
