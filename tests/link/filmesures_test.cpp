// The measurement thread: "mesures" every 0.3 s while signal flows, their figures,
// silence and host bypass, and the leader-listen status and its 120 s window.

#include "link/FilMesures.h"
#include "tests/link/ChefEssai.h"

#include <cmath>
#include <memory>
#include <thread>

namespace
{
using namespace essai;

constexpr int PERIODE_COURTE_MS = 30;

// Plays a 1 kHz sine of peak 0.5 (or silence) from a thread of its own, in real time.
class Lecture
{
public:
    Lecture (MultibandeProcessor& p, float amplitude, bool contourne)
        : fil ([this, &p, amplitude, contourne] {
              juce::AudioBuffer<float> tampon (2, 480);
              juce::MidiBuffer midi;
              long long t = 0;
              while (! fin)
              {
                  for (int i = 0; i < 480; ++i, ++t)
                      for (int c = 0; c < 2; ++c)
                          tampon.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) (t % 48) / 48.0));
                  if (contourne)
                      p.processBlockBypassed (tampon, midi);
                  else
                      p.processBlock (tampon, midi);
                  std::this_thread::sleep_for (std::chrono::milliseconds (10));
              }
          })
    {
    }

    ~Lecture()
    {
        fin = true;
        fil.join();
    }

private:
    std::atomic<bool> fin { false };
    std::thread fil;
};

struct Mesures : testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (chef.ecoutePrete());
        p = std::make_unique<MultibandeProcessor>();
        essai::attentesCourtes (p->membre);
        p->filMesures->periodeMs = PERIODE_COURTE_MS;
        p->prepareToPlay (48000.0, 480);
        for (int n = 1; n <= 4; ++n)
            p->parametres.getParameter ("seuil" + juce::String (n))->setValueNotifyingHost (0.3f); // -42 dB
        ASSERT_TRUE (chef.accepter (3000));
        ASSERT_TRUE (chef.attendreMessage ("bonjour", 2000).isObject());
    }

    void demander (int n)
    {
        chef.envoyer (R"({"type": "ecoute-chef", "n": )" + std::to_string (n) + "}");
    }

    Chef chef { portEssai() };
    std::unique_ptr<MultibandeProcessor> p;
};

TEST_F (Mesures, ToutesLes300msTantQueLeSignalPasse)
{
    p->filMesures->periodeMs = 300;
    std::vector<juce::var> recues;
    std::vector<double> instants;
    {
        Lecture lecture (*p, 0.5f, false);
        while (recues.size() < 5)
        {
            const auto m = chef.attendreMessage ("mesures", 2000);
            ASSERT_TRUE (m.isObject());
            recues.push_back (m);
            instants.push_back (maintenantMs());
        }
    }

    const double ecart = (instants.back() - instants.front()) / 4.0;
    EXPECT_GT (ecart, 200.0);
    EXPECT_LT (ecart, 450.0);

    for (const auto& m : recues)
    {
        EXPECT_EQ (cles (m), "type,entree,reduction,reductionCrete,bandes");
        EXPECT_NEAR ((double) m["entree"], -6.0206, 1e-3);
        ASSERT_EQ (m["bandes"].size(), 4);

        double plusForte = 0.0, plusHaute = 0.0;
        for (int k = 0; k < 4; ++k)
        {
            const auto b = m["bandes"][k];
            EXPECT_EQ (cles (b), "bande,reduction,reductionCrete,niveau");
            EXPECT_EQ (b["bande"].toString(), multibande::ids::NOMS_EN[k]);
            EXPECT_GE ((double) b["reduction"], 0.0);
            EXPECT_GE ((double) b["reductionCrete"], (double) b["reduction"] - 1e-3); // float maximum, double mean
            plusForte = std::max (plusForte, (double) b["reduction"]);
            plusHaute = std::max (plusHaute, (double) b["reductionCrete"]);
        }
        EXPECT_EQ ((double) m["reduction"], plusForte);
        EXPECT_EQ ((double) m["reductionCrete"], plusHaute);
    }

    // The 1 kHz tone sits in the Low Mid band, which compresses; the High band hardly carries it.
    const auto& bandes = recues.back()["bandes"];
    EXPECT_GT ((double) bandes[1]["reductionCrete"], 5.0);
    EXPECT_GT ((double) bandes[1]["niveau"], (double) bandes[3]["niveau"] + 20.0);
}

