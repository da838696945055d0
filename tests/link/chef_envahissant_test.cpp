// The link against a leader that floods its connections, one that keeps hanging up, and
// a host that lets the processor go from a thread of its own: the message thread keeps
// answering, memory stays flat, a port that hangs up is called at a measured pace, and
// nothing the leader sends reaches a member on its way out.

#include "processor/PluginProcessor.h"
#include "tests/link/Charges.h"
#include "tests/link/ChefEssai.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace essai;
using velquor::reseau::Membre;

/** Leader threads, each writing `morceau (0)`, `morceau (1)`... on its socket as fast as it takes
    them, and reading what the member sends until the end (a leader that stops reading is cut off).
    They stop writing between two pieces only, so that the framing stays whole for what follows. */
struct Crue
{
    void inonder (int fd, std::function<std::string (int)> morceau)
    {
        fils.emplace_back ([this, fd, morceau = std::move (morceau)] {
            const bool present = ecrire (fd, morceau);
            ++ecrits;
            while (present && ! termine.load() && lire (fd, 20))
                ;
        });
    }

    /** Pumps the message loop until every thread has written its last piece: the member reads
        only as fast as the message thread takes what it parsed. */
    void arreter()
    {
        fin = true;
        EXPECT_TRUE (attendre ([this] { return ecrits.load() == (int) fils.size(); }, 20000));
    }

    ~Crue()
    {
        fin = true;
        termine = true;
        for (auto& f : fils)
            f.join();
    }

private:
    /** False once the member has gone. */
    static bool lire (int fd, int ms)
    {
        char recus[4096];
        pollfd p { fd, POLLIN, 0 };
        return ::poll (&p, 1, ms) <= 0 || ::recv (fd, recus, sizeof (recus), MSG_DONTWAIT) != 0;
    }

    bool ecrire (int fd, const std::function<std::string (int)>& morceau)
    {
        for (int i = 0; ! fin.load(); ++i)
        {
            const auto octets = morceau (i);
            for (size_t fait = 0; fait < octets.size();)
            {
                if (! lire (fd, 0))
                    return false;
                pollfd p { fd, POLLOUT, 0 };
                if (::poll (&p, 1, 20) <= 0)
                    continue;
                const auto n = ::send (fd, octets.data() + fait, octets.size() - fait, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    fait += (size_t) n;
                else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    return false;
            }
        }
        return true;
    }

    std::vector<std::thread> fils;
    std::atomic<bool> fin { false }, termine { false };
    std::atomic<int> ecrits { 0 };
};

/** Over `ms` of pumping the message loop: the longest a callback posted to the message thread
    waited to run, and the longest the loop took to come back to its other sources. */
struct Reponses
{
    double rappel = 0.0, boucle = 0.0;
};

Reponses pireReponse (int ms)
{
    Reponses pire;
    for (const double fin = maintenantMs() + ms; maintenantMs() < fin;)
    {
        auto arrivee = std::make_shared<std::atomic<double>> (0.0);
        const double debut = maintenantMs();
        juce::MessageManager::callAsync ([arrivee] { *arrivee = maintenantMs(); });
        while (arrivee->load() == 0.0 && maintenantMs() < debut + 60000.0)
        {
            const double tour = maintenantMs();
            pomper (1);
            pire.boucle = std::max (pire.boucle, maintenantMs() - tour);
        }
        pire.rappel = std::max (pire.rappel, arrivee->load() - debut);
    }
    return pire;
}

std::string regler (const std::string& id, double brut)
{
    return trame (R"({"type": "regler", "parametre": ")" + id + R"(", "brut": )" + std::to_string (brut) + "}");
}

int descripteurs()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator ("/proc/self/fd"))
        ++n;
    return n;
}

struct DeuxRelies : testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (chef.ecoutePrete());
        for (auto& p : processeurs)
        {
            p = std::make_unique<MultibandeProcessor>();
            attentesCourtes (p->membre);
        }
        // Which connection is whose: the hello says.
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE (chef.accepter (3000));
            const auto id = chef.attendreMessage ("bonjour", 2000)["id"].toString();
            ASSERT_TRUE (id == processeurs[0]->membre.id || id == processeurs[1]->membre.id);
            clients[id == processeurs[0]->membre.id ? 0 : 1] = chef.client;
            chef.client = -1;
        }
    }

    void TearDown() override
    {
        for (int fd : clients)
            if (fd >= 0)
                ::close (fd);
    }

    float brut (int i, const char* id) const { return processeurs[i]->parametres.getRawParameterValue (id)->load(); }

    Chef chef { portEssai() };
    std::unique_ptr<MultibandeProcessor> processeurs[2];
    int clients[2] { -1, -1 };
};

