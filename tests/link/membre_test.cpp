// The link member against a leader of the test's own: port rule, hello, parameter
// polling, dispatch of the leader's messages, reconnection and hostile input.

#include "link/Membre.h"
#include "processor/PluginProcessor.h"
#include "tests/link/ChefEssai.h"

#include <atomic>
#include <cstdlib>
#include <regex>
#include <vector>

namespace essai
{
namespace
{
    int port = 0;

    bool libre (int p)
    {
        Chef essaiPort (p);
        return essaiPort.ecoutePrete();
    }

    // Picks P below the ephemeral range (no self-connection, no clash with outgoing
    // ports) and sets VELQUOR_PORT_ESSAI before any test can read it. The slot of six
    // ports follows the process id, so that test programs running side by side (one
    // process per test under CTest) do not meet on the same ports.
    class PortEssai : public testing::Environment
    {
    public:
        void SetUp() override
        {
            constexpr int CRENEAUX = 3600;
            const int depart = (int) (::getpid() % CRENEAUX);
            for (int essai = 0; essai < 200 && port == 0; ++essai)
            {
                const int p = 10000 + ((depart + essai * 7) % CRENEAUX) * 6;
                bool tous = true;
                for (int i = 0; i < 6 && tous; ++i)
                    tous = libre (p + i);
                if (tous)
                    port = p;
            }
            ASSERT_NE (port, 0);
            ::setenv ("VELQUOR_PORT_ESSAI", std::to_string (port).c_str(), 1);
        }
    };

    [[maybe_unused]] testing::Environment* const environnement = testing::AddGlobalTestEnvironment (new PortEssai);
} // namespace

int portEssai() { return port; }
} // namespace essai

namespace
{
using namespace essai;
using velquor::reseau::Membre;

TEST (PortDuLien, LeNombreEnTeteDeLaVariableAuMoins1025SinonLeDefaut)
{
    const struct { const char* texte; int port; } cas[] = {
        { nullptr, 47860 }, { "", 47860 }, { "50000", 50000 }, { "1024", 47860 }, { "abc", 47860 },
        { "1025", 1025 },   { " 2000x", 2000 }, { "+3000", 3000 }, { "-3000", 47860 }, { "99999999999999", 2147483647 },
    };
    for (const auto& c : cas)
        EXPECT_EQ (velquor::reseau::lirePort (c.texte), c.port) << (c.texte ? c.texte : "(absent)");
}

TEST (PortDuLien, LuUneFoisParProcessus)
{
    EXPECT_EQ (velquor::reseau::premierPort(), portEssai());
    const std::string avant = std::getenv ("VELQUOR_PORT_ESSAI");
    ::setenv ("VELQUOR_PORT_ESSAI", "50000", 1);
    EXPECT_EQ (velquor::reseau::premierPort(), portEssai());
    ::setenv ("VELQUOR_PORT_ESSAI", avant.c_str(), 1);
}

// A member whose four functions record what the leader's messages did.
struct MembreEspion
{
    struct Appel
    {
        std::string quoi, id;
        float valeur;
    };

    MembreEspion()
    {
        essai::attentesCourtes (membre);
        membre.logiciel = juce::String::fromUTF8 ("Hôte d'essai");
        membre.reglerBrut = [this] (const juce::String& i, float v) { appels.push_back ({ "brut", i.toStdString(), v }); };
        membre.reglerValeur = [this] (const juce::String& i, float v) { appels.push_back ({ "valeur", i.toStdString(), v }); };
        membre.autreMessage = [this] (const juce::var& m) { autres.push_back (m); };
    }

