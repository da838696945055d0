// The editor window: its tree and band selection, its layout, the split-mode
// pills, and the timer that brings meters, spectrum, link and Auto state in.

#include "editor/Bouton.h"
#include "editor/BoutonAuto.h"
#include "editor/Ecran.h"
#include "editor/Interrupteur.h"
#include "editor/Palette.h"
#include "editor/PluginEditor.h"
#include "editor/PuceBande.h"
#include "processor/PluginProcessor.h"
#include "Essais.h"
#include "EssaiWidgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace
{
// Opens the editor the way a host does and closes it in TearDown. The processor is told through
// editorBeingDeleted before the delete, so it no longer holds the editor as its active one when
// the memory goes.
struct FenetreOuverte : ::testing::Test
{
    MultibandeProcessor processeur;
    MultibandeEditor* editeur = nullptr;

    // The dynamic_cast yields null if the processor makes another editor type; the first test
    // asserts it is not null.
    void SetUp() override { editeur = dynamic_cast<MultibandeEditor*> (processeur.createEditorIfNeeded()); }

    void TearDown() override
    {
        processeur.editorBeingDeleted (editeur);
        delete editeur;
    }

    void poserParametre (const char* id, float valeur) { essais::regler (processeur, id, valeur); }

    /** Controls of each band that are visible, band by band. */
    std::array<int, 4> visiblesParBande() const
    {
        // The selected band's expected count of 7 is its knobs plus its solo and bypass switches;
        // every other band should count 0.
        std::array<int, 4> n {};
        for (int b = 0; b < 4; ++b)
        {
            for (auto& bouton : editeur->boutons[b])
                n[(size_t) b] += bouton->isVisible() ? 1 : 0;
            n[(size_t) b] += editeur->solos[b]->isVisible() ? 1 : 0;
            n[(size_t) b] += editeur->bypass[b]->isVisible() ? 1 : 0;
        }
        return n;
    }

    void ecrireAnneau (int debut, int nombre, double frequence, double fs)
    {
        // A full-scale sine whose phase starts at zero at index 0, whatever `debut` is.
        essai::ecrireAnneau (processeur, debut, nombre,
                             [=] (int i) { return std::sin (2.0 * juce::MathConstants<double>::pi * frequence * i / fs); });
    }

    /** Index of the plot column holding frequency f (Hz). */
    size_t colonneDe (double f) const
    {
        const auto n = editeur->ecran->niveauxSpectre.size();
        // The plot maps 20 Hz to 20 kHz logarithmically over its width, with log(f / 20) /
        // log(1000) as the fraction of the width. Example: 1 kHz gives log 50 / log 1000 ≈ 0.566
        // of the width, and 100 Hz gives ≈ 0.233. The modulo keeps the index below n; 20 kHz lands
        // exactly at the width and wraps to 0.
        return (size_t) (std::log (f / 20.0) / std::log (1000.0) * editeur->ecran->zoneTrace.getWidth()) % n;
    }
};
} // namespace

// A fresh editor shows band 0 only, marks chip 0 alone as chosen and points the meter at band 0.
// Phase at its default makes the zero-latency pill the active one, and the light palette is in
// force.
TEST_F (FenetreOuverte, SOuvreSurLaPremiereBandeEtLeModeEnCours)
{
    ASSERT_NE (editeur, nullptr);
    EXPECT_EQ (editeur->bandeChoisie, 0);
    EXPECT_EQ (visiblesParBande(), (std::array<int, 4> { 7, 0, 0, 0 }));
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (editeur->puces[b]->choisie, b == 0);
    EXPECT_EQ (editeur->vumetre->bande, 0);
    EXPECT_TRUE (editeur->piluleZero->actif);
    EXPECT_FALSE (editeur->piluleLineaire->actif);
    EXPECT_EQ (paletteActuelle, &CLAIR);
    EXPECT_EQ (editeur->boutonAuto->getTooltip().substring (0, 6), "Auto :");
}

