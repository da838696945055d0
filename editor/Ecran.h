#pragma once

/** The spectrum and crossover display at the top of the window: the output
    spectrum coloured band by band, the live gain curve of each band, the three
    draggable crossover handles, the band headers, the legend, the delta banner
    and the idle hint.

    The editor's timer calls `avancer` on every tick, which analyses the output
    into the spectrum levels and repaints what changed (nothing, once silence has
    brought the levels down to the floor); the display paints them
    and owns the response cache of the gain curve. Every paint takes a fresh
    settings snapshot. The display keeps its last frame at the device scale: while
    only the audio moves, a paint repaints that frame only where the spectrum, the
    curve or a header figure moved, with the same pixels as painting it whole, and
    the window is asked to repaint just there. Painting is in EcranTrace.cpp, the
    timer's steps in EcranSpectre.cpp, construction and the mouse in Ecran.cpp.

    Fil : message
    Temps réel : non
*/

#include "editor/Calque.h"
#include "editor/Masque.h"
#include "editor/PluginEditor.h"
#include "engine/Reglages.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

/** Geometry shared by the display's painting, its hit test and the timer's column mapping. */
namespace ecran
{
/** Plot area inside a display of the given size (px). */
inline juce::Rectangle<float> zoneTrace (float largeur, float hauteur) noexcept
{
    return { 46.0f, 34.0f, largeur - 90.0f, hauteur - 58.0f };
}

/** Frequency (Hz) at the fraction t of the plot's width: 20 Hz .. 20 kHz, logarithmic. */
inline float frequenceA (float t) noexcept
{
    return t < 0.0f ? 20.0f : 20.0f * std::pow (1000.0f, std::min (1.0f, t));
}

/** x (px) of a frequency (Hz); 20 Hz at the plot's left edge, 20 kHz and above at its right. */
inline float abscisse (juce::Rectangle<float> p, double frequence) noexcept
{
    const auto f = (float) frequence;
    const float lambda = f >= 20.0f ? std::log (std::min (f, 20000.0f) / 20.0f) : 0.0f;
    return p.getX() + p.getWidth() * lambda / 6.9077554f;
}

/** Nearest integer, halves to even. */
inline int nint (float v) noexcept { return (int) std::nearbyint (v); }

/** Band edges e0..e4 (px): plot left, the three crossovers, plot right. */
inline std::array<float, 5> bords (juce::Rectangle<float> p, const std::array<double, 3>& coupes) noexcept
{
    return { p.getX(), abscisse (p, coupes[0]), abscisse (p, coupes[1]), abscisse (p, coupes[2]), p.getRight() };
}

/** Strip of band b between its edges, the plot's height. */
inline juce::Rectangle<float> bande (juce::Rectangle<float> p, const std::array<float, 5>& e, int b) noexcept
{
    return { e[(size_t) b], p.getY(), e[(size_t) b + 1] - e[(size_t) b], p.getHeight() };
}

/** Strip of band b from its rounded left edge to the next rounded edge (the clip of its spectrum
    and curve): neighbouring strips share their edge, so no column is left out or drawn twice. */
inline juce::Rectangle<int> bandeEntiere (juce::Rectangle<float> p, const std::array<float, 5>& e, int b) noexcept
{
    const int gauche = nint (e[(size_t) b]);
    return { gauche, nint (p.getY()), nint (e[(size_t) b + 1]) - gauche, nint (p.getHeight()) };
}

/** The crossover handles: line x, whether the pill is raised to clear the previous one, pill centre y. */
struct Poignees
{
    float x[3];
    bool leve[3];
    float centre[3];

    Poignees (juce::Rectangle<float> p, const std::array<double, 3>& coupes) noexcept
    {
        for (int k = 0; k < 3; ++k)
            x[k] = abscisse (p, coupes[(size_t) k]);
        leve[0] = false;
        leve[1] = std::abs (x[1] - x[0]) < 68.0f;
        leve[2] = ! leve[1] && std::abs (x[2] - x[1]) < 68.0f;
        for (int k = 0; k < 3; ++k)
            centre[k] = p.getBottom() - 16.0f - (leve[k] ? 23.0f : 0.0f);
    }

