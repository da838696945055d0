// Replacement of the global allocation operators: every form of operator new counts
// itself on the calling thread while a CompteurAllocations is alive there.

#include "CompteurAllocations.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
// thread_local, so a counter on one thread never sees allocations made on another.
thread_local bool actif = false;
thread_local long long compte = 0;

void* allouer (std::size_t taille, std::size_t alignement = 0)
{
    if (actif)
        ++compte;
    // A zero-size request becomes one byte, because malloc(0) may return null, which
    // allouerOuLancer would take as a failure.
    if (taille == 0)
        taille = 1;
    void* p = nullptr;
    // Only alignments beyond max_align_t need posix_memalign; otherwise malloc's alignment already
    // suffices.
    if (alignement > alignof (std::max_align_t))
    {
        if (posix_memalign (&p, alignement, taille) != 0)
            p = nullptr;
    }
    else
    {
        p = std::malloc (taille);
    }
    return p;
}

void* allouerOuLancer (std::size_t taille, std::size_t alignement = 0)
{
    if (void* p = allouer (taille, alignement))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace tempsreel
{
// Saves the current count and the previous active flag, so nested counters each measure their own
// span and restore the outer state on destruction.
CompteurAllocations::CompteurAllocations() noexcept : depart (compte), actifAvant (actif) { actif = true; }
CompteurAllocations::~CompteurAllocations() { actif = actifAvant; }
long long CompteurAllocations::nombre() const noexcept { return compte - depart; }
} // namespace tempsreel

// Plain and aligned forms throw bad_alloc on failure, and the nothrow forms return null instead.
void* operator new (std::size_t n) { return allouerOuLancer (n); }
void* operator new[] (std::size_t n) { return allouerOuLancer (n); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept { return allouer (n); }
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept { return allouer (n); }
void* operator new (std::size_t n, std::align_val_t a) { return allouerOuLancer (n, (std::size_t) a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return allouerOuLancer (n, (std::size_t) a); }
void* operator new (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allouer (n, (std::size_t) a); }
void* operator new[] (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allouer (n, (std::size_t) a); }

// Every delete form calls free, because both malloc and posix_memalign memory is released by free.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