// Counts every direct child with a settable tooltip, hidden ones included, since getChildren lists
// all children. 1 + 4 + 4 × 7 + 1 + 3 + 2 + 1 = 40, the same 40 controls the next test's table
// holds.
TEST_F (FenetreOuverte, ChaqueControleASonInfobulle)
{
    int avecInfobulle = 0;
    for (auto* enfant : editeur->getChildren())
    {
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (enfant))
        {
            EXPECT_FALSE (client->getTooltip().isEmpty()) << enfant->getBounds().toString();
            ++avecInfobulle;
        }
    }
    EXPECT_EQ (avecInfobulle, 1 + 4 + 4 * 7 + 1 + 3 + 2 + 1);

    // Turns a UTF-8 literal into a juce::String, so non-ASCII characters compare as characters
    // rather than bytes.
    const auto u = [] (const char* t) { return juce::String (juce::CharPointer_UTF8 (t)); };
    EXPECT_EQ (editeur->bypass[3]->getTooltip(), "Bypass : la bande passe telle quelle, sans compression ni Gain.");
    // The same knob position carries the same text in every band.
    EXPECT_EQ (editeur->boutons[2][4]->getTooltip(), editeur->boutons[0][4]->getTooltip());
    EXPECT_TRUE (editeur->boutons[1][4]->getTooltip().contains (u ("perdu \xe2\x80\x94 ou")));
    EXPECT_TRUE (editeur->boutons[1][3]->getTooltip().endsWith (u ("pas de \xc2\xab pompage \xc2\xbb.")));
    EXPECT_TRUE (editeur->piluleLineaire->getTooltip().contains ("Latence de 85 ms"));
}

TEST_F (FenetreOuverte, LaFenetreDesInfobullesTrouveCelleDeChaqueControle)
{
    // JUCE's tooltip window asks only the component under the mouse: at each control's
    // centre that component must carry the control's text (the knobs' slider included).
    std::vector<std::pair<juce::Component*, int>> controles;   // control, band to show (-1: always shown)
    // These controls are visible whatever band is selected, so they need no band switch before the
    // hit test.
    for (auto* c : std::initializer_list<juce::Component*> { editeur->ecran.get(), editeur->vumetre.get(),
                                                             editeur->sortie.get(), editeur->mix.get(),
                                                             editeur->delta.get(), editeur->piluleZero.get(),
                                                             editeur->piluleLineaire.get(), editeur->boutonAuto.get() })
        controles.push_back ({ c, -1 });
    for (int b = 0; b < 4; ++b)
    {
        controles.push_back ({ editeur->puces[b].get(), -1 });
        for (auto& bouton : editeur->boutons[b])
            controles.push_back ({ bouton.get(), b });
        controles.push_back ({ editeur->solos[b].get(), b });
        controles.push_back ({ editeur->bypass[b].get(), b });
    }

    // Every child with a tooltip must be in the table, so a new control cannot slip past the hit
    // test below.
    for (auto* enfant : editeur->getChildren())
    {
        if (dynamic_cast<juce::SettableTooltipClient*> (enfant) != nullptr)
        {
            EXPECT_TRUE (std::any_of (controles.begin(), controles.end(), [enfant] (auto& c) { return c.first == enfant; }))
                << "a control with a tooltip is missing from the table: " << enfant->getBounds().toString();
        }
    }

    editeur->setVisible (true);   // the host shows it; hidden components take no mouse
    for (const auto& [controle, bande] : controles)
    {
        // Band controls are hidden unless their band is selected, and getComponentAt skips hidden
        // components.
        if (bande >= 0)
        {
            editeur->bandeChoisie = bande;
            editeur->majBande();
        }
        const auto texte = dynamic_cast<juce::SettableTooltipClient&> (*controle).getTooltip();
        const auto centre = controle->getBounds().getCentre();
        // getComponentAt returns the deepest visible child at the point, for a knob its inner
        // slider, which is what the tooltip window would ask.
        auto* sous = editeur->getComponentAt (centre);
        ASSERT_NE (sous, nullptr) << centre.toString();
        // The cast is to the base TooltipClient, since the inner component need not be a
        // SettableTooltipClient.
        auto* client = dynamic_cast<juce::TooltipClient*> (sous);
        ASSERT_NE (client, nullptr) << centre.toString();
        EXPECT_FALSE (texte.isEmpty());
        EXPECT_EQ (client->getTooltip(), texte) << centre.toString();
    }
}