TEST_F (DeuxRelies, UneCrueNeRetientNiLeFilDeMessagesNiLaMemoireNiLaDestruction)
{
    // The first connection takes the longest messages, the widest and keys never seen
    // before; the second as many short ones as its socket takes.
    const auto plusLong = trame (reglerLePlusLong());
    const auto plusLarge = trame (objetLarge (0, 0));
    auto gros = [&] (int i) {
        return plusLong + plusLarge + trame (objetLarge (i * velquor::reseau::MEMBRES_MAX, velquor::reseau::MEMBRES_MAX - 1));
    };
    std::string courts;
    for (int k = 0; k < 1000; ++k)
        courts += regler ("gain2", (k % 24) - 12.0) + trame (R"({"type": "ecoute-chef", "n": )" + std::to_string (k) + "}");

    [[maybe_unused]] const bool pointeNeuve = repartirPointe();
    [[maybe_unused]] const long long avant = pointeMemoire();

    Crue crue;
    crue.inonder (clients[0], gros);
    crue.inonder (clients[1], [&] (int) { return courts; });
    const auto pire = pireReponse (2000);

    // The host lets one instance go in the middle of the flood.
    double debut = maintenantMs();
    processeurs[0].reset();
    const double destruction = maintenantMs() - debut;
    crue.arreter();

    EXPECT_LT (pire.rappel, 100.0 * LENTEUR);
    EXPECT_LT (pire.boucle, 100.0 * LENTEUR);
    EXPECT_LT (destruction, 500.0 * LENTEUR);
   #ifndef __SANITIZE_ADDRESS__ // its quarantine keeps freed blocks resident
    if (pointeNeuve && avant > 0)
    {
        EXPECT_LT (pointeMemoire() - avant, 64ll << 20);
    }
   #endif

    // What the leader sends after its flood takes effect soon, behind what it had sent before.
    debut = maintenantMs();
    const std::string apres = regler ("sortie", 7.5);
    ASSERT_EQ (::send (clients[1], apres.data(), apres.size(), MSG_NOSIGNAL), (ssize_t) apres.size());
    EXPECT_TRUE (attendre ([this] { return brut (1, "sortie") == 7.5f; }, 60000));
    EXPECT_LT (maintenantMs() - debut, 1000.0 * LENTEUR);
    EXPECT_TRUE (processeurs[1]->membre.connecte.load());

    debut = maintenantMs();
    processeurs[1].reset();
    EXPECT_LT (maintenantMs() - debut, 500.0 * LENTEUR);
}

TEST_F (DeuxRelies, UnProcesseurLacheHorsDuFilDeMessagesNeRecoitPlusRien)
{
    // A VST3 host may drop the last reference to the processor from a thread of its own, while
    // the message thread relays what the leader sends: "regler" to the parameters, "ecoute-chef"
    // to the leader listen, which goes first. Fresh instances, each let go in the middle of it.
    std::string melange;
    for (int k = 0; k < 200; ++k)
        melange += regler ("mix", k % 101) + trame (R"({"type": "ecoute-chef", "n": )" + std::to_string (k) + "}");

    for (int cycle = 0; cycle < 12; ++cycle)
    {
        for (auto& p : processeurs)
            p->prepareToPlay (48000.0, 480); // so that a leader listen really listens

        {
            Crue crue;
            for (int fd : clients)
                crue.inonder (fd, [&] (int) { return melange; });
            pomper (20 + cycle * 7);

            std::atomic<int> partis { 0 };
            std::thread hote ([&] {
                for (auto& p : processeurs)
                {
                    p.reset();
                    ++partis;
                }
            });
            EXPECT_TRUE (attendre ([&] { return partis.load() == 2; }, 10000)); // the message thread goes on meanwhile
            hote.join();
        }

        TearDown();
        ASSERT_NO_FATAL_FAILURE (SetUp());
    }
}

TEST (Raccrochages, UnPortQuiRaccrocheNEstRappeleQuAuRythmeDesRecherches)
{
    // A leader that hangs up at once, or anything on our port that sends what is not our
    // framing: each call counts as a search that found no leader.
    enum class Facon { raccroche, reinitialise, octetsAuHasard };
    for (const auto facon : { Facon::raccroche, Facon::reinitialise, Facon::octetsAuHasard })
    {
        SCOPED_TRACE ((int) facon);
        Chef chef (portEssai());
        ASSERT_TRUE (chef.ecoutePrete());
        Membre membre;
        constexpr int pause = 200;
        membre.reglerAttentes (25, pause);
        membre.demarrer();
        ASSERT_TRUE (chef.accepter (3000));
        chef.fermerClient();
        const int avant = descripteurs();

        constexpr int duree = 1500;
        int appels = 0;
        juce::Random hasard (facon == Facon::octetsAuHasard ? 7 : 0);
        for (const double fin = maintenantMs() + duree; maintenantMs() < fin;)
        {
            if (! chef.accepter ((int) std::max (1.0, fin - maintenantMs())))
                continue;
            ++appels;
            if (facon == Facon::raccroche)
            {
                chef.fermerClient();
            }
            else if (facon == Facon::reinitialise)
            {
                chef.reinitialiser();
            }
            else
            {
                std::string bruit (256, '\0');
                for (auto& c : bruit)
                    c = (char) hasard.nextInt (256);
                bruit[0] = 'x'; // never our magic number
                ::send (chef.client, bruit.data(), bruit.size(), MSG_NOSIGNAL); // the member may have hung up already
            }
        }

        EXPECT_LE (appels, duree / pause + 2);
        EXPECT_LE (descripteurs(), avant + 2);

        // Once it behaves, it is joined within a pause.
        ASSERT_TRUE (chef.accepter (pause + 1000));
        EXPECT_EQ (chef.attendreMessage ("bonjour", 2000)["id"].toString(), membre.id);
        EXPECT_TRUE (attendre ([&] { return membre.connecte.load(); }, 1000));
    }
}
} // namespace
