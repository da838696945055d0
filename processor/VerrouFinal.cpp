#include "processor/VerrouFinal.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

VerrouFinal::~VerrouFinal()
{
    if (tenu)
        verrou.exit();
}

void VerrouFinal::prendre()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->currentThreadHasLockedMessageManager())
        return;

    // A watch that gives the wait up: the framework's lock has no time-out of its own.
    std::mutex m;
    std::condition_variable fin;
    bool fini = false;
    std::thread guet ([&]
    {
        std::unique_lock<std::mutex> garde (m);
        if (! fin.wait_for (garde, std::chrono::milliseconds (ATTENTE_MS), [&] { return fini; }))
            verrou.abort();
    });

    tenu = verrou.tryEnter();

    {
        const std::lock_guard<std::mutex> garde (m);
        fini = true;
    }
    fin.notify_one();
    guet.join();
}
