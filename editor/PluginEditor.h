#pragma once

/** The plug-in window, 1040 x 712, fixed size.

    Builds the component tree (the spectrum display, the band chips, the knobs
    and switches of the four bands sharing one place, the global controls, the
    split-mode pills and the Auto button), lays it out, paints the frame beneath
    the widgets and, every 33 ms, brings the processor's live values in: meters,
    the output spectrum, the link flag and the Auto state.

    The widgets are nested classes, each defined in its own header.

    Fil : message
    Temps réel : non
*/

#include "editor/Calque.h"
#include "editor/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class MultibandeProcessor;

namespace velquor::decor
{
struct Fond;
}

class MultibandeEditor : public juce::AudioProcessorEditor,
                         private juce::Timer
{
public:
    class Ecran;
    class PuceBande;
    class Bouton;
    class Interrupteur;
    class Vumetre;
    class Pilule;
    class BoutonAuto;

    /** Displayed meter values per band, written only by the timer. */
    struct Affichage
    {
        float reduction[4] { 0.0f, 0.0f, 0.0f, 0.0f };          // dB, 0 or more
        float niveau[4] { -150.0f, -150.0f, -150.0f, -150.0f };  // dB
    };

    explicit MultibandeEditor (MultibandeProcessor&);
    ~MultibandeEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows the five knobs and two switches of `bandeChoisie`, hides the others'. */
    void majBande();

    /** One 33 ms tick: appearance poll, link flag, meters, spectrum, Auto state.
        Public so that a test can tick the editor without a running message loop.
        It repaints only what changed: nothing at all while nothing the window shows does. */
    void timerCallback() override;

    /** What the last tick asked the window to repaint, in the editor's coordinates. */
    const std::vector<juce::Rectangle<int>>& zonesRepeintes() const noexcept { return zonesTic; }

    MultibandeProcessor& processeur;
    Affichage affichage;
    int bandeChoisie = 0;

    std::unique_ptr<Ecran> ecran;
    std::unique_ptr<PuceBande> puces[4];
    std::unique_ptr<Bouton> boutons[4][5];   // threshold, ratio, attack, release, gain
    std::unique_ptr<Interrupteur> solos[4];
    std::unique_ptr<Interrupteur> bypass[4];
    std::unique_ptr<Vumetre> vumetre;
    std::unique_ptr<Bouton> sortie;
    std::unique_ptr<Bouton> mix;
    std::unique_ptr<Interrupteur> delta;
    std::unique_ptr<Pilule> piluleZero;
    std::unique_ptr<Pilule> piluleLineaire;
    std::unique_ptr<juce::ParameterAttachment> attachePhase;  // after the pills: its callback touches them
    std::unique_ptr<BoutonAuto> boutonAuto;
    juce::String messageAuto;
    juce::LookAndFeel_V4 lookInfobulles;
    juce::TooltipWindow infobulles { this, 500 };
    bool relie = false;
    juce::Rectangle<int> zoneEntete, zoneEcran, zoneFacade, zoneBande, zoneGlobale, ligneBande, ligneInfo;
    velquor::theme::Suivi suivi;
    int tics = 0;
    std::unique_ptr<velquor::decor::Fond> arrierePlan;

private:
    /** The background over the whole editor: the decor, or the palette's plain colour. */
    void peindreFond (juce::Graphics&);

    /** Everything of `paint` but the information line: background, header, panel and band line. */
    void dessinerCadre (juce::Graphics&);

    /** The cached frame, repainted first when its key changed; and that key: the selected
        band, the crossovers of the band line, the palette. */
    void peindreCadre (juce::Graphics&);
    Calque<5>::Cle cleCadre() const;

    /** The control panel and the band line (part of `paint`). */
    void dessinerFacade (juce::Graphics&) const;

    /** The information line under the panel (part of `paint`). */
    void dessinerInfo (juce::Graphics&) const;

    /** The latency the information line shows, in samples: the engine's linear-phase length
        in Linear Phase, else 0. */
    int latenceMontree() const;

    /** What the information line shows besides the link and the Auto text: the latency, the
        rate it is written at, whether the Auto failed (its text then reads differently). */
    std::array<double, 3> cleInfo() const;

    /** Repaints `zone` of the window and notes it among the tick's areas. */
    void demander (juce::Rectangle<int> zone);
    /** Notes among the tick's areas what `enfant` repainted of itself (its coordinates). */
    void noter (const juce::Component& enfant, juce::Rectangle<int> zone);

    std::vector<juce::Rectangle<int>> zonesTic;
    std::array<double, 3> infoVue {};        // what the information line showed at the last tick
    std::array<double, 3> coupesLigne {};    // the crossovers the band line showed at the last tick

    Calque<5> cadre { true };   // what `dessinerCadre` paints, kept until the band, the crossovers or the scale change

    /** Re-applies the light look: palette, tooltip colours, repaint. */
    void appliquerApparence();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultibandeEditor)
};
