// A whole processor on the link: its hello and parameter list, host changes and the
// leader's "regler" going both ways, the track name, and two instances side by side.

#include "processor/PluginProcessor.h"
#include "tests/link/ChefEssai.h"

#include <memory>

namespace
{
using namespace essai;

// The leader is a member declared before the processor, so it is listening before SetUp builds the
// processor, and it is destroyed after the processor. SetUp passes only once the processor's
// member has connected and its hello has been read, so every test starts with that hello already
// taken off the socket.
struct ProcesseurRelie : testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (chef.ecoutePrete());
        p = std::make_unique<MultibandeProcessor>();
        essai::attentesCourtes (p->membre);
        ASSERT_TRUE (chef.accepter (3000));
        bonjour = chef.attendreMessage ("bonjour", 2000);
        ASSERT_TRUE (bonjour.isObject());
    }

    // Linear search of a parameter list for the entry whose "id" matches. An absent id gives a
    // void var, so later lookups such as ["texte"] on it read as empty rather than failing.
    static juce::var entree (const juce::var& liste, const char* id)
    {
        for (int i = 0; i < liste.size(); ++i)
            if (liste[i]["id"].toString() == id)
                return liste[i];
        return {};
    }

    // Hands the processor a track name the way a host would, with every other track property left
    // at its default.
    void nommer (const char* nom)
    {
        juce::AudioProcessor::TrackProperties proprietes;
        proprietes.name = juce::String::fromUTF8 (nom);
        p->updateTrackProperties (proprietes);
    }

    Chef chef { portEssai() };
    std::unique_ptr<MultibandeProcessor> p;
    juce::var bonjour;
};

// The 200 ms silences before and after the change show that an unchanged list is not re-sent on
// its own, and that one host change yields exactly one "parametres" message.
TEST_F (ProcesseurRelie, BonjourPuisParametresAuPlus250msApresUnChangementDeLHote)
{
    EXPECT_EQ (bonjour["logiciel"].toString(), "Unknown");
    EXPECT_EQ (bonjour["id"].toString(), p->membre.id);
    EXPECT_EQ (bonjour["parametres"].size(), 35);
    EXPECT_EQ (entree (bonjour["parametres"], "gain3")["texte"].toString(), "0.0 dB");

    std::string rien;
    EXPECT_FALSE (chef.lireTrame (rien, 200)) << rien;

    auto* gain3 = p->parametres.getParameter ("gain3");
    const double debut = maintenantMs();
    // setValueNotifyingHost takes a normalised value, so the 1.5 dB target is converted first; the
    // list must then carry the raw 1.5 and the text "+1.5 dB".
    gain3->setValueNotifyingHost (gain3->convertTo0to1 (1.5f)); // as the host would
    const auto parametres = chef.attendreMessage ("parametres", 2000);
    EXPECT_LT (maintenantMs() - debut, 600.0);
    EXPECT_EQ (entree (parametres["parametres"], "gain3")["texte"].toString(), "+1.5 dB");
    EXPECT_EQ ((double) entree (parametres["parametres"], "gain3")["brut"], 1.5);

    EXPECT_FALSE (chef.lireTrame (rien, 200)) << rien;
}

