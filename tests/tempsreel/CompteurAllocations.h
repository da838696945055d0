#pragma once

/** Counts the allocations made through the global operator new by the calling thread
    while a counter is alive. The replacement operators live in compteur_allocations.cpp,
    linked only into the real-time test program; other threads are never counted.

    Fil : tests (le fil qui crée le compteur)
    Temps réel : non
*/

namespace tempsreel
{
class CompteurAllocations
{
public:
    CompteurAllocations() noexcept;
    ~CompteurAllocations();

    /** Allocations seen on this thread since construction. */
    long long nombre() const noexcept;

    CompteurAllocations (const CompteurAllocations&) = delete;
    CompteurAllocations& operator= (const CompteurAllocations&) = delete;

private:
    long long depart;
    bool actifAvant;
};
} // namespace tempsreel
