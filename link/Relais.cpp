/*
 * Runs each connection's relay. The reader queues parsed messages with `deposer`, which blocks
 * while the relay is full and asks `relancer` whether a message-thread turn may be posted. One
 * static `Cadence`, shared by every connection, lets at most one turn wait on the message thread
 * at a time and spaces turns PAUSE_MS apart. `vider` dispatches for up to TOUR_MS, then clears
 * both flags and wakes the reader so that it posts the next turn.
 */
#include "link/Relais.h"

#include <chrono>
#include <cmath>

namespace velquor::reseau
{
namespace
{
    /** The link's one turn on the message thread, whichever connection it serves. */
    struct Cadence
    {
        std::mutex verrou;
        bool tourPoste = false;
        // Starts far in the past so the very first turn is due at once.
        double finTour = -1.0e12;
    };

    Cadence& cadence()
    {
        static Cadence c;
        return c;
    }

    double maintenant() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

bool Membre::Connexion::Relais::deposer (juce::var message, size_t taille)
{
    std::unique_lock<std::mutex> garde (verrou);
    for (;;)
    {
        if (connexion == nullptr)
            return false;
        const double reste = relancer();
        if (! pleine())
            break;
        // With a delay, the reader wakes in time to post the turn once the pause ends; with none,
        // a turn is already posted and `vider` wakes it.
        if (reste > 0.0)
            place.wait_for (garde, std::chrono::duration<double, std::milli> (reste));
        else
            place.wait (garde);
    }

    file.emplace_back (std::move (message), taille);
    octets += taille;
    // Posts a turn for the new message if none waits.
    relancer();
    return true;
}

int Membre::Connexion::Relais::attenteLecture (int defaut)
{
    const std::lock_guard<std::mutex> garde (verrou);
    const double reste = relancer();
    // Example: 1.3 ms left and `defaut` 100 give 2, so the reader leaves its socket in time to
    // post the turn.
    return reste > 0.0 ? std::min (defaut, (int) std::ceil (reste)) : defaut;
}

void Membre::Connexion::Relais::fermer()
{
    {
        const std::lock_guard<std::mutex> garde (verrou);
        connexion = nullptr;
        file.clear();
        octets = 0;
    }
    place.notify_all();
    // Taking `livraison` and releasing it at once only waits out a `vider` loop under way.
    const std::lock_guard<std::mutex> finDeLivraison (livraison);
}

double Membre::Connexion::Relais::relancer()
{
    if (tourPoste || file.empty() || connexion == nullptr)
        return 0.0;

    auto& c = cadence();
    const std::lock_guard<std::mutex> garde (c.verrou);
    if (c.tourPoste)
        return PAUSE_MS; // another connection's turn: ask again after it

    const double reste = c.finTour + PAUSE_MS - maintenant();
    if (reste > 0.0)
        return reste;

    // The lambda holds a shared pointer, so the relay outlives its connection until the turn runs;
    // that turn then clears the link's flag even when closed.
    tourPoste = c.tourPoste = juce::MessageManager::callAsync ([relais = shared_from_this()] { relais->vider(); });
    return tourPoste ? 0.0 : PAUSE_MS;
}

void Membre::Connexion::Relais::vider()
{
    {
        const std::lock_guard<std::mutex> enCours (livraison);
        const double fin = maintenant() + TOUR_MS;
        for (;;)
        {
            juce::var message;
            Connexion* destinataire = nullptr;
            {
                const std::lock_guard<std::mutex> garde (verrou);
                // The deadline is checked between messages only: with 3 ms messages, those
                // starting at 0, 3, 6 and 9 ms run, and the turn ends near 12 ms.
                if (file.empty() || connexion == nullptr || maintenant() >= fin)
                    break;
                message = std::move (file.front().first);
                octets -= file.front().second;
                file.pop_front();
                destinataire = connexion;
            }
            place.notify_one();
            destinataire->messageReceived (message); // it cannot go while `livraison` is held
        }
    }

    {
        const std::lock_guard<std::mutex> garde (verrou);
        tourPoste = false;
        auto& c = cadence();
        const std::lock_guard<std::mutex> gardeCadence (c.verrou);
        c.tourPoste = false;
        c.finTour = maintenant();
    }
    place.notify_all(); // the reader queues the next turn for what is left, once the pause is over
}
} // namespace velquor::reseau