// A chip's auClic and the screen's choisirBande both select the band, clamped to 0..3. Example: −4
// gives 0, 9 gives 3. Asking twice for the current band 1 leaves everything as it is.
TEST_F (FenetreOuverte, UnePuceOuLEcranChoisitLaBandeBornee)
{
    editeur->puces[2]->auClic();
    EXPECT_EQ (editeur->bandeChoisie, 2);
    EXPECT_EQ (visiblesParBande(), (std::array<int, 4> { 0, 0, 7, 0 }));
    EXPECT_TRUE (editeur->puces[2]->choisie);
    EXPECT_FALSE (editeur->puces[0]->choisie);
    EXPECT_EQ (editeur->vumetre->bande, 2);

    const struct { int demande, obtenue; } cas[] = { { -4, 0 }, { 9, 3 }, { 1, 1 }, { 1, 1 } };
    for (const auto& c : cas)
    {
        editeur->ecran->choisirBande (c.demande);
        EXPECT_EQ (editeur->bandeChoisie, c.obtenue) << c.demande;
        EXPECT_EQ (editeur->ecran->lireBande(), c.obtenue);
        auto attendu = std::array<int, 4> {};
        attendu[(size_t) c.obtenue] = 7;
        EXPECT_EQ (visiblesParBande(), attendu) << c.demande;
    }
}

// Clicking a pill writes "phase" (1 for linear, 0 for zero latency), and the pills follow a host
// write the same way. Clicking the pill that is already active keeps phase at 0 and that pill
// active.
TEST_F (FenetreOuverte, LesPilulesSuiventEtReglentLaPhase)
{
    // A pill click is a host-visible change of "phase".
    editeur->piluleLineaire->auClic();
    EXPECT_EQ (processeur.parametres.getRawParameterValue ("phase")->load(), 1.0f);
    EXPECT_TRUE (editeur->piluleLineaire->actif);
    EXPECT_FALSE (editeur->piluleZero->actif);

    // Automation from the host moves the active pill the same way.
    poserParametre ("phase", 0.0f);
    EXPECT_TRUE (editeur->piluleZero->actif);
    EXPECT_FALSE (editeur->piluleLineaire->actif);

    editeur->piluleZero->auClic();
    EXPECT_EQ (processeur.parametres.getRawParameterValue ("phase")->load(), 0.0f);
    EXPECT_TRUE (editeur->piluleZero->actif);
}

// valeurTexte uses a decimal comma and one decimal under 10: −18.5 dB, 2.0:1, 0.5 ms. Ratios of 10
// and up and 250 ms drop the decimal, and 9.94 rounds to "9,9:1". Positive dB take a plus sign and
// 0 dB none; mix shows 62.5 as 62 %, not 63.
TEST_F (FenetreOuverte, LesBoutonsEcriventLeurValeurALaFrancaise)
{
    const auto u = [] (const char* t) { return juce::String (juce::CharPointer_UTF8 (t)); };
    const struct { MultibandeEditor::Bouton* bouton; double v; const char* texte; } cas[] = {
        { editeur->boutons[0][0].get(), -18.5, "\xe2\x88\x92" "18,5 dB" },
        { editeur->boutons[1][4].get(), 0.0, "0,0 dB" },
        { editeur->sortie.get(), 1.5, "+1,5 dB" },
        { editeur->boutons[2][1].get(), 2.0, "2,0:1" },
        { editeur->boutons[2][1].get(), 9.94, "9,9:1" },
        { editeur->boutons[2][1].get(), 12.0, "12:1" },
        { editeur->boutons[3][2].get(), 0.5, "0,5 ms" },
        { editeur->boutons[3][3].get(), 250.0, "250 ms" },
        { editeur->mix.get(), 100.0, "100 %" },
        { editeur->mix.get(), 62.5, "62 %" },
    };
    for (const auto& c : cas)
        EXPECT_EQ (c.bouton->valeurTexte (c.v), u (c.texte)) << c.v;

    EXPECT_EQ (editeur->boutons[3][0]->titre, "THRESHOLD");
    EXPECT_EQ (editeur->boutons[3][0]->texteMin, u ("\xe2\x88\x92" "60"));
    // Bypass switches use colour index 5 in every band, while a solo switch uses its band's index.
    EXPECT_EQ (editeur->bypass[2]->couleur, 5);
    EXPECT_EQ (editeur->solos[2]->couleur, 2);
}

