#pragma once

/** Binds the processor's parameters to the link: the parameter list that the
    member sends to the leader, and the two setters that carry out the leader's
    "regler" messages, each setting one parameter in a complete host gesture.

    Fil : lien (liste des paramètres), message (réglages)
    Temps réel : non
*/

#include "link/Membre.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velquor::reseau
{
/** Installs `listeParametres`, `reglerValeur` and `reglerBrut` in `membre`, each holding a
    reference to `arbre` only. `arbre` must outlive the member's thread. */
void brancher (Membre& membre, juce::AudioProcessorValueTreeState& arbre);

/** The parameter list: one object per parameter of `arbre`'s processor, in host order,
    with "id", "nom", "valeur" (0 to 1), "brut" (own unit), "texte" and "pas". */
juce::var listeDesParametres (juce::AudioProcessorValueTreeState& arbre);
} // namespace velquor::reseau
