// Sizing of the sliding-window maximum (its update is inline in engine/Fenetre.inl).

#include "engine/Fenetre.h"

#include <algorithm>

namespace multibande
{
void Fenetre::dimensionner (int slots)
{
    capacite = std::max (1, slots);
    valeurs.assign ((size_t) capacite, 0.0f);
    instants.assign ((size_t) capacite, 0);
    vider();
}
} // namespace multibande