TEST_F (FenetreOuverte, PlaceChaqueElementALaGeometrieFixe)
{
    using R = juce::Rectangle<int>;
    // The fixed layout splits the 1008-wide facade at x = 790: 16 + 774 for the band area, then
    // 234 for the global one, ending at 1024.
    EXPECT_EQ (editeur->zoneEntete, R (16, 12, 1008, 36));
    EXPECT_EQ (editeur->zoneEcran, R (16, 56, 1008, 296));
    EXPECT_EQ (editeur->zoneFacade, R (16, 362, 1008, 268));
    EXPECT_EQ (editeur->zoneBande, R (16, 362, 774, 268));
    EXPECT_EQ (editeur->zoneGlobale, R (790, 362, 234, 268));
    EXPECT_EQ (editeur->ligneBande, R (38, 602, 734, 16));
    EXPECT_EQ (editeur->ligneInfo, R (22, 636, 996, 18));

    // Chips are 177 wide on a 187 step (34 to 595 over three steps). Knobs are 106 wide on a 106
    // step (30 to 454 over four), so neighbours touch. The two pills end at 1024, the facade's
    // right edge, 6 px apart.
    const struct { juce::Component* c; R bornes; } cas[] = {
        { editeur->piluleLineaire.get(), { 908, 15, 116, 30 } },
        { editeur->piluleZero.get(), { 786, 15, 116, 30 } },
        { editeur->boutonAuto.get(), { 576, 14, 196, 32 } },
        { editeur->ecran.get(), { 16, 56, 1008, 296 } },
        { editeur->puces[0].get(), { 34, 376, 177, 44 } },
        { editeur->puces[3].get(), { 595, 376, 177, 44 } },
        { editeur->boutons[0][0].get(), { 30, 438, 106, 128 } },
        { editeur->boutons[2][4].get(), { 454, 438, 106, 128 } },
        { editeur->solos[3].get(), { 572, 444, 104, 64 } },
        { editeur->bypass[1].get(), { 572, 514, 104, 64 } },
        { editeur->vumetre.get(), { 674, 434, 112, 158 } },
        { editeur->sortie.get(), { 796, 394, 106, 128 } },
        { editeur->mix.get(), { 912, 394, 106, 128 } },
        { editeur->delta.get(), { 837, 542, 140, 64 } },
    };
    for (const auto& c : cas)
        EXPECT_EQ (c.c->getBounds(), c.bornes) << c.c->getBounds().toString();
}

TEST_F (FenetreOuverte, LesCompteursMontentDUnCoupEtRetombentEnDouceur)
{
    processeur.reductionAffichage[1].store (3.0f);
    processeur.niveauAffichage[1].store (0.5f);
    editeur->timerCallback();
    EXPECT_FLOAT_EQ (editeur->affichage.reduction[1], 3.0f);
    EXPECT_NEAR (editeur->affichage.niveau[1], -6.0206f, 1e-4f);
    EXPECT_EQ (processeur.reductionAffichage[1].load(), 0.0f);   // drained
    EXPECT_EQ (processeur.niveauAffichage[1].load(), 0.0f);

    // 3.0 − 0.4 × (tick + 1), held at 0 once it gets there.
    const float attendues[] = { 2.6f, 2.2f, 1.8f, 1.4f, 1.0f, 0.6f, 0.2f, 0.0f, 0.0f };
    for (size_t t = 0; t < std::size (attendues); ++t)
    {
        editeur->timerCallback();
        EXPECT_NEAR (editeur->affichage.reduction[1], attendues[t], 1e-5f) << "tick " << t;
        EXPECT_NEAR (editeur->affichage.niveau[1], -6.0206f - (float) (t + 1), 1e-4f);
    }

    // A level at or below 1e-6 is silence: the display keeps falling by 1 dB, never below -150.
    processeur.niveauAffichage[1].store (0.000001f);
    // After nine falling ticks the level is at −15.02. A stored 1e-6 counts as silence, so it
    // falls one more dB to −16.02. Band 0, never fed, stays at its −150 and 0.
    editeur->timerCallback();
    EXPECT_NEAR (editeur->affichage.niveau[1], -6.0206f - 10.0f, 1e-4f);
    EXPECT_EQ (editeur->affichage.niveau[0], -150.0f);
    EXPECT_EQ (editeur->affichage.reduction[0], 0.0f);
}