    juce::Rectangle<float> pilule (int k) const noexcept { return { x[k] - 32.0f, centre[k] - 9.5f, 64.0f, 19.0f }; }

    /** Whole pixels around pill k, its outline and its text. */
    juce::Rectangle<int> autourPilule (int k) const noexcept
    {
        return juce::Rectangle<float> (x[k] - 34.0f, centre[k] - 12.0f, 68.0f, 24.0f).getSmallestIntegerContainer();
    }
};

/** The display's sample rate: the processor's, or 48 kHz before any prepare. */
inline double frequence (const juce::AudioProcessor& processeur)
{
    const double fs = processeur.getSampleRate();
    return fs > 0.0 ? fs : 48000.0;
}
} // namespace ecran

class MultibandeEditor::Ecran : public juce::Component,
                                public juce::SettableTooltipClient
{
public:
    /** `peindreDessous` paints what lies beneath the display, in the parent's coordinates (the
        editor's background): the display keeps it in its cached decor, and so is opaque. */
    Ecran (MultibandeProcessor& processeur,
           const MultibandeEditor::Affichage& affichage,
           std::function<int()> lireBande,
           std::function<void (int)> choisirBande,
           std::function<void (juce::Graphics&)> peindreDessous);
    ~Ecran() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The handle (0..2) at p, in this display's coordinates, or −1. A pill beats any line. */
    int coupureSous (juce::Point<float> p) const;

    MultibandeProcessor& processeur;
    const MultibandeEditor::Affichage& affichage;
    std::function<int()> lireBande;
    std::function<void (int)> choisirBande;
    std::function<void (juce::Graphics&)> peindreDessous;
    std::unique_ptr<juce::ParameterAttachment> attaches[3];

    /** One tick of the editor's timer, given the tick's settings: notes whether what the
        display shows changed, analyses new output audio into the spectrum levels (or lets
        them fall while no audio comes), and repaints what changed. Returns the areas it
        asked the window to repaint (none when nothing changed). */
    const std::vector<juce::Rectangle<int>>& avancer (const multibande::Reglages&);

    /** What the last tick asked the window to repaint. */
    const std::vector<juce::Rectangle<int>>& zonesRepeintes() const noexcept { return zonesFenetre; }

    // The spectrum: its analysis window and work buffer, and the levels painted.
    std::vector<float> hann;
    std::vector<float> tamponFft;
    std::vector<float> niveauxSpectre;   // dB per plot column, −96 at the floor

    // Gain-curve response cache, rebuilt by paint when its key changes.
    std::vector<std::complex<double>> reponses[4];
    int cleColonnes = -1;
    int clePhase = -1;
    double cleFrequence = 0.0;
    double cleCoupes[3] = { 0.0, 0.0, 0.0 };

    int coupureSurvolee = -1;
    int coupureSaisie = -1;
    int parametreSaisi = -1;   // the crossover parameter (0..2) the grabbed handle shows

    juce::Rectangle<float> zoneTrace;

private:
    Calque<6> decor { true };

    // Timer state: the transform, the new column levels before smoothing, the ring position
    // last analysed, and what was last compared for the repaint decision.
    juce::dsp::FFT fft { 12 };
    std::vector<float> colonnes;
    int dernierePosition = -1;
    int toursSansSon = 0;
    float reductionsVues[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    multibande::Reglages reglagesVus;
    double frequenceVue = 0.0;   // the rate last compared (48 kHz before any prepare)

    // The spectrum's and the gain curve's y per column, kept between paints so as not to allocate.
    std::vector<float> ysSpectre, ysCourbe;

    /** What a frame shows, from one settings snapshot; `cle` holds all of it but the
        spectrum, the curve and the header figures, which move with the audio. */
    struct Vue
    {
        multibande::Reglages reglages;
        std::array<double, 3> coupes;
        std::array<float, 5> bords;
        int choisie;
        bool solo, signal;
        std::array<double, 6> cleDecor;   // what the cached decor shows
        std::array<double, 12> cle;       // the decor's key, then the rest
    };

    /** The frame to show now with the settings `r`; also brings the response cache and the
        spectrum's and the curve's points up to date. */
    Vue vue (const multibande::Reglages& r);

    // The decor with every band's spectrum gradient over its whole strip: what the spectrum's
    // fill makes of the decor where it covers it fully.
    juce::Image plein;
    std::array<double, 6> cleImagePlein {};
    float echellePlein = 0.0f;

    // The last frame, the whole display at the device scale, and what it shows.
    juce::Image trace;
    std::array<double, 12> cleTrace {};
    float echelleTrace = 0.0f;
    std::vector<float> ysSpectreTrace, ysCourbeTrace;
    float reductionsTrace[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    Masque masque;   // where the frame is being repainted
    std::vector<juce::Rectangle<int>> zonesFenetre;   // what the window is asked to repaint
    static constexpr int AIRE_PAR_ZONE = 3000;          // device px: what one more rectangle costs the window

    /** The kept frame can become v by repainting only where the audio moved it. */
    bool suitLaTrace (const Vue& v) const noexcept;

    /** Into m, the device-pixel places where v differs from the kept frame at `echelle`. */
    void masquer (Masque& m, const Vue& v, float echelle) const;

    /** Repaints the kept frame inside `masque`, layer by layer, over the decor `fond`;
        `avecPlein`: the spectrum's fully covered runs are copied from `plein`. */
    void peindreTrace (const juce::Image& fond, const Vue& v, float echelle, bool avecPlein);

    /** Brings `plein` up to date with the decor `fond`. */
    void preparerPlein (const juce::Image& fond, const Vue& v, float echelle);

    /** Into `zonesFenetre`, where the audio moved the frame shown with the tick's settings
        (the plot, if the frame can't follow). */
    void repeindreTrace (const multibande::Reglages&);

    /** The newest 4096 output samples, windowed, as one level in dB per plot column (a window
        of silence only lets the levels fall). Returns whether a level moved. */
    bool analyserSpectre (int position);

    /** Every level above the floor falls 1.2 dB, down to the floor. Returns whether one moved. */
    bool chuter();

    void majReponses (const multibande::Reglages&, double fs, const std::array<double, 3>& coupes);
    /** The spectrum's y per column; whether any column shows a signal. */
    bool ordonneesSpectre();
    /** The curve's y per column. `solo`: some band is in solo, so the others are left out. */
    void ordonneesCourbe (const multibande::Reglages&, bool solo);

    void dessinerDecor (juce::Graphics&, const multibande::Reglages&, const std::array<float, 5>& bords, int choisie) const;
    void dessinerParBande (const juce::Image::BitmapData&, float echelle, const std::array<float, 5>& bords,
                           const std::vector<float>& ys, float base, const juce::PathStrokeType&,
                           const std::function<juce::FillType (int)>& teinteRemplissage,
                           const std::function<juce::Colour (int)>& teinteLigne,
                           const juce::Image::BitmapData* plein = nullptr) const;
    /** Band b's spectrum gradient. */
    juce::FillType degradeSpectre (int b) const;
    void dessinerSpectre (const juce::Image::BitmapData&, float echelle, const std::array<float, 5>& bords, bool avecPlein) const;
    void dessinerCourbe (const juce::Image::BitmapData&, float echelle, const std::array<float, 5>& bords) const;
    /** The handles: their dashes inside the mask, and the pills the mask took in (all of it when `entiere`). */
    void dessinerPoignees (juce::Graphics&, const std::array<double, 3>& coupes, float echelle, bool entiere) const;
    void tirets (juce::Rectangle<int> bornes, juce::Line<float>, const float (&longueurs)[2], float epaisseur,
                 float echelle, juce::Colour) const;
    /** The band headers: inside the mask (which runs across a header from side to side), all of them when `entiere`. */
    void dessinerEntetes (juce::Graphics&, const multibande::Reglages&, const std::array<float, 5>& bords, int choisie,
                          float echelle, bool entiere) const;
    void dessinerEncarts (juce::Graphics&, const multibande::Reglages&, bool signal) const;

    /** Hover index and cursor for the mouse at p. */
    void survoler (juce::Point<float> p);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ecran)
};