    Membre membre;
    std::vector<Appel> appels;
    std::vector<juce::var> autres;
};

// A connected member: the leader has read its hello.
struct Lien : public testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (chef.ecoutePrete());
        espion.membre.demarrer();
        ASSERT_TRUE (chef.accepter (3000));
        bonjour = chef.attendreMessage ("bonjour", 2000);
        ASSERT_TRUE (bonjour.isObject());
    }

    // Sends the frames, then a marker message, and pumps until the marker has arrived:
    // everything sent before it has been dispatched by then.
    void dispatcher (const std::vector<std::string>& charges)
    {
        for (const auto& c : charges)
            chef.envoyer (c);
        chef.envoyer (R"({"type": "repere"})");
        const auto avant = espion.autres.size();
        ASSERT_TRUE (attendre ([&] {
            for (auto i = avant; i < espion.autres.size(); ++i)
                if (espion.autres[i]["type"] == "repere")
                    return true;
            return false;
        }, 3000));
    }

    Chef chef { portEssai() };
    MembreEspion espion;
    juce::var bonjour;
};

TEST (Bonjour, UnChefSurPPlus3SeulementRecoitUnBonjourAHuitCles)
{
    Chef chef (portEssai() + 3);
    ASSERT_TRUE (chef.ecoutePrete());

    MembreEspion espion;
    espion.membre.piste = juce::String::fromUTF8 ("Basse éclatée");
    espion.membre.demarrer();
    ASSERT_TRUE (chef.accepter (3000));

    std::string charge;
    std::uint32_t magique = 0;
    ASSERT_TRUE (chef.lireTrame (charge, 2000, &magique));
    EXPECT_EQ (magique, MAGIQUE);

    const auto bonjour = juce::JSON::parse (juce::String::fromUTF8 (charge.data(), (int) charge.size()));
    EXPECT_EQ (cles (bonjour), "type,id,plugin,role,version,piste,logiciel,parametres");
    EXPECT_EQ (bonjour["type"].toString(), "bonjour");
    EXPECT_EQ (bonjour["plugin"].toString(), "Moxite");
    EXPECT_EQ (bonjour["role"].toString(), "plugin");
    EXPECT_EQ (bonjour["version"].toString(), "1.0.0");
    EXPECT_EQ (bonjour["piste"].toString(), juce::String::fromUTF8 ("Basse éclatée"));
    EXPECT_EQ (bonjour["logiciel"].toString(), juce::String::fromUTF8 ("Hôte d'essai"));
    EXPECT_TRUE (bonjour["parametres"].isArray());
    EXPECT_EQ (bonjour["parametres"].size(), 0);

    const auto id = bonjour["id"].toString().toStdString();
    EXPECT_TRUE (std::regex_match (id, std::regex ("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}"))) << id;
    EXPECT_EQ (id, espion.membre.id.toStdString());

    // One line, the framework's spacing, text beyond ASCII as raw UTF-8.
    EXPECT_EQ (charge.find ('\n'), std::string::npos);
    EXPECT_EQ (charge.rfind ("{\"type\": \"bonjour\", \"id\": \"", 0), 0u) << charge;
    EXPECT_NE (charge.find ("\"piste\": \"Basse \xc3\xa9" "clat\xc3\xa9" "e\""), std::string::npos) << charge;
    EXPECT_NE (charge.find ("\"parametres\": []}"), std::string::npos) << charge;
    EXPECT_EQ (charge.find ("\\u"), std::string::npos);
    EXPECT_TRUE (espion.membre.connecte.load());
}

TEST (Bonjour, LaListeNestRenvoyeeQueQuandSonTexteChange)
{
    Chef chef (portEssai());
    std::atomic<int> valeur { 1 };
    Membre membre;
    essai::attentesCourtes (membre);
    membre.listeParametres = [&valeur] {
        return juce::var (juce::Array<juce::var> { velquor::reseau::objet ({ { "id", "x" }, { "brut", valeur.load() } }) });
    };
    membre.demarrer();
    ASSERT_TRUE (chef.accepter (3000));

    const auto bonjour = chef.attendreMessage ("bonjour", 2000);
    EXPECT_EQ (bonjour["parametres"][0]["brut"], juce::var (1));

    std::string rien;
    EXPECT_FALSE (chef.lireTrame (rien, 200)) << rien; // unchanged: polled ten times, never re-sent

    valeur = 2;
    const double debut = maintenantMs();
    const auto parametres = chef.attendreMessage ("parametres", 2000);
    EXPECT_LT (maintenantMs() - debut, 1000.0);
    EXPECT_EQ (cles (parametres), "type,parametres");
    EXPECT_EQ (parametres["parametres"][0]["brut"], juce::var (2));

    EXPECT_FALSE (chef.lireTrame (rien, 200)) << rien;
}

