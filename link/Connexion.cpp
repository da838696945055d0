#include "link/Membre.h"

#include <cfloat>
#include <limits>

namespace velquor::reseau
{
namespace
{
    // The framework's number reading of a var (a string by its leading number, true as 1,
    // anything else 0), narrowed to float without the undefined cast of an out-of-range double.
    float enFloat (const juce::var& v)
    {
        const auto x = static_cast<double> (v);
        if (x > FLT_MAX)
            return std::numeric_limits<float>::infinity();
        if (x < -FLT_MAX)
            return -std::numeric_limits<float>::infinity();
        return static_cast<float> (x);
    }
} // namespace

Membre::Connexion::Connexion (Membre& proprietaire)
    : juce::InterprocessConnection (proprietaire.surFilMessages, Membre::MAGIQUE),
      membre (proprietaire)
{
}

Membre::Connexion::~Connexion()
{
    // Before the base goes: no callback may reach a half-destroyed object.
    disconnect();
}

void Membre::Connexion::connectionMade() {}

void Membre::Connexion::connectionLost()
{
    membre.connecte = false;
}

void Membre::Connexion::messageReceived (const juce::MemoryBlock& bloc)
{
    const auto message = lireJson (bloc.getData(), bloc.getSize());
    const auto type = message["type"].toString();

    if (type == "regler")
    {
        const auto parametre = message["parametre"].toString();

        // A "brut" key counts whatever it holds, null included.
        if (message.getDynamicObject()->hasProperty ("brut"))
        {
            if (membre.reglerBrut)
                membre.reglerBrut (parametre, enFloat (message["brut"]));
        }
        else if (membre.reglerValeur)
        {
            membre.reglerValeur (parametre, enFloat (message["valeur"]));
        }
    }
    else if (type != "bienvenue" && membre.autreMessage)
    {
        membre.autreMessage (message);
    }
}
} // namespace velquor::reseau