TEST_F (ProcesseurRelie, UnReglerDuChefRevientDansLaListe)
{
    chef.envoyer (R"({"type": "bienvenue"})");
    // brut 30 lies above the range of gain2: the processor keeps 12.0, which is also the top of
    // the range, since the normalised value reads 1.0.
    chef.envoyer (R"({"type": "regler", "parametre": "gain2", "brut": 30})");
    const auto parametres = chef.attendreMessage ("parametres", 2000);
    const auto gain2 = entree (parametres["parametres"], "gain2");
    EXPECT_EQ ((double) gain2["brut"], 12.0);
    EXPECT_EQ ((double) gain2["valeur"], 1.0);
    EXPECT_EQ (gain2["texte"].toString(), "+12.0 dB");
    EXPECT_EQ (p->parametres.getRawParameterValue ("gain2")->load(), 12.0f);

    // A flood of a few thousand: every one is applied in turn, the last one stays.
    std::string flot;
    // Values cycle through (i % 101) / 100. The last one, i = 3000, gives 3000 % 101 = 71, so 0.71
    // normalised, which the test expects to read back as a mix of 71.
    for (int i = 0; i <= 3000; ++i)
        flot += trame (R"({"type": "regler", "parametre": "mix", "valeur": )" + std::to_string ((i % 101) / 100.0) + "}");
    flot += trame (R"({"type": "regler", "parametre": "sortie", "brut": 7.5})");
    chef.envoyerVite (flot);
    // "sortie" is sent after the whole flood, so once it reads 7.5 every "mix" before it has been
    // applied.
    ASSERT_TRUE (attendre ([this] { return p->parametres.getRawParameterValue ("sortie")->load() == 7.5f; }, 5000));
    EXPECT_EQ (p->parametres.getRawParameterValue ("mix")->load(), 71.0f);
    EXPECT_TRUE (p->membre.connecte.load());
}

TEST_F (ProcesseurRelie, LeNomDePisteNeSEnvoieQuAuChangementEtReste)
{
    std::string brut;
    // The repeated name is not sent again; the empty name that follows is a change and is sent.
    nommer ("Chœurs");
    nommer ("Chœurs");
    nommer ("");
    const auto premier = chef.attendreMessage ("piste", 2000, &brut);
    EXPECT_EQ (essai::cles (premier), "type,piste");
    EXPECT_EQ (brut, "{\"type\": \"piste\", \"piste\": \"Ch\xc5\x93urs\"}");
    EXPECT_EQ (chef.attendreMessage ("piste", 2000)["piste"].toString(), ""); // not "Chœurs" a second time

    nommer ("Voix");
    EXPECT_EQ (chef.attendreMessage ("piste", 2000)["piste"].toString(), "Voix");

    // The next hello carries the stored name.
    chef.fermerClient();
    // Closing the client makes the member reconnect, and its new hello must carry the last stored
    // name.
    ASSERT_TRUE (chef.accepter (4000));
    EXPECT_EQ (chef.attendreMessage ("bonjour", 2000)["piste"].toString(), "Voix");
}

TEST (ProcesseurSansChef, LeNomStockeHorsLigneArriveDansLeBonjour)
{
    MultibandeProcessor p;
    essai::attentesCourtes (p.membre);
    juce::AudioProcessor::TrackProperties proprietes;
    proprietes.name = "Batterie";
    p.updateTrackProperties (proprietes);
    // No leader listens yet, so the name can only reach a leader through the hello sent once one
    // appears.
    pomper (300); // the first search found no leader: the name was stored, not sent

    Chef chef (portEssai());
    ASSERT_TRUE (chef.accepter (4000));
    EXPECT_EQ (chef.attendreMessage ("bonjour", 2000)["piste"].toString(), "Batterie");
}

TEST (DeuxProcesseurs, DeuxConnexionsEtDeuxIdentifiants)
{
    Chef chef (portEssai());
    MultibandeProcessor a, b;
    ASSERT_TRUE (chef.accepter (3000));
    const auto bonjourA = chef.attendreMessage ("bonjour", 2000);
    // Setting client to -1 keeps the first connection open while accepter waits for the second
    // one.
    const int clientA = chef.client;
    chef.client = -1;
    ASSERT_TRUE (chef.accepter (3000));
    const auto bonjourB = chef.attendreMessage ("bonjour", 2000);
    ::close (clientA);

    EXPECT_NE (bonjourA["id"].toString(), bonjourB["id"].toString());
    // Which processor connects first is not fixed, so either pairing of hellos to members is
    // accepted.
    EXPECT_TRUE ((bonjourA["id"].toString() == a.membre.id && bonjourB["id"].toString() == b.membre.id)
                 || (bonjourA["id"].toString() == b.membre.id && bonjourB["id"].toString() == a.membre.id));
}
} // namespace
