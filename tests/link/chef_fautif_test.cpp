// The link against a leader that misbehaves: one that resets its socket, one that
// stops reading, one that announces a huge frame. None may kill, freeze or bloat the
// host, and the member always comes back with a fresh hello.

#include "link/FilMesures.h"
#include "tests/link/ChefEssai.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
using namespace essai;
using velquor::reseau::Membre;

void fixerPeriodes (MultibandeProcessor& p)
{
    essai::attentesCourtes (p.membre);
    p.filMesures->periodeMs = 30;
}

// Runs in a child process: a SIGPIPE shows there as the exit status. Exit codes above 0 name the step that failed.
[[noreturn]] void apresUneReinitialisation()
{
    Chef chef (portEssai());

    // A send on a connection the leader has reset, the reader not even running yet.
    {
        Membre membre;
        Membre::Connexion connexion (membre);
        if (! connexion.connecter ("127.0.0.1", portEssai(), 250) || ! chef.accepter (1000))
            std::_Exit (10);
        chef.reinitialiser();
        pomper (50);
        const char charge[] = "{}";
        for (int i = 0; i < 3; ++i)
            connexion.envoyerTrame (charge, 2);
        if (! connexion.coupee.load())
            std::_Exit (11);
    }

    // A whole processor: a wrong magic number, then a reset, while it sends meters and track names.
    MultibandeProcessor p;
    fixerPeriodes (p);
    p.prepareToPlay (48000.0, 480);
    if (! chef.accepter (3000) || ! chef.attendreMessage ("bonjour", 2000).isObject())
        std::_Exit (12);
    chef.envoyer (R"({"type": "regler", "parametre": "mix", "valeur": 0})", 0xdeadbeef);
    chef.reinitialiser();

    juce::AudioBuffer<float> bloc (2, 480);
    juce::MidiBuffer midi;
    for (int i = 0; i < 30; ++i)
    {
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < 480; ++j)
                bloc.setSample (c, j, 0.5f * (float) std::sin (0.1 * j));
        p.processBlock (bloc, midi);
        juce::AudioProcessor::TrackProperties proprietes;
        proprietes.name = "Piste " + juce::String (i);
        p.updateTrackProperties (proprietes);
        pomper (10);
    }

    if (! chef.accepter (3000) || chef.attendreMessage ("bonjour", 2000)["id"].toString() != p.membre.id)
        std::_Exit (13);
    std::_Exit (0);
}

TEST (ChefFautif, UneReinitialisationApresUnMauvaisNombreMagiqueNeTuePasLHote)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (apresUneReinitialisation(), testing::ExitedWithCode (0), "");
}