TEST_F (FenetreOuverte, LeSpectreMontreLeSonPuisTientEtRetombe)
{
    auto& niveaux = editeur->ecran->niveauxSpectre;
    // One spectrum level per plot column.
    ASSERT_EQ (niveaux.size(), (size_t) editeur->ecran->zoneTrace.getWidth());

    // A full-scale 1 kHz sine (no prepare: the mapping takes 48 kHz) peaks near 0 dB at 1 kHz.
    ecrireAnneau (0, 8192, 1000.0, 48000.0);
    editeur->timerCallback();
    const auto pic = (size_t) std::distance (niveaux.begin(), std::max_element (niveaux.begin(), niveaux.end()));
    // The peak must sit within two columns of 1 kHz and within 3 dB of full scale; 100 Hz and the
    // lowest column sit at the −96 dB floor.
    EXPECT_NEAR ((double) pic, (double) colonneDe (1000.0), 2.0);
    EXPECT_NEAR (niveaux[pic], 0.0f, 3.0f);
    EXPECT_EQ (niveaux[colonneDe (100.0)], -96.0f);
    EXPECT_EQ (niveaux.front(), -96.0f);

    // No new audio: held for three ticks, then down 1.2 dB per tick.
    const float depart = niveaux[pic];
    // With the ring position unchanged, a tick finds no new audio. The peak is held for three
    // ticks, and the fourth tick lowers it by 1.2 dB.
    for (int t = 0; t < 3; ++t)
    {
        editeur->timerCallback();
        EXPECT_EQ (niveaux[pic], depart) << t;
    }
    editeur->timerCallback();
    EXPECT_FLOAT_EQ (niveaux[pic], depart - 1.2f);

    // New silent audio: every new column is at the floor, the display falls 1.2 dB per analysis.
    for (int i = 0; i < 8192; ++i)
        processeur.anneauSortie[i].store (0.0f);
    // Moving the position marks the zeroed ring as new audio. The fall continues 1.2 dB per
    // analysis, so the total drop is 2.4.
    processeur.positionAnneau.store (100);
    editeur->timerCallback();
    EXPECT_FLOAT_EQ (niveaux[pic], depart - 2.4f);
    for (int t = 0; t < 200; ++t)
    {
        // A different position on every tick means every tick analyses new audio; after 200 such
        // ticks every column is at the floor.
        processeur.positionAnneau.store (t);
        editeur->timerCallback();
    }
    for (float v : niveaux)
        ASSERT_EQ (v, -96.0f);
}

