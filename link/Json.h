#pragma once

/** JSON of the link: the object builder behind every message, the writer that
    puts a message on the wire and the guarded reader for what the leader sends.

    The writer gives the framework's one-line form (a blank after each colon and
    each comma, keys in insertion order) with two differences that the leader
    relies on: text beyond ASCII goes out as raw UTF-8 instead of \uXXXX escapes,
    and numbers carry at most 15 decimal places.

    Fil : tous (aucun état partagé)
    Temps réel : non
*/

#include <juce_core/juce_core.h>

#include <cstddef>
#include <initializer_list>
#include <utility>

namespace velquor::reseau
{
/** A new object whose properties are set in list order; that order is the key order on the wire. */
juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> paires);

/** One line of JSON text for `valeur`. Numbers that are not finite, and values JSON
    cannot hold (methods, binary data), are written as null. */
juce::String texteJson (const juce::var& valeur);

/** A received payload: UTF-8 text parsed with the framework's parser. Anything that
    is not valid UTF-8, holds a NUL byte (a frame cut short arrives zero-padded), nests
    deeper than `PROFONDEUR_MAX` or has more than `MEMBRES_MAX` object members gives an
    empty value without being parsed, so a hostile payload can neither be half-read nor
    exhaust the stack, and its cost grows with its length alone (the parser finds each
    member's place by a linear search). */
juce::var lireJson (const void* donnees, std::size_t taille);

/** Deepest nesting of arrays and objects that `lireJson` accepts. */
inline constexpr int PROFONDEUR_MAX = 64;
/** Most object members, all objects together, that `lireJson` accepts; the leader's messages hold a few. */
inline constexpr int MEMBRES_MAX = 1024;
/** After this many keys read, `lireJson` frees the pooled keys that nothing holds any more. */
inline constexpr int CLES_ENTRE_MENAGES = 4096;
} // namespace velquor::reseau
