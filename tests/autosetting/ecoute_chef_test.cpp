// The leader listen driven like the link drives it: requests on the message
// thread, the embedded controller's timer on the running loop, the status read
// as the measurement thread reads it (checked as the JSON text the leader gets).
#include "autosetting/EcouteChef.h"
#include "autosetting/EssaiAuto.h"
#include "autosetting/ResultatAuto.h"
#include "link/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using velquor::autoreglage::Auto;
using velquor::autoreglage::EcouteChef;
using velquor::reseau::objet;
using velquor::reseau::texteJson;
using namespace essai;

namespace
{
// Each test sends requests through `demande`, feeds the embedded controller and compares etat() as
// exact JSON text. A success carries the measurement's own object, and a failure carries the bare
// reason. The fixture replaces the clock and measurement and prepares at 1000 Hz stereo, so 6000
// samples fill the recording. A request arriving during calcul is kept waiting, and the
// measurement then running is discarded. MESURE is the controller message expected after any
// successful measurement.
const juce::String MESURE = utf8 ("Mesuré pour le mix auto d'Elvorane.");

// Builds the leader request; `n` is the number echoed in the status.
juce::var requete (juce::var n) { return objet ({ { "type", "ecoute-chef" }, { "n", n } }); }

class EcouteDuChef : public testing::Test
{
protected:
    void SetUp() override
    {
        chef.reglageAuto.horloge = [this] { return maintenant; };
        installerMesure();
        chef.reglageAuto.preparer (1000.0, 2);
    }

    /** A measurement that keeps what it was given and answers `reponse`. */
    void installerMesure()
    {
        // Receives the request too, so tests can check which request's audio was measured.
        chef.mesurer = [this] (juce::AudioBuffer<float> const& b, double fs, juce::var const& demande)
        {
            ++appels;
            longueurVue = b.getNumSamples();
            fsVu = fs;
            demandeVue = demande;
            return reponse;
        };
    }

    // Exact text, so key order and number formatting are part of what is checked.
    juce::String statut() const { return texteJson (chef.etat()); }
    int etatAuto() const { return chef.reglageAuto.etat.load(); }

