#pragma once

/** What one connection's reader has parsed and the message thread has not yet taken,
    and the pace at which the message thread takes it.

    Bounded: the reader waits while FILE_MAX messages or OCTETS_FILE_MAX bytes wait, so
    that TCP holds a flooding leader back. Paced: one callback of the whole link at most
    waits on the message thread at any time (the framework's queue drains in quadratic
    time, and a host deleting us waits behind all of it); one turn lasts TOUR_MS at most,
    and the next one, whatever its connection, comes PAUSE_MS after it at the soonest.
    The framework's message loop only returns to its other sources (a window's events, a
    host's own loop) once its queue is empty: a turn that queued the next one itself
    would hold it for as long as the leader floods.

    Fil : lecture (deposer, attenteLecture), message (tours), tous (fermer)
    Temps réel : non
*/

#include "link/Membre.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace velquor::reseau
{
struct Membre::Connexion::Relais : std::enable_shared_from_this<Relais>
{
    explicit Relais (Connexion& c) : connexion (&c) {}

    /** Queues one message, waiting while the relay is full; false once it is closed. Reader. */
    bool deposer (juce::var message, size_t taille);
    /** How long the reader may wait on its socket, `defaut` ms at most, before the relay needs it
        to queue the message thread's turn; queues it when it is due. Reader. */
    int attenteLecture (int defaut);
    /** Nothing more is delivered; returns once no message is being dispatched. Any thread. */
    void fermer();

private:
    /** Queues the message thread's turn when messages wait and none is queued; `verrou` held.
        Returns how many ms to wait before asking again, or 0 when there is nothing to ask. */
    double relancer();
    /** One turn, on the message thread. */
    void vider();
    bool pleine() const noexcept { return file.size() >= FILE_MAX || octets >= OCTETS_FILE_MAX; }

    std::mutex verrou; // everything below but `livraison`
    std::condition_variable place;
    std::deque<std::pair<juce::var, size_t>> file; // each message with its payload's length
    size_t octets = 0;
    bool tourPoste = false;
    Connexion* connexion; // null once closed
    /** Held while messages are dispatched, so that `fermer` waits for them. */
    std::mutex livraison;
};
} // namespace velquor::reseau