TEST_F (Mesures, RienEnSilenceNiEnContournement)
{
    {
        Lecture silence (*p, 0.0f, false);
        EXPECT_TRUE (chef.attendreMessage ("mesures", 15 * PERIODE_COURTE_MS).isVoid());
    }
    {
        Lecture contournee (*p, 0.5f, true); // the host bypass publishes no signal time
        EXPECT_TRUE (chef.attendreMessage ("mesures", 15 * PERIODE_COURTE_MS).isVoid());
    }
    EXPECT_EQ (p->dernierSignal.load(), 0.0);
}

TEST_F (Mesures, ChiffresDUnePeriode)
{
    const struct { float crete; double entree; } cas[] = {
        { 1.0f, 0.0 }, { 0.5f, (double) (20.0f * std::log10 (0.5f)) }, { 0.0f, -150.0 }, { 1.0e-9f, -150.0 },
    };
    const double sommes[4] = { 0.0, 2.5 * 480, 96.0, std::nan ("") };
    const float maxima[4] = { 0.0f, 6.5f, 1.25f, 0.5f };
    const float niveaux[4] = { 0.0f, 1.0f, 0.25f, 1.0e-9f };

    for (const auto& c : cas)
    {
        // Published while the thread is stopped, so that one period takes all of it.
        p->filMesures->stopThread (2000);
        p->dernierSignal = juce::Time::getMillisecondCounterHiRes();
        p->creteEntree = c.crete;
        for (int k = 0; k < 4; ++k)
        {
            p->sommeReduction[k] = sommes[k];
            p->reductionCrete[k] = maxima[k];
            p->niveauCrete[k] = niveaux[k];
        }
        p->echantillons = 480;
        p->filMesures->startThread();

        const auto m = chef.attendreMessage ("mesures", 2000);
        ASSERT_TRUE (m.isObject());
        // Single precision dB: the double of the float result, up to the 16 digits written.
        EXPECT_NEAR ((double) m["entree"], c.entree, 1e-9);
        EXPECT_EQ ((double) m["reduction"], 2.5);
        EXPECT_EQ ((double) m["reductionCrete"], 6.5);

        const auto b = m["bandes"];
        const double moyennes[3] = { 0.0, 2.5, 0.2 };
        const double niveauxDb[4] = { -150.0, 0.0, (double) (20.0f * std::log10 (0.25f)), -150.0 };
        for (int k = 0; k < 4; ++k)
        {
            if (k < 3)
            {
                EXPECT_EQ ((double) b[k]["reduction"], moyennes[k]) << k;
            }
            EXPECT_EQ ((double) b[k]["reductionCrete"], (double) maxima[k]) << k;
            EXPECT_NEAR ((double) b[k]["niveau"], niveauxDb[k], 1e-9) << k;
        }
        EXPECT_TRUE (b[3]["reduction"].isVoid()); // not a number: null, and no effect on the largest
    }

    // Taken by exchange: the next period starts from zero (and, with no samples, sends nothing).
    EXPECT_TRUE (chef.attendreMessage ("mesures", 7 * PERIODE_COURTE_MS).isVoid());
    EXPECT_EQ (p->creteEntree.load(), 0.0f);
    EXPECT_EQ (p->echantillons.load(), 0);
}

TEST_F (Mesures, StatutDeLEcouteDuChefPendant120s)
{
    demander (3);
    const auto statut = chef.attendreMessage ("ecoute-chef", 2000);
    EXPECT_EQ (cles (statut), "type,ecouteChef");
    EXPECT_EQ (statut["ecouteChef"]["n"], juce::var (3));
    const auto suivant = chef.attendreMessage ("ecoute-chef", 1000);
    EXPECT_TRUE (suivant.isObject()); // every period while nothing else is sent

    {
        Lecture lecture (*p, 0.5f, false);
        const auto m = chef.attendreMessage ("mesures", 2000);
        EXPECT_EQ (cles (m), "type,entree,reduction,reductionCrete,bandes,ecouteChef");
        EXPECT_EQ (m["ecouteChef"]["n"], juce::var (3));
    }

    // 121 s later, as the thread sees it: the leader hears no more of it.
    {
        const std::lock_guard<std::mutex> garde (p->ecouteChef.verrou);
        p->ecouteChef.instantDemande = juce::Time::getMillisecondCounterHiRes() - 121000.0;
    }
    // What went out before the change is skipped; nothing after it carries the status.
    pomper (2 * PERIODE_COURTE_MS);
    std::string charge;
    while (chef.lireTrame (charge, 0))
        ;
    while (chef.lireTrame (charge, 10 * PERIODE_COURTE_MS))
        EXPECT_EQ (charge.find ("ecouteChef"), std::string::npos) << charge;
}
} // namespace
