#pragma once

// The longest and widest payloads a leader may send, for the link's tests and benchmarks
// alike (no test framework here).

#include "link/Membre.h"

#include <string>

namespace essai
{
/** A "regler" of mix padded to the largest payload the member accepts. */
inline std::string reglerLePlusLong()
{
    const std::string debut = R"({"type": "regler", "parametre": "mix", "brut": 50, "bourre": ")";
    return debut + std::string (velquor::reseau::Membre::CHARGE_MAX - debut.size() - 2, 'a') + "\"}";
}

/** An object of "type" and `n` keys never seen before (numbered from `premier`); for n = 0,
    as many as the largest payload holds. */
inline std::string objetLarge (int premier, int n)
{
    std::string o = R"({"type": "large")";
    for (int k = premier; n > 0 ? k < premier + n : o.size() + 16 < velquor::reseau::Membre::CHARGE_MAX; ++k)
        o += ", \"" + std::to_string (k) + "\": 0";
    return o + "}";
}
} // namespace essai
