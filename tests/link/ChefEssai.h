#pragma once

// A stand-in for the leading program: it listens on 127.0.0.1 and reads and writes
// frames byte by byte over plain POSIX sockets, so the wire format is checked apart
// from the member's own connection code. The test thread is also the message thread:
// every wait pumps the message loop, which is where the member's callbacks run.

#include "link/Membre.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace essai
{
/** Short waits for a member under test (poll 20 ms, search 50 ms): the tests need not sit out the real ones. */
inline void attentesCourtes (velquor::reseau::Membre& membre) { membre.reglerAttentes (20, 50); }

/** First port P of every link test in this process (VELQUOR_PORT_ESSAI, set before any test). */
int portEssai();

constexpr std::uint32_t MAGIQUE = 0x56454C51;

inline double maintenantMs() { return juce::Time::getMillisecondCounterHiRes(); }

/** How many times longer a bound on a duration is in a sanitizer build, which runs several times slower. */
#if defined (__SANITIZE_THREAD__)
constexpr double LENTEUR = 8.0;
#elif defined (__SANITIZE_ADDRESS__)
constexpr double LENTEUR = 4.0;
#else
constexpr double LENTEUR = 1.0;
#endif

inline void pomper (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Pumps the message loop until `condition()` holds; false after `ms`. */
template <typename Condition>
bool attendre (Condition condition, int ms)
{
    const double fin = maintenantMs() + ms;
    while (! condition())
    {
        if (maintenantMs() >= fin)
            return false;
        pomper (2);
    }
    return true;
}

/** Peak resident memory of this process in bytes (VmHWM), or -1. */
inline long long pointeMemoire()
{
    std::ifstream etat ("/proc/self/status");
    std::string ligne;
    while (std::getline (etat, ligne))
        if (ligne.rfind ("VmHWM:", 0) == 0)
            return std::atoll (ligne.c_str() + 6) * 1024;
    return -1;
}

/** Starts the peak over from the current resident size; false where the kernel cannot. */
inline bool repartirPointe()
{
    std::ofstream effacer ("/proc/self/clear_refs");
    effacer << "5";
    effacer.flush();
    return effacer.good();
}

inline std::string trame (const std::string& charge, std::uint32_t magique = MAGIQUE)
{
    std::string t;
    for (std::uint32_t v : { magique, (std::uint32_t) charge.size() })
        for (int i = 0; i < 4; ++i)
            t += (char) ((v >> (8 * i)) & 0xff);
    return t + charge;
}

inline std::string texte (const juce::var& v) { return juce::JSON::toString (v, true).toStdString(); }

inline std::string cles (const juce::var& v)
{
    std::string s;
    if (auto* o = v.getDynamicObject())
        for (auto& p : o->getProperties())
            s += (s.empty() ? "" : ",") + p.name.toString().toStdString();
    return s;
}

class Chef
{
public:
    /** Listens on `port`; `file` is the listen backlog. */
    explicit Chef (int port, int file = 16)
    {
        ecoute = ::socket (AF_INET, SOCK_STREAM, 0);
        int oui = 1;
        ::setsockopt (ecoute, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof (oui));
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons ((std::uint16_t) port);
        a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        if (::bind (ecoute, (sockaddr*) &a, sizeof (a)) != 0 || ::listen (ecoute, file) != 0)
        {
            ::close (ecoute);
            ecoute = -1;
        }
    }

    ~Chef()
    {
        fermerClient();
        if (ecoute >= 0)
            ::close (ecoute);
    }

    bool ecoutePrete() const { return ecoute >= 0; }

    /** Accepts the next connection (the previous client is closed first). */
    bool accepter (int ms)
    {
        fermerClient();
        const bool pret = attendre ([this] { return pretALire (ecoute); }, ms);
        if (pret)
            client = ::accept (ecoute, nullptr, nullptr);
        return client >= 0;
    }

    /** Closes the client with a reset instead of an orderly close. */
    void reinitialiser()
    {
        const linger l { 1, 0 };
        ::setsockopt (client, SOL_SOCKET, SO_LINGER, &l, sizeof (l));
        fermerClient();
    }

    /** A connection waits in the accept queue. */
    bool appelEnAttente() const { return pretALire (ecoute); }

    void fermerClient()
    {
        if (client >= 0)
            ::close (client);
        client = -1;
    }

    /** Next frame from the member: false on time-out or when the member closed the socket. */
    bool lireTrame (std::string& charge, int ms, std::uint32_t* magique = nullptr)
    {
        const double fin = maintenantMs() + ms;
        unsigned char entete[8];
        for (auto& o : entete)
            if (! lireOctet (o, fin))
                return false;

        auto mot = [&entete] (int d) {
            return (std::uint32_t) entete[d] | (std::uint32_t) entete[d + 1] << 8
                 | (std::uint32_t) entete[d + 2] << 16 | (std::uint32_t) entete[d + 3] << 24;
        };
        if (magique != nullptr)
            *magique = mot (0);

        charge.assign (mot (4), '\0');
        for (auto& c : charge)
        {
            unsigned char o;
            if (! lireOctet (o, fin))
                return false;
            c = (char) o;
        }
        return true;
    }

    /** The next message of that type, skipping others; void after `ms`. */
    juce::var attendreMessage (const std::string& type, int ms, std::string* brut = nullptr)
    {
        const double fin = maintenantMs() + ms;
        std::string charge;
        while (lireTrame (charge, (int) std::max (0.0, fin - maintenantMs())))
        {
            auto v = juce::JSON::parse (juce::String::fromUTF8 (charge.data(), (int) charge.size()));
            if (v["type"].toString().toStdString() == type)
            {
                if (brut != nullptr)
                    *brut = charge;
                return v;
            }
        }
        return {};
    }

    /** True when the member closes the connection within `ms` (whatever it sends meanwhile is read and dropped). */
    bool fermeParMembre (int ms)
    {
        const double fin = maintenantMs() + ms;
        unsigned char o;
        while (maintenantMs() < fin)
            if (! lireOctet (o, fin) && ferme)
                return true;
        return false;
    }

    void envoyerOctets (const std::string& octets)
    {
        for (char c : octets) // byte by byte, as a slow leader would
            ASSERT_EQ (::send (client, &c, 1, MSG_NOSIGNAL), 1);
    }

    void envoyerVite (const std::string& octets)
    {
        size_t fait = 0;
        while (fait < octets.size())
        {
            const auto n = ::send (client, octets.data() + fait, octets.size() - fait, MSG_NOSIGNAL);
            ASSERT_GT (n, 0);
            fait += (size_t) n;
        }
    }

    void envoyer (const std::string& json, std::uint32_t magique = MAGIQUE) { envoyerOctets (trame (json, magique)); }

    int ecoute = -1;
    int client = -1;
    bool ferme = false;

private:
    static bool pretALire (int fd)
    {
        pollfd p { fd, POLLIN, 0 };
        return ::poll (&p, 1, 0) > 0;
    }

    bool lireOctet (unsigned char& o, double fin)
    {
        ferme = false;
        if (client < 0 || ! attendre ([this] { return pretALire (client); }, (int) std::max (0.0, fin - maintenantMs())))
            return false;
        if (::recv (client, &o, 1, 0) == 1)
            return true;
        ferme = true;
        return false;
    }
};
} // namespace essai