// With band 1 selected, a host change of coupe2 must put the band line in the next tick's repaint
// list. Repainting only the listed zones over the old picture must then match a full paint at 1x
// and 2x.
TEST_F (FenetreOuverte, UneCoupureVenueDeLHoteRepeintLaLigneDeBande)
{
    // A crossover set as a host would (automation, the Auto, the leader) while band 1 is
    // selected: the next tick repaints the band line, which shows its new range, and a window
    // repainted only where the tick asked looks like one painted whole.
    editeur->puces[1]->auClic();
    const struct { float echelle, coupe; } cas[] = { { 1.0f, 1500.0f }, { 2.0f, 950.0f } };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.echelle);
        editeur->timerCallback();
        // A blank ARGB window at the test's scale, painted whole first as the starting picture.
        juce::Image fenetre (juce::Image::ARGB, juce::roundToInt (1040 * c.echelle), juce::roundToInt (712 * c.echelle), true);
        essai::repeindre (fenetre, *editeur, c.echelle, editeur->getLocalBounds());

        poserParametre ("coupe2", c.coupe);
        editeur->timerCallback();
        // Gathers the zones the tick asked to repaint.
        juce::RectangleList<int> zones;
        for (const auto& zone : editeur->zonesRepeintes())
            zones.add (zone);
        EXPECT_TRUE (zones.containsRectangle (editeur->ligneBande)) << zones.getBounds().toString();
        essai::repeindre (fenetre, *editeur, c.echelle, zones);

        // Any pixel that differs is a zone the tick failed to ask for; the zone of the differences
        // is reported.
        const auto differents = essai::comparer (fenetre, editeur->createComponentSnapshot (editeur->getLocalBounds(), true, c.echelle));
        EXPECT_EQ (differents.nombre, 0) << "in " << differents.zone.toString();
    }
}

// Checks that an idle tick repaints nothing and that any change brings repaints back at once.
TEST_F (FenetreOuverte, AuReposUnTicNeRepeintRienEtRepartDesQueQuelqueChoseChange)
{
    auto& niveaux = editeur->ecran->niveauxSpectre;
    const auto plusHaut = [&niveaux] { return *std::max_element (niveaux.begin(), niveaux.end()); };
    const auto zones = [this]
    {
        juce::RectangleList<int> l;
        for (const auto& zone : editeur->zonesRepeintes())
            l.add (zone);
        return l;
    };
    int position = 0;
    // Writes 1584 samples, 33 ms at 48 kHz, continuing the sine's phase from the running position.
    // It then ticks and returns the zones the tick asked to repaint.
    const auto jouer = [&] (double frequence, double niveau)
    {
        essai::ecrireAnneau (processeur, position, 1584, [&] (int i)
        {
            return niveau * std::sin (2.0 * juce::MathConstants<double>::pi * frequence * (position + i) / 48000.0);
        });
        position += 1584;
        editeur->timerCallback();
        return zones();
    };
    // Frequency and level 0 write zeros but still advance the ring position, so silence keeps
    // flowing as new audio.
    const auto silence = [&] { return jouer (0.0, 0.0); };

    // A tone, then silence flowing: the spectrum falls 1.2 dB a tick and is repainted as it
    // falls, down to the floor; the meters fall with it.
    for (int t = 0; t < 3; ++t)
        jouer (1000.0, 1.0);
    // Loads the meters as well, so they too have something to fall from.
    processeur.niveauAffichage[0].store (0.5f);
    processeur.reductionAffichage[0].store (2.0f);
    editeur->timerCallback();
    const auto trace = editeur->ecran->getBounds();
    // On each silent tick the highest level drops exactly 1.2 dB, clamped at −96, and the screen
    // is among the repainted zones; the loop ends at the floor.
    for (float avant = plusHaut(); avant > -96.0f; avant = plusHaut())
    {
        const auto repeintes = silence();
        ASSERT_EQ (plusHaut(), std::max (-96.0f, avant - 1.2f));
        EXPECT_TRUE (repeintes.intersectsRectangle (trace)) << avant;
    }

    // At rest: a tick repaints nothing, silence flowing or the host stopped.
    for (int t = 0; t < 40; ++t)
    {
        // Forty ticks of flowing silence once everything is at rest: nothing is repainted.
        const auto repeintes = silence();
        ASSERT_TRUE (repeintes.isEmpty()) << t << ": " << repeintes.getBounds().toString();
    }
    for (int t = 0; t < 40; ++t)
    {
        // Forty ticks with no new audio, as when the host stops: nothing is repainted either.
        editeur->timerCallback();
        ASSERT_TRUE (editeur->zonesRepeintes().empty()) << t;
    }

    // What is shown still follows the settings at once, and rests again after.
    const struct { const char* quoi; const char* id; float valeur; juce::Component* montre; } cas[] = {
        { "gain", "gain3", 3.0f, editeur->ecran.get() },
        { "solo", "solo2", 1.0f, editeur->puces[1].get() },
        { "seuil", "seuil1", -30.0f, editeur->vumetre.get() },
        { "coupure", "coupe1", 200.0f, editeur->puces[1].get() },
    };
    // Each setting change makes the next tick repaint the component that shows it: gain on the
    // screen, solo and crossover on chip 1, threshold on the meter. The tick after that is empty
    // again.
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.quoi);
        poserParametre (c.id, c.valeur);
        EXPECT_TRUE (silence().intersectsRectangle (c.montre->getBounds()));
        EXPECT_TRUE (silence().isEmpty());
    }

    // Music returns: the very next tick shows it.
    const auto repeintes = jouer (3000.0, 0.5);
    // A single tick of a half-scale 3 kHz tone lifts the spectrum above −20 dB and repaints the
    // screen.
    EXPECT_GT (plusHaut(), -20.0f);
    EXPECT_TRUE (repeintes.intersectsRectangle (trace));
}

