#pragma once

/** This instance's side of the local link led by the analyser Elvorane: a thread
    that finds the leader on one of six consecutive loopback ports, greets it,
    keeps the leader's copy of the parameter list current and lets the rest of the
    plug-in send messages. `Connexion` is the framed connection; the leader's
    messages reach it on the message thread.

    The processor owns one `Membre`, installs the four function members (each may
    stay empty) and starts the thread with `demarrer`.

    Fil : lien (run), message (réception, construction, destruction), tous (envoyer)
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

    /** The framed connection to the leader. Its callbacks run on the message thread
        when the owner's `surFilMessages` is true. */
    class Connexion : public juce::InterprocessConnection
    {
    public:
        explicit Connexion (Membre& proprietaire);
        ~Connexion() override;

        void connectionMade() override;
        void connectionLost() override;
        /** Dispatches one leader message: "regler" to the setters, "bienvenue" nowhere,
            anything else (unreadable payloads included) to `autreMessage`. */
        void messageReceived (const juce::MemoryBlock& bloc) override;

        Membre& membre;

        JUCE_DECLARE_NON_COPYABLE (Connexion)
    };

    Membre();
    /** Stops the thread (3000 ms at most), then closes the connection under `verrou`. */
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

private:
    void run() override;

    /** Sends the parameter list if its text changed since the last send. */
    void sonderParametres();
    /** Tries P to P + 5; on success greets the leader, otherwise drops the dead connection. */
    void chercher();
    /** False once the framework's connection has stopped reading, even without a loss notice. */
    bool lienVivant();
    /** Writes and sends one frame; `verrou` must be held. */
    void ecrireTrame (const juce::var& message);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Membre)
};
} // namespace velquor::reseau
