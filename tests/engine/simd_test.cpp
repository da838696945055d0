// The SSE2 helpers of the sample loops against their scalar forms, which are compiled on
// every platform: where SSE2 is missing the scalar forms are what runs.

#include "engine/Fenetre.inl"
#include "engine/Simd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
using multibande::Quatre;

TEST (Simd, PlusGrandCommeSaFormeScalaire)
{
    // std::max (a, v): a when equal (+0 and −0 too) or when either is NaN.
    const float nan = std::nanf (""), inf = HUGE_VALF;
    const Quatre a[] = { { 1.0f, -2.0f, 0.0f, -0.0f }, { nan, 3.0f, inf, -inf }, { 5.0f, nan, -1.0f, 2.0f } };
    const Quatre v[] = { { 2.0f, -3.0f, -0.0f, 0.0f }, { 1.0f, nan, -inf, inf }, { 5.0f, 4.0f, nan, 1e-45f } };
    const float attendu[3][4] = { { 2.0f, -2.0f, 0.0f, -0.0f }, { nan, 3.0f, inf, inf }, { 5.0f, nan, -1.0f, 2.0f } };
    for (int i = 0; i < 3; ++i)
    {
        const Quatre simd = multibande::plusGrand (a[i], v[i]);
        const Quatre scalaire = multibande::plusGrandScalaire (a[i], v[i]);
        EXPECT_EQ (std::memcmp (&simd, &scalaire, sizeof simd), 0) << i;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (std::memcmp (&scalaire[k], &attendu[i][k], sizeof (float)), 0) << i << ", " << k;
    }
}

TEST (Simd, FenetreCommeSaFormeScalaire)
{
    // Levels with long falls and plateaus (runs of candidates that one value replaces, across the
    // ring's end) and holds shorter and longer than the capacity allows, against a plain maximum.
    for (int maintien : { 1, 5, 37, 200 })
    {
        multibande::Fenetre simd, scalaire;
        simd.dimensionner (60);
        scalaire.dimensionner (60);
        multibande::Fenetre::Tete ts { 0, 0 }, tc { 0, 0 };
        std::mt19937 alea ((unsigned) maintien);
        std::uniform_real_distribution<float> u (0.0f, 1.0f);
        std::vector<float> niveaux;
        for (long long i = 1; i <= 20000; ++i)
        {
            const int phase = (int) (i / 300) % 3;
            const float v = phase == 0 ? u (alea) : phase == 1 ? 1.0f - (float) (i % 300) / 300.0f : std::floor (u (alea) * 4.0f) / 4.0f;
            niveaux.push_back (v);
            const float a = simd.ajouter (ts, v, i, maintien);
            const float b = scalaire.ajouterScalaire (tc, v, i, maintien);
            ASSERT_EQ (a, b) << maintien << ", " << i;
            ASSERT_TRUE (ts.debut == tc.debut && ts.nombre == tc.nombre) << maintien << ", " << i;

            // The window holds at most capacite − 1 candidates besides the newest: within a hold
            // that fits, the result is the plain maximum.
            if (maintien < 60)
            {
                float plusHaut = 0.0f;
                for (long long j = std::max (1LL, i - maintien + 1); j <= i; ++j)
                    plusHaut = std::max (plusHaut, niveaux[(size_t) j - 1]);
                ASSERT_EQ (a, plusHaut) << maintien << ", " << i;
            }
        }
    }
}
} // namespace