TEST_F (FenetreOuverte, SuitLeLienEtLeMessageDeLAuto)
{
    // Each tick copies the link state from processeur.membre.connecte into relie.
    processeur.membre.connecte.store (true);
    editeur->timerCallback();
    EXPECT_TRUE (editeur->relie);
    processeur.membre.connecte.store (false);
    editeur->timerCallback();
    EXPECT_FALSE (editeur->relie);

    // The Auto message is written under reglageAuto.verrou, the mutex kept with that message, and
    // each tick copies it into messageAuto, empty included.
    const auto poserMessage = [this] (const juce::String& m)
    {
        const std::lock_guard<std::mutex> verrou (processeur.reglageAuto.verrou);
        processeur.reglageAuto.message = m;
    };
    poserMessage ("grave tenu");
    editeur->timerCallback();
    EXPECT_EQ (editeur->messageAuto, "grave tenu");
    poserMessage ({});
    editeur->timerCallback();
    EXPECT_TRUE (editeur->messageAuto.isEmpty());
}

TEST_F (FenetreOuverte, PeintLaFacadeClaireEtSauveUnApercu)
{
    poserParametre ("seuil1", -18.5f);
    processeur.reductionAffichage[0].store (4.2f);
    processeur.niveauAffichage[0].store (0.3f);
    ecrireAnneau (0, 8192, 220.0, 48000.0);
    editeur->timerCallback();

    const auto image = editeur->createComponentSnapshot (editeur->getLocalBounds());
    // Left margin of the panel, beside the knobs: the panel's near-white gradient.
    const auto facade = image.getPixelAt (22, 450);
    // Every channel at (22, 450), left of the knobs, must be at least 0xf0.
    EXPECT_GE (facade.getRed(), 0xf0);
    EXPECT_GE (facade.getGreen(), 0xf0);
    EXPECT_GE (facade.getBlue(), 0xf0);

    // A preview to look at, beside the test program in the build tree.
    const auto png = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("apercu-editeur.png");
    png.deleteFile();
    juce::FileOutputStream sortie (png);
    if (sortie.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, sortie);
}

TEST_F (FenetreOuverte, LeMessageAutoSeLitEnAmbreSeulementApresUnEchec)
{
    // Pixels of the information line's left part close to a colour (text is antialiased).
    const auto compter = [this] (juce::Colour cible)
    {
        // Counts pixels within 24 of the target on each of red, green and blue, over the first 300
        // px of the information line.
        const auto image = editeur->createComponentSnapshot (editeur->getLocalBounds());
        int n = 0;
        for (int y = editeur->ligneInfo.getY(); y < editeur->ligneInfo.getBottom(); ++y)
            for (int x = editeur->ligneInfo.getX(); x < editeur->ligneInfo.getX() + 300; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (std::abs (c.getRed() - cible.getRed()) < 24 && std::abs (c.getGreen() - cible.getGreen()) < 24
                    && std::abs (c.getBlue() - cible.getBlue()) < 24)
                    ++n;
            }
        return n;
    };
    const auto ambre = SOMBRE.ambre;
    const auto accent = SOMBRE.accent;

    {
        const std::lock_guard<std::mutex> verrou (processeur.reglageAuto.verrou);
        processeur.reglageAuto.message = "le plugin n'est pas encore pret : relance la lecture";
    }
    editeur->timerCallback();

    // With a message set, the echec state draws it in amber and shows no accent. The repos state
    // shows no amber, only the accent of the AUTO tag.
    processeur.reglageAuto.etat.store (velquor::autoreglage::Auto::echec);
    EXPECT_GT (compter (ambre), 0);
    EXPECT_EQ (compter (accent), 0);

    processeur.reglageAuto.etat.store (velquor::autoreglage::Auto::repos);
    EXPECT_EQ (compter (ambre), 0);
    EXPECT_GT (compter (accent), 0);   // the "AUTO" tag
}

