#pragma once

/** This instance's side of the local link led by the analyser Elvorane: a thread
    that finds the leader on one of six consecutive loopback ports, greets it,
    keeps the leader's copy of the parameter list current and lets the rest of the
    plug-in send messages. `Connexion` is the framed connection on a socket of
    its own: its reader thread checks every frame, and the leader's messages reach
    the setters on the message thread. No send waits on the leader for longer
    than DELAI_ENVOI_MS, so no host call waits on `verrou` for longer than that.

    A flooding leader is held back by TCP: each reader parses frames ahead of the
    message thread by at most FILE_MAX messages or OCTETS_FILE_MAX bytes, then stops
    reading, and its socket's buffer is kept small. The message thread takes them in
    turns of TOUR_MS at most, one turn of the whole link at a time (link/Relais.h).
    A connection lost before the search pause has passed counts as a search that
    found no leader: whatever accepts and drops at once is called once a pause.

    The processor owns one `Membre`, installs the four function members (each may
    stay empty), starts the thread with `demarrer`, and closes the relay with
    `fermerRelais` before it destroys anything the function members reach.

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

    /** Largest payload accepted from the leader, whose messages are a few hundred bytes:
        a larger one breaks the connection. What a message costs the message thread stays small. */
    static constexpr juce::uint32 CHARGE_MAX = 64u << 10;
    /** Messages of one connection parsed and waiting for the message thread, at most, and
        their payload bytes: beyond either the reader stops reading until the message thread
        has taken them. */
    static constexpr size_t FILE_MAX = 1024;
    static constexpr size_t OCTETS_FILE_MAX = 2 * CHARGE_MAX;
    /** Longest turn of the message thread at a connection's messages, and shortest pause
        before the next turn of any connection, in ms. */
    static constexpr double TOUR_MS = 10.0;
    static constexpr double PAUSE_MS = 2.0;
    /** Receive buffer of a connection's socket: what the leader has sent and nothing has read
        yet stays within this and the leader's own buffer, so its later messages come soon. */
    static constexpr int TAMPON_RECEPTION = 128 << 10;
    /** Longest a frame may take to go out before the connection counts as lost. */
    static constexpr int DELAI_ENVOI_MS = 500;

    /** The framed connection to the leader on a socket of its own: a reader thread
        that checks each header before it allocates anything, and sends that are
        bounded in time and never raise SIGPIPE. A bad header, a closed socket or a
        failed send marks it `coupee`; the member then drops it and greets anew.
        The reader parses each message; it reaches `messageReceived` on the message
        thread when the owner's `surFilMessages` is true, else on the reader thread. */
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

        /** Dispatches one leader message: "regler" to the setters, "bienvenue" nowhere,
            anything else (unreadable payloads included) to `autreMessage`; nothing once
            the member's relay is closed. */
        void messageReceived (const juce::var& message);

        Membre& membre;
        /** The link through this socket is over (any thread may read it). */
        std::atomic<bool> coupee { false };

    private:
        struct Relais;

        void run() override;
        /** Reads exactly `taille` bytes through `recus`; false on a closed socket, an error or a stop request. */
        bool lireOctets (void* destination, size_t taille);
        /** Hands one parsed message on, waiting while the relay is full; false once the connection is closed. */
        bool livrer (juce::var message, size_t taille);
        /** Marks the connection cut and wakes the link thread: the reader's end, or a failed send. */
        void connectionLost();

        juce::StreamingSocket socket;
        std::shared_ptr<Relais> relais;
        /** Reader thread only: bytes received, from `debutRecus` to `finRecus` not yet read. */
        char recus[16384];
        size_t debutRecus = 0, finRecus = 0;

        JUCE_DECLARE_NON_COPYABLE (Connexion)
    };

    Membre();
    /** Stops the thread (3000 ms at most), then takes the connection out under `verrou` and closes it. */
    ~Membre() override;

    /** Starts the link thread at low priority. Install `logiciel` and the setters first. */
    void demarrer();

    /** Sends one message as a frame while the link is up; otherwise drops it. Any thread. */
    void envoyer (const juce::var& message);

    /** From here on no received message reaches the function members; returns once none
        is being dispatched. Any thread: the owner calls it first when it is destroyed. */
    void fermerRelais();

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
    /** Leaves the connected state once the current connection is cut, and sets when to search again. */
    void constaterCoupure();
    /** Writes and sends one frame; `verrou` must be held. A failed send ends the connection. */
    void ecrireTrame (const juce::var& message);

    std::atomic<int> periodeSondageMs { 250 };
    std::atomic<int> pauseRechercheMs { 2000 };

    /** Link thread only: when the current connection was made; when the last search failed or
        the last connection was lost, and whether the search pause follows (else the poll period). */
    double instantConnexion = 0.0;
    double instantPause = -1.0e12;
    bool pauseLongue = false;

    /** Held while a received message is dispatched; `relaisOuvert` says whether it may be. */
    std::mutex verrouRelais;
    bool relaisOuvert = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Membre)
};
} // namespace velquor::reseau
