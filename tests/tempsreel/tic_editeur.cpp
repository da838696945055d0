// The editor's 33 ms tick allocates nothing in the steady state: at rest, with music
// flowing (meters, spectrum analysis, repaints), and while the Auto listens, whether
// playback is stopped or its countdown runs. Only a tick whose Auto text changes may
// build that text.

#include "tempsreel/CompteurAllocations.h"

#include "editor/BoutonAuto.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
struct EditeurOuvert
{
    EditeurOuvert()
    {
        processeur.prepareToPlay (48000.0, 512);
        editeur.reset (dynamic_cast<MultibandeEditor*> (processeur.createEditorIfNeeded()));
    }

    ~EditeurOuvert() { processeur.editorBeingDeleted (editeur.get()); }

    /** A tick's 33 ms (1584 samples) of a chord, rounded up to whole blocks of 512: four
        blocks, 2048 samples, as the audio thread would play them between ticks. */
    void jouer()
    {
        for (int n = 0; n < 1584; n += 512)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const double t = (double) (position + i) / 48000.0;
                    tampon.setSample (ch, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                                                      + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 2500.0 * t)));
                }
            processeur.processBlock (tampon, midi);
            position += 512;
        }
    }

    /** Allocations made by `tics` ticks, leaving out those whose Auto text changed. */
    long long compter (int tics, bool musique)
    {
        long long allocations = 0;
        for (int i = 0; i < tics; ++i)
        {
            if (musique)
                jouer();
            const auto avant = editeur->boutonAuto->libelle;
            long long n = 0;
            {
                tempsreel::CompteurAllocations compteur;
                editeur->timerCallback();
                n = compteur.nombre();
            }
            if (editeur->boutonAuto->libelle == avant)
                allocations += n;
        }
        return allocations;
    }

    MultibandeProcessor processeur;
    std::unique_ptr<MultibandeEditor> editeur;
    juce::AudioBuffer<float> tampon { 2, 512 };
    juce::MidiBuffer midi;
    long long position = 0;
};
} // namespace

TEST (TicEditeur, NAlloueRienEnRegime)
{
    EditeurOuvert fenetre;
    fenetre.compter (5, true);   // the first analysis sizes its buffers

    EXPECT_EQ (fenetre.compter (40, false), 0) << "at rest";
    EXPECT_EQ (fenetre.compter (40, true), 0) << "music flowing";

    auto& controleur = fenetre.processeur.reglageAuto;
    controleur.cliquer (fenetre.processeur.parametres);
    ASSERT_EQ (controleur.etat.load(), (int) velquor::autoreglage::Auto::ecoute);
    EXPECT_EQ (fenetre.compter (40, false), 0) << "the Auto waits for playback";
    EXPECT_EQ (fenetre.compter (60, true), 0) << "the Auto counts down";
    EXPECT_GT (controleur.enregistres.load(), 0);
}