TEST_F (Lien, ReglerVaAuBonSetterEtLeResteAuGestionnaire)
{
    dispatcher ({
        R"({"type": "regler", "parametre": "gain2", "brut": 30})",
        R"({"type": "regler", "parametre": "mix", "valeur": 0.25})",
        R"({"type": "regler", "parametre": "ratio1", "valeur": 0.5, "brut": 3.456})",
        R"({"type": "regler", "parametre": "seuil1"})",
        R"({"type": "regler", "parametre": "seuil2", "brut": null})",
        R"({"type": "regler", "parametre": "seuil3", "valeur": "0.75dB"})",
        R"({"type": "regler", "parametre": "Gain2", "brut": true})",
        R"({"type": "regler", "brut": -1e300})",
        R"({"type": "bienvenue", "chef": "Elvorane"})",
        R"({"type": "ecoute-chef", "n": 7})",
        R"({"type": "inconnu"})",
    });

    const struct { const char* quoi; const char* id; float valeur; } attendus[] = {
        { "brut", "gain2", 30.0f },    { "valeur", "mix", 0.25f },  { "brut", "ratio1", 3.456f },
        { "valeur", "seuil1", 0.0f },  { "brut", "seuil2", 0.0f },  { "valeur", "seuil3", 0.75f },
        { "brut", "Gain2", 1.0f },     { "brut", "", -std::numeric_limits<float>::infinity() },
    };
    ASSERT_EQ (espion.appels.size(), std::size (attendus));
    for (size_t i = 0; i < espion.appels.size(); ++i)
    {
        EXPECT_EQ (espion.appels[i].quoi, attendus[i].quoi) << i;
        EXPECT_EQ (espion.appels[i].id, attendus[i].id) << i;
        EXPECT_EQ (espion.appels[i].valeur, attendus[i].valeur) << i;
    }

    // "bienvenue" goes nowhere; the others reach the handler whole.
    ASSERT_EQ (espion.autres.size(), 3u);
    EXPECT_EQ (espion.autres[0]["type"].toString(), "ecoute-chef");
    EXPECT_EQ (espion.autres[0]["n"], juce::var (7));
    EXPECT_EQ (espion.autres[1]["type"].toString(), "inconnu");
}

TEST_F (Lien, UneEntreeHostileNeCassePasLeLien)
{
    const std::string imbrique (Membre::CHARGE_MAX, '[');
    const std::string limite = std::string (64, '[') + std::string (64, ']');
    // Exactly the largest payload a frame may carry.
    const std::string debutLong = R"({"type": "regler", "parametre": "long", "valeur": 0.5, "bourre": ")";
    const std::string long_ = debutLong + std::string (Membre::CHARGE_MAX - debutLong.size() - 2, 'a') + "\"}";

    chef.envoyerOctets (trame ("")); // length 0: no message at all
    dispatcher ({ "pas du json", "[1, 2]", "42", "{\"type\": \"regler\", \"parametre\": \"\xff\xfe\"}", imbrique, limite });
    ASSERT_EQ (espion.autres.size(), 7u);
    for (size_t i : { 0, 2, 3, 4 }) // not JSON, a bare number, not UTF-8, too deep
        EXPECT_TRUE (espion.autres[i].isVoid()) << i;
    EXPECT_EQ (espion.autres[1].size(), 2); // not an object, handed on all the same
    EXPECT_TRUE (espion.autres[5].isArray()); // as deep as allowed: parsed
    EXPECT_TRUE (espion.appels.empty());

    chef.envoyerVite (trame (long_));
    for (int i = 0; i < 3000; ++i)
        chef.envoyerVite (trame (R"({"type": "regler", "parametre": "flot", "valeur": )" + std::to_string (i) + "}"));
    dispatcher ({});

    ASSERT_EQ (espion.appels.size(), 3001u);
    EXPECT_EQ (espion.appels[0].id, "long");
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (espion.appels[(size_t) i + 1].valeur, (float) i);
    EXPECT_TRUE (espion.membre.connecte.load());

    // The member still sends on the same connection.
    espion.membre.envoyer (velquor::reseau::objet ({ { "type", "piste" }, { "piste", "encore" } }));
    EXPECT_EQ (chef.attendreMessage ("piste", 2000)["piste"].toString(), "encore");
}