    Processeur proc;
    EcouteChef chef;
    double maintenant = 1000.0;
    juce::var reponse = objet ({ { "mesure", 1.5 } });
    std::atomic<int> appels { 0 };
    int longueurVue = 0;
    double fsVu = 0.0;
    juce::var demandeVue;
};

TEST_F (EcouteDuChef, SansDemandeNumeroteeLeStatutEstVide)
{
    EXPECT_TRUE (chef.etat().isVoid());

    // A request of another type and a bare string are both ignored: no listening, and `parametres`
    // stays null.
    chef.demande (objet ({ { "type", "regler" }, { "n", 4 } }), proc.arbre);
    chef.demande (juce::var ("ecoute-chef"), proc.arbre);
    EXPECT_EQ (etatAuto(), Auto::repos);
    EXPECT_EQ (chef.parametres, nullptr);
    EXPECT_TRUE (chef.etat().isVoid());

    // Without a number, or with 0, the listen starts but no status is given.
    for (auto const& m : { objet ({ { "type", "ecoute-chef" } }), requete (0) })
    {
        chef.demande (m, proc.arbre);
        EXPECT_EQ (etatAuto(), Auto::ecoute);
        EXPECT_GT (chef.instantDemande, 0.0);
        EXPECT_TRUE (chef.etat().isVoid());
    }
}

TEST_F (EcouteDuChef, UneMesureMeneDeLEcouteAuResultatSansToucherAuxParametres)
{
    chef.demande (requete (5), proc.arbre);
    EXPECT_EQ (chef.parametres, &proc.arbre);
    EXPECT_EQ (statut(), "{\"n\": 5, \"fini\": false, \"phase\": \"ecoute\", \"progression\": 0.0}");
    nourrir (chef.reglageAuto, 3000);
    // Progression is recorded over capacity: 3000 / 6000 = 0.5.
    EXPECT_EQ (statut(), "{\"n\": 5, \"fini\": false, \"phase\": \"ecoute\", \"progression\": 0.5}");

    nourrir (chef.reglageAuto, 3000);
    ASSERT_TRUE (attendre ([&] { return etatAuto() == Auto::applique; }));
    // Once done, phase and progression give way to fini true with the measurement's object as
    // resultat.
    EXPECT_EQ (statut(), "{\"n\": 5, \"fini\": true, \"resultat\": {\"mesure\": 1.5}}");
    EXPECT_EQ (message (chef.reglageAuto), MESURE);
    EXPECT_EQ (longueurVue, 6000);
    EXPECT_EQ (fsVu, 1000.0);
    EXPECT_EQ (texteJson (demandeVue), texteJson (requete (5)));
    // The journal stays empty: the leader path measures but never sets a parameter.
    EXPECT_TRUE (proc.journal.isEmpty());

    // A new request after a finished one listens anew, still without touching a parameter.
    chef.demande (requete (6), proc.arbre);
    EXPECT_EQ (etatAuto(), Auto::ecoute);
    EXPECT_EQ (chef.reglageAuto.enregistres.load(), 0);
    EXPECT_EQ (statut(), "{\"n\": 6, \"fini\": false, \"phase\": \"ecoute\", \"progression\": 0.0}");
    EXPECT_TRUE (proc.journal.isEmpty());
}

TEST_F (EcouteDuChef, UneDemandePendantLEcouteRecommenceDuDebut)
{
    chef.demande (requete (1), proc.arbre);
    nourrir (chef.reglageAuto, 500);
    maintenant = 2000.0;
    // A request during listening restarts it: the count returns to 0, the start becomes 2000.0,
    // and `n` takes the new number.
    chef.demande (requete (2), proc.arbre);

    EXPECT_EQ (etatAuto(), Auto::ecoute);
    EXPECT_EQ (chef.reglageAuto.enregistres.load(), 0);
    EXPECT_EQ (chef.reglageAuto.instantDebut, 2000.0);
    EXPECT_EQ (chef.n, 2);
}

TEST_F (EcouteDuChef, LesEchecsDonnentLaRaisonNue)
{
    struct Cas { char const* nom; std::function<void()> preparer; juce::String erreur; };
    // Four measurement failures: an erreur field, a throw, a non-object answer, and no measurement
    // set. The last three share one reason.
    const Cas table[] {
        { "erreur de l'analyse", [this] { reponse = objet ({ { "erreur", "trop court" } }); }, "trop court" },
        { "mesure qui lève", [this] { chef.mesurer = [] (auto const&, double, auto const&) -> juce::var { throw std::bad_alloc(); }; },
          utf8 ("la mesure a échoué") },
        { "mesure qui n'est pas un objet", [this] { reponse = juce::var (3); }, utf8 ("la mesure a échoué") },
        { "pas de mesure", [this] { chef.mesurer = nullptr; }, utf8 ("la mesure a échoué") },
    };
    int numero = 10;
    for (auto const& cas : table)
    {
        SCOPED_TRACE (cas.nom);
        installerMesure();
        cas.preparer();
        chef.demande (requete (++numero), proc.arbre);
        nourrir (chef.reglageAuto, 6000);
        ASSERT_TRUE (attendre ([&] { return etatAuto() == Auto::echec; }));
        // The controller message wraps the reason as "Auto : reason."; the status carries it bare.
        EXPECT_EQ (message (chef.reglageAuto), "Auto : " + cas.erreur + ".");
        EXPECT_EQ (statut(), "{\"n\": " + juce::String (numero) + ", \"fini\": true, \"erreur\": \"" + cas.erreur + "\"}");
    }

    // Listening failures: nothing heard within 25 s, then the recorder not sized.
    chef.demande (requete (++numero), proc.arbre);
    maintenant += 25000.0;
    ASSERT_TRUE (attendre ([&] { return etatAuto() == Auto::echec; }));
    EXPECT_EQ (statut(), "{\"n\": " + juce::String (numero)
                             + utf8 (", \"fini\": true, \"erreur\": \"je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto\"}"));

    // `autre` was never prepared, so its request fails with the not-ready reason.
    EcouteChef autre;
    autre.demande (requete (3), proc.arbre);
    EXPECT_EQ (texteJson (autre.etat()),
               utf8 ("{\"n\": 3, \"fini\": true, \"erreur\": \"le plugin n'est pas encore prêt : relance la lecture\"}"));
}

TEST_F (EcouteDuChef, SeulLaDerniereDemandePendantLeCalculCompte)
{
    std::atomic<bool> entre { false }, libere { false };
    chef.mesurer = [&] (juce::AudioBuffer<float> const&, double, juce::var const& demande)
    {
        entre = true;
        for (int i = 0; i < 1000 && ! libere.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return objet ({ { "pour", demande["n"] } });
    };
    chef.demande (requete (1), proc.arbre);
    nourrir (chef.reglageAuto, 6000);
    ASSERT_TRUE (attendre ([&] { return entre.load(); }));

    // Both requests arrive during calcul: enAttente is set, `n` becomes 3, and progression reads
    // 1.0.
    chef.demande (requete (2), proc.arbre);
    chef.demande (requete (3), proc.arbre);
    EXPECT_TRUE (chef.enAttente.load());
    EXPECT_EQ (etatAuto(), Auto::calcul);
    EXPECT_EQ (statut(), "{\"n\": 3, \"fini\": false, \"phase\": \"calcul\", \"progression\": 1.0}");

    // The running measurement ends stale; the next tick starts the new listen.
    entre = false;
    libere = true;
    // The measurement for request 1 is discarded: no resultat, nFini still 0, and the controller
    // listens again for request 3.
    ASSERT_TRUE (attendre ([&] { return etatAuto() == Auto::ecoute; }));
    EXPECT_FALSE (chef.enAttente.load());
    EXPECT_TRUE (chef.resultat.isVoid());
    EXPECT_EQ (chef.nFini, 0);
    EXPECT_EQ (statut(), "{\"n\": 3, \"fini\": false, \"phase\": \"ecoute\", \"progression\": 0.0}");

    nourrir (chef.reglageAuto, 6000);
    ASSERT_TRUE (attendre ([&] { return etatAuto() == Auto::applique; }));
    EXPECT_EQ (statut(), "{\"n\": 3, \"fini\": true, \"resultat\": {\"pour\": 3}}");
}

TEST_F (EcouteDuChef, UneDemandeVenueAvantLeDepartDuCalculNePrendPasLaMesureDAvant)
{
    // The worker starts late, as a busy system may start it: request 8 comes in between.
    std::atomic<bool> libere { false };
    // The worker waits for `libere` before running its job, so etat is already calcul when request
    // 8 arrives and no measurement has begun.
    chef.reglageAuto.demarrerFil = [&libere] (std::function<void()> travail)
    {
        return std::thread ([&libere, travail]
        {
            while (! libere.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            travail();
        });
    };
    chef.demande (requete (7), proc.arbre);
    nourrir (chef.reglageAuto, 6000);
    ASSERT_TRUE (attendre ([&] { return etatAuto() == Auto::calcul; }));
    chef.demande (requete (8), proc.arbre);
    libere = true;

    // What was measured is request 7's audio: stale, so request 8 starts listening afresh.
    ASSERT_TRUE (attendre ([&] { return etatAuto() == Auto::ecoute; }));
    // Exactly one measurement ran, on request 7's audio, and it is not reported for request 8.
    EXPECT_EQ (appels.load(), 1);
    EXPECT_EQ (demandeVue["n"], juce::var (7));
    EXPECT_EQ (statut(), "{\"n\": 8, \"fini\": false, \"phase\": \"ecoute\", \"progression\": 0.0}");
}

TEST_F (EcouteDuChef, LeStatutSeLitPendantQueLHotePrepare)
{
    // Shows its fault under ThreadSanitizer: the recording's length is read while a prepare resizes it.
    chef.demande (requete (4), proc.arbre);
    std::atomic<bool> fin { false };
    // Reads etat in a loop on another thread while the main thread alternates preparer between
    // 2000 and 1000 Hz 200 times; each call changes the rate.
    std::thread mesures ([&]
    {
        while (! fin.load())
            EXPECT_TRUE (chef.etat().isObject());
    });
    for (int i = 0; i < 200; ++i)
        chef.reglageAuto.preparer (i % 2 == 0 ? 2000.0 : 1000.0, 2);
    fin = true;
    mesures.join();
}

TEST (EcouteChefMesure, LObjetDeMesureReprendLeResultatEtLesBandes)
{
    multibande::AnalyseAuto a;
    a.creteEntree = -6.25;
    for (int b = 0; b < 4; ++b)
    {
        auto& bande = a.bandes[b];
        bande.active = b != 3;
        bande.deborde = b == 1;
        // A non-round value, so the check shows the full double is carried into the band object.
        bande.cretes = 1.0 / 3.0 + b;
        bande.gain = 1.5;
        bande.seuil = -20.0 - b;
        bande.ratio = 2.5;
    }
    const auto r = multibande::resultatDe (a);
    ASSERT_TRUE (r.erreur.isEmpty());

    const juce::var v = velquor::autoreglage::mesure (a);
    auto const& cles = v.getDynamicObject()->getProperties();
    ASSERT_EQ (cles.size(), 4);
    EXPECT_EQ (cles.getName (0).toString(), "reglages");
    EXPECT_EQ (cles.getName (1).toString(), "resume");
    EXPECT_EQ (cles.getName (2).toString(), "bandes");
    EXPECT_EQ (cles.getName (3).toString(), "creteEntree");

    auto const& reglages = v["reglages"].getDynamicObject()->getProperties();
    ASSERT_EQ (reglages.size(), (int) r.reglages.size());
    // 31 settings, with names and values in the same order as resultatDe gives them.
    EXPECT_EQ (reglages.size(), 31);
    for (int i = 0; i < reglages.size(); ++i)
    {
        EXPECT_EQ (reglages.getName (i).toString(), r.reglages[(size_t) i].first);
        EXPECT_EQ ((double) reglages.getValueAt (i), (double) r.reglages[(size_t) i].second);
    }
    EXPECT_EQ (v["resume"].toString(), r.resume);
    EXPECT_EQ ((double) v["creteEntree"], -6.25);

    ASSERT_EQ (v["bandes"].size(), 4);
    EXPECT_EQ (texteJson (v["bandes"][1]),
               texteJson (objet ({ { "active", true }, { "deborde", true }, { "cretes", 1.0 / 3.0 + 1 },
                                   { "gain", 1.5 }, { "seuil", -21.0 }, { "ratio", 2.5 } })));
    EXPECT_FALSE ((bool) v["bandes"][3]["active"]);

    // Nothing usable: only the reason.
    const juce::var echec = velquor::autoreglage::mesure (multibande::AnalyseAuto {});
    EXPECT_EQ (texteJson (echec), texteJson (objet ({ { "erreur", multibande::resultatDe ({}).erreur } })));
}

TEST (EcouteChefMesure, LaMesureDuProcesseurAnalyseAvecSesCoupes)
{
    std::atomic<float> c1 { 120.0f }, c2 { 800.0f }, c3 { 5000.0f };
    const std::vector<std::atomic<float>*> coupes { &c1, &c2, &c3 };
    // Reads the crossover values through these pointers; its result must equal mesure of
    // analyserAuto called with the same cuts as doubles.
    const auto mesurer = velquor::autoreglage::mesureProcesseur (coupes);

    const double fs = 48000.0;
    auto enregistrement = rafales (fs, 3.0);

    const double brutes[3] = { 120.0, 800.0, 5000.0 };
    const auto attendu = velquor::autoreglage::mesure (multibande::analyserAuto (enregistrement, fs, brutes));
    EXPECT_EQ (texteJson (mesurer (enregistrement, fs, {})), texteJson (attendu));
    EXPECT_TRUE (attendu.hasProperty ("reglages"));

    // A silent recording yields an object with an erreur.
    enregistrement.clear();
    EXPECT_TRUE (mesurer (enregistrement, fs, {}).hasProperty ("erreur"));
}
} // namespace

namespace
{
TEST (EcouteChefProcesseur, UneDemandeDuChefParLeLienMesureSansRienRegler)
{
    MultibandeProcessor p;
    p.prepareToPlay (48000.0, 512);
    const auto avant = valeurs (p);

    // Delivered as the link delivers it, this starts the leader controller listening, not the main
    // one.
    p.membre.autreMessage (requete (7));
    EXPECT_EQ (p.ecouteChef.reglageAuto.etat.load(), Auto::ecoute);
    jouer (p, rafales (48000.0, 6.0));
    // Waits up to 20000 for the status to report fini.
    ASSERT_TRUE (attendre ([&] { return (bool) p.ecouteChef.etat()["fini"]; }, 20000));

    const auto etat = p.ecouteChef.etat();
    EXPECT_EQ ((int) etat["n"], 7);
    ASSERT_TRUE (etat.hasProperty ("resultat")) << texteJson (etat);
    EXPECT_EQ (etat["resultat"]["reglages"].getDynamicObject()->getProperties().size(), 31);
    EXPECT_EQ (etat["resultat"]["bandes"].size(), 4);
    // Waits for applique separately before reading the controller message.
    ASSERT_TRUE (attendre ([&] { return p.ecouteChef.reglageAuto.etat.load() == Auto::applique; }));
    EXPECT_EQ (message (p.ecouteChef.reglageAuto), MESURE);
    // Parameters are unchanged, and the main controller stays in repos.
    EXPECT_EQ (valeurs (p), avant);
    EXPECT_EQ (p.reglageAuto.etat.load(), Auto::repos);
}
} // namespace