TEST (ChefFautif, UnChefQuiNeLitPlusNeBloqueNiLHoteNiLaDestruction)
{
    Chef chef (portEssai());
    ASSERT_TRUE (chef.ecoutePrete());
    const int petit = 4096; // accepted sockets inherit it: the leader's side fills at once
    ::setsockopt (chef.ecoute, SOL_SOCKET, SO_RCVBUF, &petit, sizeof (petit));

    auto p = std::make_unique<MultibandeProcessor>();
    fixerPeriodes (*p);
    p->prepareToPlay (48000.0, 480);
    ASSERT_TRUE (chef.accepter (3000));
    ASSERT_TRUE (chef.attendreMessage ("bonjour", 2000).isObject());

    // From here the leader reads nothing. The host plays, automates from a thread of its
    // own every 20 ms, and renames the track (a long name, so that sends pile up).
    std::atomic<bool> fin { false };
    std::atomic<double> pireAudio { 0.0 }, pireAutomation { 0.0 };
    auto plusLong = [] (std::atomic<double>& pire, double debut) {
        const double duree = maintenantMs() - debut;
        if (duree > pire.load())
            pire = duree;
    };
    auto charge = [&] (bool avecFils) {
        std::thread audio, automation;
        if (avecFils)
        {
            audio = std::thread ([&] {
                juce::AudioBuffer<float> bloc (2, 480);
                juce::MidiBuffer midi;
                for (long long t = 0; ! fin; t += 480)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int j = 0; j < 480; ++j)
                            bloc.setSample (c, j, 0.5f * (float) std::sin (0.13 * (double) (t + j)));
                    const double debut = maintenantMs();
                    p->processBlock (bloc, midi);
                    plusLong (pireAudio, debut);
                    std::this_thread::sleep_for (std::chrono::milliseconds (10));
                }
            });
            automation = std::thread ([&] {
                auto* gain = p->parametres.getParameter ("gain1");
                for (int i = 0; ! fin; ++i)
                {
                    const double debut = maintenantMs();
                    gain->setValueNotifyingHost ((float) (i % 50) / 50.0f);
                    plusLong (pireAutomation, debut);
                    std::this_thread::sleep_for (std::chrono::milliseconds (20));
                }
            });
        }
        return std::make_pair (std::move (audio), std::move (automation));
    };

    double pireNom = 0.0;
    auto renommer = [&] (int i) {
        juce::AudioProcessor::TrackProperties proprietes;
        proprietes.name = juce::String (i) + juce::String::repeatedString ("x", 16000);
        const double debut = maintenantMs();
        p->updateTrackProperties (proprietes);
        pireNom = std::max (pireNom, maintenantMs() - debut);
        pomper (20);
    };

    {
        auto fils = charge (true);
        // The member gives the stalled connection up and calls again.
        for (int i = 0; i < 150 && ! chef.appelEnAttente(); ++i)
            renommer (i);
        EXPECT_TRUE (chef.appelEnAttente());
        for (int i = 0; i < 5; ++i)
            renommer (1000 + i);
        fin = true;
        fils.first.join();
        fils.second.join();
    }
    EXPECT_LT (pireNom, 1000.0);
    EXPECT_LT (pireAudio.load(), 1000.0);
    EXPECT_LT (pireAutomation.load(), 1000.0);

    // The leader reads again: one of the queued calls carries the live connection.
    bool revenu = false;
    for (int i = 0; i < 20 && ! revenu; ++i)
    {
        if (! chef.accepter (3000) || chef.attendreMessage ("bonjour", 2000)["id"].toString() != p->membre.id)
            continue;
        revenu = attendre ([&] { return p->membre.connecte.load() && ! chef.appelEnAttente(); }, 300);
    }
    ASSERT_TRUE (revenu);
    juce::AudioProcessor::TrackProperties proprietes;
    proprietes.name = "Retour";
    p->updateTrackProperties (proprietes);
    // Names sent before the leader read again may come first.
    bool retour = false;
    for (auto m = chef.attendreMessage ("piste", 2000); m.isObject() && ! retour; m = chef.attendreMessage ("piste", 2000))
        retour = m["piste"].toString() == "Retour";
    EXPECT_TRUE (retour);

    // Stalled again, with sends under way: the processor still goes in bounded time.
    for (int i = 0; i < 5; ++i)
        renommer (2000 + i);
    const double debut = maintenantMs();
    p.reset();
    EXPECT_LT (maintenantMs() - debut, 6000.0);
}

TEST (ChefFautif, UneEnteteDeTropNAlloueRienEtLeMembreRevient)
{
    Chef chef (portEssai());
    ASSERT_TRUE (chef.ecoutePrete());
    Membre membre;
    essai::attentesCourtes (membre);
    membre.demarrer();
    ASSERT_TRUE (chef.accepter (3000));
    ASSERT_TRUE (chef.attendreMessage ("bonjour", 2000).isObject());

    const bool pointeNeuve = repartirPointe();
    const long long avant = pointeMemoire();

    // 512 MiB announced, 1000 bytes sent; then a length just past the largest payload.
    for (const std::uint32_t longueur : { 512u << 20, Membre::CHARGE_MAX + 1 })
    {
        std::string entete = trame ("");
        for (int i = 0; i < 4; ++i)
            entete[(size_t) (4 + i)] = (char) ((longueur >> (8 * i)) & 0xff);
        chef.envoyerVite (entete + std::string (1000, ' '));

        ASSERT_TRUE (chef.accepter (3000)) << longueur;
        EXPECT_EQ (chef.attendreMessage ("bonjour", 2000)["id"].toString(), membre.id) << longueur;
    }

    if (pointeNeuve && avant > 0)
    {
        EXPECT_LT (pointeMemoire() - avant, 64ll << 20);
    }
}
} // namespace