TEST_F (Lien, UneTrameCourteAvantLaFermetureNApporteRienEtLeMembreRevient)
{
    // The header promises 4096 bytes; a whole "regler" follows, then the socket closes.
    const std::string regler = R"({"type": "regler", "parametre": "coupe", "valeur": 1})";
    std::string octets = trame (regler);
    octets[4] = 0;
    octets[5] = 0x10;
    chef.envoyerOctets (octets);
    chef.fermerClient();

    // The member leaves the connection as soon as its reader sees the close.
    ASSERT_TRUE (chef.accepter (4000));
    EXPECT_EQ (chef.attendreMessage ("bonjour", 2000)["id"], bonjour["id"]);
    dispatcher ({});
    EXPECT_TRUE (espion.appels.empty()); // the cut frame was not taken for a message
}

TEST_F (Lien, ApresLaFermetureDuChefLeMembreRevientAvecLeMemeId)
{
    chef.fermerClient();
    ::close (chef.ecoute);
    chef.ecoute = -1;
    ASSERT_TRUE (attendre ([this] { return ! espion.membre.connecte.load(); }, 3000));

    pomper (500); // the member now searches in vain
    Chef nouveau (portEssai());
    ASSERT_TRUE (nouveau.accepter (4000));
    const auto second = nouveau.attendreMessage ("bonjour", 2000);
    EXPECT_EQ (second["id"], bonjour["id"]);
    EXPECT_TRUE (attendre ([this] { return espion.membre.connecte.load(); }, 1000));
}

TEST_F (Lien, UnMauvaisNombreMagiqueFaitReprendreLaConnexion)
{
    chef.envoyer (R"({"type": "regler", "parametre": "perdu", "valeur": 1})", 0xdeadbeef);

    // The member's reader refuses the header and marks the connection cut; the link
    // thread, woken, drops it and greets the leader on a new one.
    const int ancien = chef.client;
    chef.client = -1;
    ASSERT_TRUE (chef.accepter (3000));
    EXPECT_EQ (chef.attendreMessage ("bonjour", 2000)["id"], bonjour["id"]);

    Chef ancienCote (0);
    ancienCote.client = ancien;
    EXPECT_TRUE (ancienCote.fermeParMembre (2000));

    dispatcher ({ R"({"type": "regler", "parametre": "retour", "valeur": 0.5})" });
    ASSERT_EQ (espion.appels.size(), 1u);
    EXPECT_EQ (espion.appels[0].id, "retour");
}

TEST (Destruction, PendantUneTentativeDeConnexionFinitDansLeDelai)
{
    // A listener whose accept queue is full drops new connection requests, so a connect
    // to it waits for its whole time-out.
    Chef plein (portEssai(), 0);
    ASSERT_TRUE (plein.ecoutePrete());
    std::vector<int> occupants;
    auto tenter = [] {
        const int s = ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons ((std::uint16_t) portEssai());
        a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        ::connect (s, (sockaddr*) &a, sizeof (a));
        return s;
    };
    for (int i = 0; i < 3; ++i)
        occupants.push_back (tenter());
    pomper (50);
    pollfd sonde { tenter(), POLLOUT, 0 };
    const bool bloque = ::poll (&sonde, 1, 300) == 0;
    occupants.push_back (sonde.fd);
    if (! bloque)
    {
        for (int s : occupants)
            ::close (s);
        GTEST_SKIP() << "this kernel answers a full accept queue at once";
    }

    auto processeur = std::make_unique<MultibandeProcessor>();
    pomper (100); // its link thread is inside the 250 ms attempt on P
    const double debut = maintenantMs();
    processeur.reset();
    EXPECT_LT (maintenantMs() - debut, 400.0);

    for (int s : occupants)
        ::close (s);
}
} // namespace
