#include "link/Membre.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace velquor::reseau
{
namespace
{
    constexpr int PORT_DEFAUT = 47860;
    constexpr int NOMBRE_PORTS = 6;
    constexpr int DELAI_CONNEXION_MS = 250;

    juce::var listeVide() { return juce::var (juce::Array<juce::var>()); }
} // namespace

int lirePort (const char* texte) noexcept
{
    // atoi's reading, saturated instead of undefined on overflow.
    long long n = 0;
    bool negatif = false;

    if (texte != nullptr)
    {
        while (*texte == ' ' || (*texte >= '\t' && *texte <= '\r'))
            ++texte;
        if (*texte == '+' || *texte == '-')
            negatif = *texte++ == '-';
        for (; *texte >= '0' && *texte <= '9'; ++texte)
            n = std::min<long long> (n * 10 + (*texte - '0'), INT_MAX);
    }

    return ! negatif && n >= 1025 ? static_cast<int> (n) : PORT_DEFAUT;
}

int premierPort()
{
    static const int port = lirePort (std::getenv ("VELQUOR_PORT_ESSAI"));
    return port;
}

//==============================================================================
Membre::Membre()
    : juce::Thread ("Reseau Velquor"),
      id (juce::Uuid().toString())
{
}

Membre::~Membre()
{
    stopThread (3000); // asks the thread to exit and wakes its wait
    std::unique_ptr<Connexion> derniere;
    {
        const std::lock_guard<std::mutex> garde (verrou);
        derniere = std::move (connexion);
    }
    // Closed outside the lock: stopping its reader may take a moment.
}

void Membre::demarrer()
{
    startThread (juce::Thread::Priority::low);
}

void Membre::reglerAttentes (int sondageMs, int rechercheMs)
{
    periodeSondageMs = sondageMs;
    pauseRechercheMs = rechercheMs;
    notify();
}

void Membre::fermerRelais()
{
    const std::lock_guard<std::mutex> garde (verrouRelais);
    relaisOuvert = false;
}

void Membre::envoyer (const juce::var& message)
{
    const std::lock_guard<std::mutex> garde (verrou);
    if (connexion != nullptr && connecte.load() && ! connexion->coupee.load())
        ecrireTrame (message);
}

void Membre::ecrireTrame (const juce::var& message)
{
    // A failed send cuts the connection: later sends are dropped at once, and the
    // link thread, woken, leaves it and searches again.
    const auto texte = texteJson (message);
    connexion->envoyerTrame (texte.toRawUTF8(), texte.getNumBytesAsUTF8());
}

void Membre::constaterCoupure()
{
    {
        const std::lock_guard<std::mutex> garde (verrou);
        if (connexion == nullptr || ! connexion->coupee.load())
            return;
        connecte = false;
    }

    // The search starts on the next pass. A connection that did not last as long as the search
    // pause counts as a search that found no leader: whatever accepts and drops at once on a
    // port of ours is called no more often than a port that does not answer.
    instantPause = juce::Time::getMillisecondCounterHiRes();
    pauseLongue = instantPause - instantConnexion < pauseRechercheMs.load();
}

void Membre::run()
{
    while (! threadShouldExit())
    {
        // The reader only marks its connection cut (a closed socket, or a header that
        // breaks the framing, such as a foreign magic number); the member leaves it here.
        if (connecte.load())
            constaterCoupure();

        if (connecte.load())
        {
            sonderParametres();
            wait (periodeSondageMs.load());
            continue;
        }

        // Woken early (a loss, new periods), the search still keeps its pause.
        const int pause = pauseLongue ? pauseRechercheMs.load() : periodeSondageMs.load();
        const double reste = instantPause + pause - juce::Time::getMillisecondCounterHiRes();
        if (reste > 0.0)
        {
            wait ((int) std::ceil (reste));
            continue;
        }

        chercher();
        if (connecte.load())
        {
            wait (periodeSondageMs.load());
        }
        else
        {
            instantPause = juce::Time::getMillisecondCounterHiRes();
            pauseLongue = true;
        }
    }
}

void Membre::sonderParametres()
{
    if (! listeParametres)
        return;

    const auto liste = listeParametres();
    const auto texte = texteJson (liste);
    if (texte == derniersParametres)
        return;

    derniersParametres = texte;
    envoyer (objet ({ { "type", "parametres" }, { "parametres", liste } }));
}

void Membre::chercher()
{
    const int premier = premierPort();

    for (int i = 0; i < NOMBRE_PORTS && ! threadShouldExit(); ++i)
    {
        const long long port = (long long) premier + i;
        if (port > 65535)
            break;

        auto neuve = std::make_unique<Connexion> (*this);
        if (! neuve->connecter ("127.0.0.1", static_cast<int> (port), DELAI_CONNEXION_MS))
            continue;

        std::unique_ptr<Connexion> ancienne; // closed after the lock is released
        const std::lock_guard<std::mutex> garde (verrou);
        ancienne = std::move (connexion);
        connexion = std::move (neuve);
        connexion->lire();
        connecte = true;
        instantConnexion = juce::Time::getMillisecondCounterHiRes();
        derniersParametres.clear();
        break;
    }

    if (! connecte.load())
    {
        std::unique_ptr<Connexion> morte;
        const std::lock_guard<std::mutex> garde (verrou);
        morte = std::move (connexion);
        return;
    }

    const auto liste = listeParametres ? listeParametres() : listeVide();
    juce::String pisteActuelle;
    {
        const std::lock_guard<std::mutex> garde (verrou);
        pisteActuelle = piste;
    }

    const auto bonjour = objet ({ { "type", "bonjour" },
                                  { "id", id },
                                  { "plugin", plugin },
                                  { "role", role },
                                  { "version", version },
                                  { "piste", pisteActuelle },
                                  { "logiciel", logiciel },
                                  { "parametres", liste } });
    derniersParametres = texteJson (liste);

    const std::lock_guard<std::mutex> garde (verrou);
    if (connexion != nullptr)
        ecrireTrame (bonjour);
}
} // namespace velquor::reseau
