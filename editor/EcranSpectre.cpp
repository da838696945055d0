// The display's timer steps: whether what it shows changed since the last tick, and
// the spectrum of the newest output samples, one level per plot column.

#include "editor/Ecran.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
bool differe (float a, float b) { return ! (a == b); }   // NaN always differs

/** The inputs of the spectrum display that a repaint must follow. */
bool entreesEcranChangees (const multibande::Reglages& a, const multibande::Reglages& b)
{
    for (int i = 0; i < 3; ++i)
        if (differe (a.coupes[i], b.coupes[i]))
            return true;

    for (int i = 0; i < 4; ++i)
        if (differe (a.bandes[i].gain, b.bandes[i].gain) || a.bandes[i].solo != b.bandes[i].solo
            || a.bandes[i].bypass != b.bandes[i].bypass)
            return true;

    return a.phase != b.phase || a.delta != b.delta || differe (a.mix, b.mix);
}

constexpr int TAILLE_ANNEAU = MultibandeProcessor::TAILLE_ANNEAU;
constexpr int TAILLE_ANALYSE = 4096;
constexpr float PLANCHER_SPECTRE = -96.0f;
constexpr float CHUTE_SPECTRE = 1.2f;
constexpr float SILENCE = 1.0e-6f;   // peak of a window whose columns all show the floor: 20·log10 (2047.5e-6 / 1024) ≈ −114 dB
} // namespace

const std::vector<juce::Rectangle<int>>& MultibandeEditor::Ecran::avancer (const multibande::Reglages& reglages)
{
    // What the display shows besides the spectrum: the settings it draws, the rate its
    // crossovers are bounded by, and the band reductions.
    const double fs = ecran::frequence (processeur);
    bool entrees = entreesEcranChangees (reglages, reglagesVus) || fs != frequenceVue;
    bool reductions = false;
    if (! entrees)
        for (int b = 0; b < 4; ++b)
            if (std::abs (affichage.reduction[b] - reductionsVues[b]) > 0.001f)
                reductions = true;
    reglagesVus = reglages;
    frequenceVue = fs;
    std::copy (std::begin (affichage.reduction), std::end (affichage.reduction), std::begin (reductionsVues));

    // Spectrum: analyse new audio, or let the display fall after three silent ticks. Either
    // counts only when it moved a level: a display at the floor over silence stays as it is.
    bool spectre = false;
    const int position = processeur.positionAnneau.load (std::memory_order_acquire);
    if (position == dernierePosition)
    {
        if (toursSansSon++ >= 3)
            spectre = chuter();
    }
    else
    {
        dernierePosition = position;
        toursSansSon = 0;
        spectre = analyserSpectre (position);
    }

    // The spectrum, the gain curve and the band headers lie inside the plot: a change of
    // theirs repaints where the frame changed; a change of settings repaints the whole display.
    zonesFenetre.clear();
    if (entrees)
        zonesFenetre.push_back (getLocalBounds());
    else if (spectre || reductions)
        repeindreTrace (reglages);
    for (const auto& zone : zonesFenetre)
        repaint (zone);
    return zonesFenetre;
}

bool MultibandeEditor::Ecran::chuter()
{
    bool bouge = false;
    for (auto& v : niveauxSpectre)
    {
        if (v > PLANCHER_SPECTRE)
        {
            v = std::max (PLANCHER_SPECTRE, v - CHUTE_SPECTRE);
            bouge = true;
        }
    }
    return bouge;
}

bool MultibandeEditor::Ecran::analyserSpectre (int position)
{
    const int debut = (position + TAILLE_ANALYSE) & (TAILLE_ANNEAU - 1);
    const auto echantillon = [this, debut] (int i)
    {
        return processeur.anneauSortie[(debut + i) & (TAILLE_ANNEAU - 1)].load (std::memory_order_relaxed);
    };

    // Every bin's magnitude is at most the sum of the windowed samples, 2047.5 times the
    // peak: at or below SILENCE every column lands under the floor, so the transform would
    // only give the floor, and the levels fall as with no audio.
    float crete = 0.0f;
    for (int i = 0; i < TAILLE_ANALYSE; ++i)
        crete = std::max (crete, std::abs (echantillon (i)));
    if (crete <= SILENCE)
        return chuter();

    auto& tampon = tamponFft;
    for (int i = 0; i < TAILLE_ANALYSE; ++i)
        tampon[(size_t) i] = echantillon (i) * hann[(size_t) i];
    std::fill (tampon.begin() + TAILLE_ANALYSE, tampon.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform (tampon.data(), false);

    const double fs = ecran::frequence (processeur);
    auto& niveaux = niveauxSpectre;
    const size_t n = niveaux.size();
    colonnes.resize (n);

    const float x = zoneTrace.getX();
    const float w = zoneTrace.getWidth();
    const auto bord = [x, w] (size_t j) { return w > 0.0f ? ((x + (float) j) - x) / w : 0.0f; };
    const float* X = tampon.data();

    for (size_t j = 0; j < n; ++j)
    {
        const double f0 = ecran::frequenceA (bord (j));
        const double f1 = ecran::frequenceA (bord (j + 1));
        const double k0 = f0 * TAILLE_ANALYSE / fs;
        const double k1 = f1 * TAILLE_ANALYSE / fs;
        double m = 0.0;

        if (k1 - k0 < 1.0)
        {
            const double q = juce::jlimit (1.0, 2046.0, std::sqrt (f0 * f1) * TAILLE_ANALYSE / fs);
            const int i = (int) q;
            const double t = q - i;
            m = std::sqrt ((1.0 - t) * X[i] * X[i] + t * X[i + 1] * X[i + 1]);
        }
        else
        {
            const int a = juce::jlimit (1, 2047, (int) std::floor (k0));
            int b = std::max (1, (int) std::ceil (k1));
            if (b >= a)
            {
                b = std::max (a, std::min (b, 2047));
                m = *std::max_element (X + a, X + b + 1);
            }
        }

        colonnes[j] = std::max (PLANCHER_SPECTRE, (float) (20.0 * std::log10 (m / 1024.0 + 0.000000001)));
    }

    bool bouge = false;
    for (size_t j = 0; j < n; ++j)
    {
        const float v = 0.25f * colonnes[j == 0 ? j : j - 1] + 0.5f * colonnes[j]
                        + 0.25f * colonnes[j + 1 < n ? j + 1 : n - 1];
        const float nouveau = std::max (niveaux[j] - CHUTE_SPECTRE, v);
        bouge = bouge || ! (nouveau == niveaux[j]);
        niveaux[j] = nouveau;
    }
    return bouge;
}
