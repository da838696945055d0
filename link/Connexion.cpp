#include "link/Membre.h"
#include "link/Relais.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cstring>
#include <limits>

namespace velquor::reseau
{
namespace
{
    constexpr int ATTENTE_LECTURE_MS = 100; // how soon the reader sees a stop request

    #ifdef MSG_NOSIGNAL
    constexpr int SANS_SIGNAL = MSG_NOSIGNAL; // Linux: a send to a reset peer fails with EPIPE instead
    #else
    constexpr int SANS_SIGNAL = 0; // Apple: SO_NOSIGPIPE on the socket does it
    #endif

    void ecrireMot (unsigned char* octets, juce::uint32 mot) noexcept
    {
        const auto petitBoutiste = juce::ByteOrder::swapIfBigEndian (mot);
        std::memcpy (octets, &petitBoutiste, 4);
    }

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
    : juce::Thread ("Lien Velquor lecture"),
      membre (proprietaire),
      relais (std::make_shared<Relais> (*this))
{
}

Membre::Connexion::~Connexion()
{
    // Shutting the socket down wakes the reader's wait on it at once, and closing the relay its
    // wait for room; neither takes a lock of the member's.
    signalThreadShouldExit();
    if (socket.getRawSocketHandle() >= 0)
        ::shutdown (socket.getRawSocketHandle(), SHUT_RDWR);
    relais->fermer();
    stopThread (2000);
    socket.close();
}

bool Membre::Connexion::connecter (const juce::String& hote, int port, int delaiMs)
{
    if (! socket.connect (hote, port, delaiMs))
        return false;

    // Each send sets its own SO_SNDTIMEO (envoyerTrame).
    const int tampon = TAMPON_RECEPTION;
    ::setsockopt (socket.getRawSocketHandle(), SOL_SOCKET, SO_RCVBUF, &tampon, sizeof (tampon));
   #ifdef SO_NOSIGPIPE
    const int oui = 1;
    ::setsockopt (socket.getRawSocketHandle(), SOL_SOCKET, SO_NOSIGPIPE, &oui, sizeof (oui));
   #endif
    return true;
}

void Membre::Connexion::lire()
{
    startThread (juce::Thread::Priority::low);
}

void Membre::Connexion::envoyerTrame (const void* charge, size_t taille)
{
    if (taille > 0xffffffffu)
    {
        connectionLost();
        return;
    }

    juce::MemoryBlock trame (taille + 8);
    auto* octets = static_cast<unsigned char*> (trame.getData());
    ecrireMot (octets, Membre::MAGIQUE);
    ecrireMot (octets + 4, (juce::uint32) taille);
    if (taille > 0)
        std::memcpy (octets + 8, charge, taille);

    // Blocking sends, each cut short by SO_SNDTIMEO; the whole frame shares one deadline.
    const int fd = socket.getRawSocketHandle();
    const double fin = juce::Time::getMillisecondCounterHiRes() + DELAI_ENVOI_MS;
    size_t fait = 0;
    while (fait < trame.getSize())
    {
        const double reste = fin - juce::Time::getMillisecondCounterHiRes();
        if (reste <= 0.0)
            break;
        const auto us = (long) (reste * 1000.0) + 1;
        const timeval delai { (time_t) (us / 1000000), (suseconds_t) (us % 1000000) };
        ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &delai, sizeof (delai));

        const auto n = ::send (fd, octets + fait, trame.getSize() - fait, SANS_SIGNAL);
        if (n > 0)
            fait += (size_t) n;
        else if (! (n < 0 && errno == EINTR))
            break;
    }

    if (fait < trame.getSize())
        connectionLost(); // a frame gone out in part has broken the framing
}

void Membre::Connexion::run()
{
    unsigned char entete[8];
    while (lireOctets (entete, sizeof (entete)))
    {
        // Checked before anything is allocated: a foreign magic number or an outsize length
        // means the framing is lost, and the connection with it.
        const auto longueur = juce::ByteOrder::littleEndianInt (entete + 4);
        if (juce::ByteOrder::littleEndianInt (entete) != Membre::MAGIQUE || longueur > CHARGE_MAX)
            break;
        if (longueur == 0)
            continue;

        juce::MemoryBlock bloc (longueur);
        if (! lireOctets (bloc.getData(), longueur))
            break; // a frame cut short carries no message
        // Parsed here, so that the message thread only dispatches.
        if (! livrer (lireJson (bloc.getData(), bloc.getSize()), longueur))
            break;
    }

    if (! threadShouldExit())
        connectionLost();
}

bool Membre::Connexion::lireOctets (void* destination, size_t taille)
{
    // Through a buffer: a flood of small frames costs one receive for many, not two each.
    auto* octets = static_cast<char*> (destination);
    const int fd = socket.getRawSocketHandle();
    while (taille > 0)
    {
        if (debutRecus < finRecus)
        {
            const auto n = std::min (taille, finRecus - debutRecus);
            std::memcpy (octets, recus + debutRecus, n);
            debutRecus += n;
            octets += n;
            taille -= n;
            continue;
        }

        if (threadShouldExit())
            return false;

        // MSG_DONTWAIT leaves the socket blocking for the sends.
        const auto n = ::recv (fd, recus, sizeof (recus), MSG_DONTWAIT);
        if (n > 0)
        {
            debutRecus = 0;
            finRecus = (size_t) n;
        }
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        {
            return false;
        }
        else
        {
            pollfd attente { fd, POLLIN, 0 };
            ::poll (&attente, 1, membre.surFilMessages ? relais->attenteLecture (ATTENTE_LECTURE_MS) : ATTENTE_LECTURE_MS);
        }
    }
    return true;
}

bool Membre::Connexion::livrer (juce::var message, size_t taille)
{
    if (! membre.surFilMessages)
    {
        messageReceived (message);
        return true;
    }

    return relais->deposer (std::move (message), taille);
}

void Membre::Connexion::connectionLost()
{
    coupee = true;
    membre.notify(); // the link thread leaves the connection, and searches again after its pause
}

void Membre::Connexion::messageReceived (const juce::var& message)
{
    const std::lock_guard<std::mutex> garde (membre.verrouRelais);
    if (! membre.relaisOuvert)
        return;

    // Made once: an identifier made from text takes the framework's pool lock, which the readers'
    // parsing takes at every key.
    static const juce::Identifier TYPE ("type"), PARAMETRE ("parametre"), BRUT ("brut"), VALEUR ("valeur");
    const auto type = message[TYPE].toString();

    if (type == "regler")
    {
        const auto parametre = message[PARAMETRE].toString();

        // A "brut" key counts whatever it holds, null included.
        if (message.getDynamicObject()->hasProperty (BRUT))
        {
            if (membre.reglerBrut)
                membre.reglerBrut (parametre, enFloat (message[BRUT]));
        }
        else if (membre.reglerValeur)
        {
            membre.reglerValeur (parametre, enFloat (message[VALEUR]));
        }
    }
    else if (type != "bienvenue" && membre.autreMessage)
    {
        membre.autreMessage (message);
    }
}
} // namespace velquor::reseau
