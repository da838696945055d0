// Sizing of the sliding-window maximum (its update is inline in the header).

#include "engine/MoteurMultibande.h"

#include <algorithm>

namespace multibande
{
void Moteur::Fenetre::dimensionner (int slots)
{
    capacite = std::max (1, slots);
    valeurs.assign ((size_t) capacite, 0.0f);
    instants.assign ((size_t) capacite, 0);
    vider();
}
} // namespace multibande
