#pragma once

/** The window's per-sample steps, inline for the engine's and the analysis' sample loops. */

#include "engine/Fenetre.h"
#include "engine/Simd.h"

#include <algorithm>

namespace multibande
{
inline float Fenetre::pousser (float v, long long instant, int maintien) noexcept
{
    Tete t { debut, nombre };
    const float m = ajouter (t, v, instant, maintien);
    debut = t.debut;
    nombre = t.nombre;
    return m;
}

inline float Fenetre::ajouter (Tete& t, float v, long long instant, int maintien) noexcept
{
    return ajouterDe<AVEC_SSE2> (t, v, instant, maintien);
}

inline float Fenetre::ajouterScalaire (Tete& t, float v, long long instant, int maintien) noexcept
{
    return ajouterDe<false> (t, v, instant, maintien);
}

template <bool sse>
inline float Fenetre::ajouterDe (Tete& t, float v, long long instant, int maintien) noexcept
{
    // Slots wrap by one subtraction: debut < capacite and nombre <= capacite.
    float* const v0 = valeurs.data();
    long long* const t0 = instants.data();
    auto suivant = [this] (int slot) { return slot + 1 == capacite ? 0 : slot + 1; };

    // The candidates decrease from the oldest to the newest: those that v replaces are the
    // newest run of values at most v, counted nine at a time without a branch per candidate.
    // The newest, stored by the previous call, is read alone (a wide read of a value still on
    // its way to memory would wait for it); the eight before it in two groups of four.
    int fin = t.debut + t.nombre; // one past the newest, before wrapping
    while (fin > t.debut)
    {
        const int dernier = fin - 1 >= capacite ? fin - 1 - capacite : fin - 1;
#if defined(__SSE2__)
        if (sse && dernier >= 8)
        {
            const __m128 seuil = _mm_set1_ps (v);
            const unsigned recent = v >= v0[dernier] ? 1u : 0u;
            const int suivants = _mm_movemask_ps (_mm_cmple_ps (_mm_loadu_ps (v0 + dernier - 4), seuil));
            const int anciens = _mm_movemask_ps (_mm_cmple_ps (_mm_loadu_ps (v0 + dernier - 8), seuil));
            // Bit 31 for the newest slot, down to bit 23 for the ninth; the count of leading ones
            // is the run (slots before `debut` may follow: the run stops at the queue's length).
            const unsigned masque = recent << 31 | (unsigned) suivants << 27 | (unsigned) anciens << 23;
            const int suite = __builtin_clz (~masque);
            fin -= std::min (suite, fin - t.debut);
            if (suite < 9)
                break;
            continue;
        }
#endif
        if (! (v >= v0[dernier]))
            break;
        --fin;
    }
    t.nombre = fin - t.debut;
    if (t.nombre == capacite)
    {
        t.debut = suivant (t.debut);
        --t.nombre;
    }
    const int ici = fin >= capacite ? fin - capacite : fin;
    v0[ici] = v;
    t0[ici] = instant;
    ++t.nombre;
    while (t.nombre > 1 && t0[t.debut] <= instant - maintien)
    {
        t.debut = suivant (t.debut);
        --t.nombre;
    }
    return v0[t.debut];
}
} // namespace multibande
