/*
 * Runs the leader listen on its own `Auto` controller, whose `calculer` is replaced by `analyser`,
 * so that the controller's listen-and-compute cycle yields a measurement instead of settings.
 * `demande` stores each "ecoute-chef" request and its number `n` under `verrou` and restarts the
 * cycle through `relancer`, which waits on a 100 ms timer while the controller computes. On the
 * worker, `analyser` measures with the request noted when its listening began and keeps the result
 * only if `n` is unchanged. `etat` builds the leader's status from these fields and the
 * controller's state.
 */
#include "autosetting/EcouteChef.h"

#include "autosetting/ResultatAuto.h"
#include "link/Json.h"

namespace velquor::autoreglage
{
using reseau::objet;

EcouteChef::EcouteChef()
{
    reglageAuto.calculer = [this] (juce::AudioBuffer<float> const& enregistrement, double fs)
    { return analyser (enregistrement, fs); };
}

EcouteChef::~EcouteChef() { stopTimer(); }

void EcouteChef::demande (juce::var const& message, juce::AudioProcessorValueTreeState& arbre)
{
    // Made once, like the link's own keys: an identifier made from text takes the framework's pool lock.
    static const juce::Identifier TYPE ("type");
    if (message[TYPE].toString() != "ecoute-chef")
        return;

    {
        std::lock_guard<std::mutex> garde (verrou);
        // Clearing `resultat` and `nFini` makes `etat` report the new request's progress rather
        // than an earlier measurement. A request without "n" gets 0, for which `etat` gives void.
        consigne = message;
        n = (int) message.getProperty ("n", 0);
        resultat = juce::var();
        nFini = 0;
        instantDemande = juce::Time::getMillisecondCounterHiRes();
    }
    parametres = &arbre;
    relancer();
}

void EcouteChef::relancer()
{
    const int e = reglageAuto.etat.load();
    // While computing, a click would be ignored, so the request is queued and the timer retries
    // it.
    if (e == Auto::calcul)
    {
        enAttente = true;
        startTimer (100);
        return;
    }
    // Stop the listening or leave the applied state first, so that the next click listens anew.
    if (e == Auto::ecoute || e == Auto::applique)
        reglageAuto.cliquer (*parametres);
    {
        // The measurement belongs to the request that started its listening, whatever
        // arrives between the end of the recording and the worker's start.
        std::lock_guard<std::mutex> garde (verrou);
        nEcoute = n;
        consigneEcoute = consigne;
    }
    // Up to two clicks are made: one from listening or applied brings the controller back to idle,
    // and this one starts a new listening.
    reglageAuto.cliquer (*parametres);
}

void EcouteChef::timerCallback()
{
    if (! enAttente.load())
    {
        stopTimer();
        return;
    }
    if (reglageAuto.etat.load() == Auto::calcul)
        return;

    // Since `demande` overwrites `n` and `consigne`, a queued restart listens only for the newest
    // request.
    enAttente = false;
    stopTimer();
    if (parametres != nullptr)
        relancer();
}

Resultat EcouteChef::analyser (juce::AudioBuffer<float> const& enregistrement, double fs)
{
    juce::var demandee;
    int q = 0;
    {
        std::lock_guard<std::mutex> garde (verrou);
        demandee = consigneEcoute;
        q = nEcoute;
    }

    juce::var v;
    if (mesurer)
    {
        try
        {
            v = mesurer (enregistrement, fs, demandee);
        }
        catch (...)
        {
            v = juce::var();
        }
    }

    // `reglages` stays empty, so the controller applies nothing; its later undo click restores an
    // empty list.
    Resultat sortie;
    sortie.resume = juce::String::fromUTF8 ("Mesuré pour le mix auto d'Elvorane.");
    // An object with "erreur" makes the controller fail with that reason. A non-object, whether
    // from an exception or from no `mesurer` being installed, fails with a fixed text.
    if (v.isObject())
        sortie.erreur = v.getDynamicObject()->hasProperty ("erreur") ? v["erreur"].toString() : juce::String();
    else
        sortie.erreur = juce::String::fromUTF8 ("la mesure a échoué");

    {
        // A request that came meanwhile makes this measurement stale.
        std::lock_guard<std::mutex> garde (verrou);
        // When a request arrived after this listening began, `n` differs from `q` and the
        // measurement is dropped.
        if (n == q)
        {
            resultat = v;
            nFini = q;
        }
    }
    return sortie;
}

juce::var EcouteChef::etat() const
{
    juce::var fini;
    int numero = 0, numeroFini = 0;
    double instant = 0.0;
    {
        std::lock_guard<std::mutex> garde (verrou);
        fini = resultat;
        numero = n;
        numeroFini = nFini;
        instant = instantDemande;
    }
    if (numero == 0 || ! (instant > 0.0))
        return {};

    const bool attente = enAttente.load();
    const int e = reglageAuto.etat.load();

    // A measurement that is finished for the current number is reported as long as no restart is
    // queued.
    if (! attente && numeroFini == numero && fini.isObject())
    {
        if (fini.getDynamicObject()->hasProperty ("erreur"))
            return objet ({ { "n", numero }, { "fini", true }, { "erreur", fini["erreur"] } });
        return objet ({ { "n", numero }, { "fini", true }, { "resultat", fini } });
    }

    if (! attente && e == Auto::echec)
    {
        juce::String texte;
        {
            std::lock_guard<std::mutex> garde (reglageAuto.verrou);
            texte = reglageAuto.message;
        }
        // The bare reason: between the first "Auto : " and the last ".".
        juce::String raison;
        // Example: "Auto : la mesure a échoué." gives debut 0, apres 7 and the last '.' as its
        // end, so the reason is "la mesure a échoué". Without a '.' after apres, the text runs to
        // the end.
        const int debut = texte.indexOf ("Auto : ");
        if (debut >= 0)
        {
            const int apres = debut + 7;
            const int point = texte.lastIndexOfChar ('.');
            raison = point >= apres ? texte.substring (apres, point) : texte.substring (apres);
        }
        return objet ({ { "n", numero }, { "fini", true }, { "erreur", raison } });
    }

    // Otherwise the request is still in progress: the phase reads "calcul" while queued or
    // computing, and "ecoute" in any other state.
    const float progression = reglageAuto.avancement();
    return objet ({ { "n", numero },
                    { "fini", false },
                    { "phase", attente || e == Auto::calcul ? "calcul" : "ecoute" },
                    { "progression", progression } });
}

juce::var mesure (multibande::AnalyseAuto const& analyse)
{
    const Resultat r = multibande::resultatDe (analyse);
    if (r.erreur.isNotEmpty())
        return objet ({ { "erreur", r.erreur } });

    auto* reglages = new juce::DynamicObject();
    // Wrapping the new object in a var at once puts it under the var's reference count before any
    // property is set.
    juce::var tenue (reglages);
    for (auto const& [id, valeur] : r.reglages)
        reglages->setProperty (id, (double) valeur);

    juce::Array<juce::var> bandes;
    for (auto const& b : analyse.bandes)
        bandes.add (objet ({ { "active", b.active },
                             { "deborde", b.deborde },
                             { "cretes", b.cretes },
                             { "gain", b.gain },
                             { "seuil", b.seuil },
                             { "ratio", b.ratio } }));

    return objet ({ { "reglages", tenue },
                    { "resume", r.resume },
                    { "bandes", bandes },
                    { "creteEntree", analyse.creteEntree } });
}

std::function<juce::var (juce::AudioBuffer<float> const&, double, juce::var const&)>
    mesureProcesseur (std::vector<std::atomic<float>*> const& coupes)
{
    // The crossovers are read at each call, so the measurement uses their values at computing
    // time, not at request time.
    return [&coupes] (juce::AudioBuffer<float> const& enregistrement, double fs, juce::var const&)
    {
        const auto brutes = lireCoupes (coupes);
        return mesure (multibande::analyserAuto (enregistrement, fs, brutes.data()));
    };
}
} // namespace velquor::autoreglage
