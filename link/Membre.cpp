#include "link/Membre.h"

#include <climits>
#include <cstdlib>

namespace velquor::reseau
{
namespace
{
    constexpr int PORT_DEFAUT = 47860;
    constexpr int NOMBRE_PORTS = 6;
    constexpr int DELAI_CONNEXION_MS = 250;
    constexpr int PERIODE_SONDAGE_MS = 250;
    constexpr int PAUSE_RECHERCHE_MS = 2000;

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
    const std::lock_guard<std::mutex> garde (verrou);
    connexion.reset();
}

void Membre::demarrer()
{
    startThread (juce::Thread::Priority::low);
}

void Membre::envoyer (const juce::var& message)
{
    const std::lock_guard<std::mutex> garde (verrou);
    if (connexion != nullptr && connecte.load())
        ecrireTrame (message);
}

void Membre::ecrireTrame (const juce::var& message)
{
    const auto texte = texteJson (message);
    connexion->sendMessage (juce::MemoryBlock (texte.toRawUTF8(), texte.getNumBytesAsUTF8()));
}

bool Membre::lienVivant()
{
    const std::lock_guard<std::mutex> garde (verrou);
    return connexion != nullptr && connexion->isConnected();
}

void Membre::run()
{
    while (! threadShouldExit())
    {
        // A frame with a foreign magic number ends the framework's reading without any loss
        // notice: left alone, the member would keep a deaf connection for ever. Treat it as lost.
        if (connecte.load() && ! lienVivant())
            connecte = false;

        if (connecte.load())
        {
            sonderParametres();
            wait (PERIODE_SONDAGE_MS);
            continue;
        }

        chercher();
        wait (connecte.load() ? PERIODE_SONDAGE_MS : PAUSE_RECHERCHE_MS);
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
        if (! neuve->connectToSocket ("127.0.0.1", static_cast<int> (port), DELAI_CONNEXION_MS))
            continue;

        const std::lock_guard<std::mutex> garde (verrou);
        connexion = std::move (neuve); // the old connection is closed first: its callbacks can no longer run
        connecte = true;
        derniersParametres.clear();
        break;
    }

    if (! connecte.load())
    {
        const std::lock_guard<std::mutex> garde (verrou);
        connexion.reset();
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
