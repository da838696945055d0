#pragma once

/** The framework's message-thread lock, held while a processor that a host destroys from
    a thread of its own takes its members down. The parameter tree's and the Auto
    controllers' timers call back on the message thread, and may restart themselves
    there: stopped from another thread without that lock, a callback under way can
    outlive its object (the framework's own rule for timers). The wait is bounded: a
    message thread that has not answered within ATTENTE_MS is not waited for, and the
    members go without the lock.

    Fil : celui qui détruit le processeur
    Temps réel : non
*/

#include <juce_events/juce_events.h>

class VerrouFinal
{
public:
    static constexpr int ATTENTE_MS = 2000;

    VerrouFinal() = default;
    /** Releases the lock if `prendre` took it. */
    ~VerrouFinal();

    /** Takes the lock; nothing on the message thread or on a thread that already holds it. */
    void prendre();

private:
    juce::MessageManager::Lock verrou;
    bool tenu = false;

    JUCE_DECLARE_NON_COPYABLE (VerrouFinal)
};