// The editor opens at 1040 by 712, and a default snapshot is 1040 px wide.
TEST (Editeur, SOuvreA1040Sur712)
{
    MultibandeProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editeur (p.createEditorIfNeeded());
    ASSERT_NE (editeur, nullptr);
    EXPECT_EQ (editeur->getWidth(), 1040);
    EXPECT_EQ (editeur->getHeight(), 712);
    const auto image = editeur->createComponentSnapshot (editeur->getLocalBounds());
    EXPECT_EQ (image.getWidth(), 1040);
    p.editorBeingDeleted (editeur.get());
}

TEST (Editeur, SesCalquesNeMontrentRienDePerime)
{
    // The frame and the display's decor are kept as images between paints: after
    // changes to everything they show, the window must look like one opened afresh.
    MultibandeProcessor p;
    // createEditorIfNeeded hands back a processor's existing editor, so the old editor is deleted
    // before the new one is opened.
    const auto ouvrir = [&p] { return std::unique_ptr<MultibandeEditor> (dynamic_cast<MultibandeEditor*> (p.createEditorIfNeeded())); };
    const auto images = [] (MultibandeEditor& e)
    {
        return std::make_pair (e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f),
                               e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f));
    };

    auto ancien = ouvrir();
    // Paints at 1x and 2x before and after changing a crossover, the phase, a threshold and the
    // output. This gives any kept layers the chance to go stale.
    images (*ancien);
    essais::regler (p, "coupe2", 2000.0f);
    essais::regler (p, "phase", 1.0f);
    essais::regler (p, "seuil2", -20.0f);
    essais::regler (p, "sortie", 3.0f);
    images (*ancien);
    ancien->puces[1]->auClic();   // then the band alone, after a paint of everything else
    // Selecting the band last means the final paint changes only the band after everything else
    // was painted.
    const auto avant = images (*ancien);
    p.editorBeingDeleted (ancien.get());
    ancien.reset();

    auto nouveau = ouvrir();
    nouveau->puces[1]->auClic();
    const auto apres = images (*nouveau);
    p.editorBeingDeleted (nouveau.get());

    // The old editor and a fresh one with band 1 chosen must match pixel for pixel at both scales.
    for (const auto& [a, b] : { std::make_pair (avant.first, apres.first), std::make_pair (avant.second, apres.second) })
    {
        const auto differents = essai::comparer (a, b);
        EXPECT_EQ (differents.nombre, 0) << "at " << a.getWidth() << " px wide, in " << differents.zone.toString();
    }
}

// Even after the previous editor selected band 3, each new editor starts on band 0 with its levels
// at −150. The light palette is still in force after the editors are deleted.
TEST (Editeur, UnNouvelEditeurRepartDeLaBandeZero)
{
    MultibandeProcessor p;
    for (int fois = 0; fois < 2; ++fois)
    {
        auto* e = dynamic_cast<MultibandeEditor*> (p.createEditorIfNeeded());
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->bandeChoisie, 0);
        EXPECT_EQ (e->affichage.niveau[3], -150.0f);
        e->puces[3]->auClic();
        p.editorBeingDeleted (e);
        delete e;
    }
    EXPECT_EQ (paletteActuelle, &CLAIR);
}
