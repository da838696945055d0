// The audio callbacks allocate nothing once prepared: normal and bypassed blocks of
// any length, mono and stereo, while the split mode switches back and forth, a
// crossover glides, delta, solo and the mix change, and both Auto recorders listen.

#include "tempsreel/CompteurAllocations.h"

#include "processor/PluginProcessor.h"
#include "Essais.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using essais::regler;
namespace ids = multibande::ids;

/** Runs `blocs` host blocks with changing settings; returns the allocations seen inside the callbacks. */
long long jouer (MultibandeProcessor& p, int canaux, int blocs)
{
    std::mt19937 alea (3);
    std::uniform_real_distribution<float> bruit (-0.3f, 0.3f);
    const int tailles[] = { 512, 480, 1, 2500, 64, 1024, 0, 4096 };
    juce::AudioBuffer<float> tampon (canaux, 4096);
    juce::MidiBuffer midi;
    long long allocations = 0;

    for (int i = 0; i < blocs; ++i)
    {
        // Settings move between blocks, as host automation or the editor would move them.
        if (i % 40 == 20)
            regler (p, ids::PHASE, (i / 40) % 2 == 0 ? 1.0f : 0.0f);
        if (i % 25 == 0)
            regler (p, ids::COUPES[1], (i / 25) % 2 == 0 ? 1600.0f : 800.0f);
        if (i % 30 == 0)
            regler (p, ids::DELTA, (i / 30) % 2 == 0 ? 1.0f : 0.0f);
        if (i % 35 == 0)
            regler (p, ids::parBande (ids::SOLO, 3), (i / 35) % 2 == 0 ? 1.0f : 0.0f);
        regler (p, ids::MIX, (float) (i % 101));
        if (i % 10 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1); // latency reports

        const int n = tailles[i % 8];
        tampon.setSize (canaux, n, false, false, true);
        for (int ch = 0; ch < canaux; ++ch)
            for (int k = 0; k < n; ++k)
                tampon.setSample (ch, k, bruit (alea));

        tempsreel::CompteurAllocations compteur;
        if (i % 9 == 4)
            p.processBlockBypassed (tampon, midi);
        else
            p.processBlock (tampon, midi);
        allocations += compteur.nombre();
    }
    return allocations;
}

/** Clicks (waiting out a running analysis, undoing an applied one) until the controller listens. */
void mettreEnEcoute (MultibandeProcessor& p, velquor::autoreglage::Auto& controleur)
{
    using Auto = velquor::autoreglage::Auto;
    for (int essai = 0; essai < 200 && controleur.etat.load() != Auto::ecoute; ++essai)
    {
        if (controleur.etat.load() == Auto::calcul)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        else
            controleur.cliquer (p.parametres);
    }
    ASSERT_EQ (controleur.etat.load(), (int) Auto::ecoute);
}

TEST (TempsReel, LeTraitementNAlloueRien)
{
    MultibandeProcessor p;
    for (int b = 1; b <= 4; ++b)
    {
        regler (p, ids::parBande (ids::SEUIL, b), -30.0f);
        regler (p, ids::parBande (ids::RATIO, b), 6.0f);
    }

    // The counter sees what this thread allocates.
    {
        tempsreel::CompteurAllocations controle;
        auto* volatile essai = new int (3); // volatile: the pair must not be elided
        delete essai;
        EXPECT_EQ (controle.nombre(), 1);
    }

    // Both recorders listen: the audio thread copies into their recordings as well.
    p.prepareToPlay (48000.0, 512);
    mettreEnEcoute (p, p.reglageAuto);
    mettreEnEcoute (p, p.ecouteChef.reglageAuto);
    EXPECT_EQ (jouer (p, 2, 400), 0);
    EXPECT_GT (p.reglageAuto.enregistres.load(), 0);

    // Mono, after a new preparation at another rate.
    auto disposition = p.getBusesLayout();
    disposition.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    disposition.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (p.setBusesLayout (disposition));
    p.prepareToPlay (96000.0, 512);
    mettreEnEcoute (p, p.reglageAuto);
    mettreEnEcoute (p, p.ecouteChef.reglageAuto);
    EXPECT_EQ (jouer (p, 1, 200), 0);
}
} // namespace
