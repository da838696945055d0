#pragma once

/** This instance's side of the local link led by the analyser Elvorane: a thread
    that finds the leader on one of six consecutive loopback ports, greets it,
    keeps the leader's copy of the parameter list current and lets the rest of the
    plug-in send messages. `Connexion` is the framed connection on a socket of
    its own: its reader thread checks every frame, and the leader's messages reach
    the setters on the message thread. No send waits on the leader for longer
    than DELAI_ENVOI_MS, so no host call waits on `verrou` for longer than that.

    The processor owns one `Membre`, installs the four function members (each may
    stay empty) and starts the thread with `demarrer`.

    Fil : lien (run), lecture (trames reçues), message (réception, construction, destruction), tous (envoyer)
    Temps réel : non
*/

#include "link/Json.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace velquor::reseau
{
/** First port read from the text of VELQUOR_PORT_ESSAI: its leading decimal number,
    read as atoi reads it (null counts as empty), when that is at least 1025; else 47860. */
int lirePort (const char* texte) noexcept;

/** The link's first port P, read from the environment on first use and then kept
    for the whole process: every instance in a host shares it. */
int premierPort();

class Membre : private juce::Thread
{
public:
    /** Frame marker, "QLEV" as little-endian bytes. */
    static constexpr juce::uint32 MAGIQUE = 0x56454C51;

    /** Largest payload accepted from the leader; its messages are a few hundred bytes. */
    static constexpr juce::uint32 CHARGE_MAX = 1u << 20;
    /** Longest a frame may take to go out before the connection counts as lost. */
    static constexpr int DELAI_ENVOI_MS = 500;

    /** The framed connection to the leader on a socket of its own: a reader thread
        that checks each header before it allocates anything, and sends that are
        bounded in time and never raise SIGPIPE. A bad header, a closed socket or a
        failed send marks it `coupee`; the member then drops it and greets anew.
        Received messages reach `messageReceived` on the message thread when the
        owner's `surFilMessages` is true, else on the reader thread. */
    class Connexion : private juce::Thread
    {
    public:
        explicit Connexion (Membre& proprietaire);
        /** Stops the reader, then closes the socket; queued messages are no longer delivered. */
        ~Connexion() override;

        /** Connects within `delaiMs`; the reader starts only with `lire`. */
        bool connecter (const juce::String& hote, int port, int delaiMs);
        /** Starts the reader thread. */
        void lire();

        /** One frame, sent whole within DELAI_ENVOI_MS. When it fails, times out or goes
            out short, the connection is cut: the framing would be broken. */
        void envoyerTrame (const void* charge, size_t taille);

        Membre& membre;
        /** The link through this socket is over (any thread may read it). */
        std::atomic<bool> coupee { false };

    private:
        struct Relais;

        void run() override;
        /** Reads exactly `taille` bytes; false on a closed socket, an error or a stop request. */
        bool lireOctets (void* destination, size_t taille);
        void livrer (juce::MemoryBlock bloc);
        /** Dispatches one leader message: "regler" to the setters, "bienvenue" nowhere,
            anything else (unreadable payloads included) to `autreMessage`. */
        void messageReceived (const juce::MemoryBlock& bloc);
        /** Marks the connection cut and wakes the link thread: the reader's end, or a failed send. */
        void connectionLost();

        juce::StreamingSocket socket;
        std::shared_ptr<Relais> relais;

        JUCE_DECLARE_NON_COPYABLE (Connexion)
    };

    Membre();
    /** Stops the thread (3000 ms at most), then takes the connection out under `verrou` and closes it. */
    ~Membre() override;

    /** Starts the link thread at low priority. Install `logiciel` and the setters first. */
    void demarrer();

    /** Sends one message as a frame while the link is up; otherwise drops it. Any thread. */
    void envoyer (const juce::var& message);

    std::function<juce::var()> listeParametres;
    /** Parameter ID and normalised value (0 to 1). Message thread. */
    std::function<void (const juce::String&, float)> reglerValeur;
    /** Parameter ID and value in the parameter's own unit. Message thread. */
    std::function<void (const juce::String&, float)> reglerBrut;
    std::function<void (const juce::var&)> autreMessage;
    juce::String logiciel;
    juce::String plugin { "Moxite" };
    juce::String role { "plugin" };
    juce::String version { "1.0.0" };
    bool surFilMessages = true;
    /** Version-4 UUID, 32 lowercase hexadecimal digits; kept across reconnections. */
    juce::String id;
    std::unique_ptr<Connexion> connexion;
    /** Guards `connexion` and `piste`, and is held for the whole of every send. */
    std::mutex verrou;
    juce::String piste;
    /** JSON text of the parameter list last sent; link thread only. */
    juce::String derniersParametres;
    std::atomic<bool> connecte { false };

    /** Sets the wait between two parameter polls while connected (250 ms) and between two
        searches (2000 ms), and cuts the wait under way short; tests shorten them. */
    void reglerAttentes (int sondageMs, int rechercheMs);

private:
    void run() override;

    /** Sends the parameter list if its text changed since the last send. */
    void sonderParametres();
    /** Tries P to P + 5; on success greets the leader, otherwise drops the dead connection. */
    void chercher();
    /** Leaves the connected state once the current connection is cut. */
    void constaterCoupure();
    /** Writes and sends one frame; `verrou` must be held. A failed send ends the connection. */
    void ecrireTrame (const juce::var& message);

    std::atomic<int> periodeSondageMs { 250 };
    std::atomic<int> pauseRechercheMs { 2000 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Membre)
};
} // namespace velquor::reseau
